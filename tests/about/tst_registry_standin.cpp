// The registry's stand-in on systems without one: a machine-wide text file,
// plus the system-information program found on the search path. Tried
// through the registry calls and through the About box that uses them.
#include "Fakes.h"
#include "platform/Registry.h"
#include "about/frmAbout.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString ToolKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString LocationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");

QString fixture() { return QStringLiteral(MIRVO_TEST_DATA "/registry.conf"); }

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void writeProgram(const QString &path)
{
    writeFile(path, "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// One value through the three calls, as the About box reads it: (status of
// the open, status of the query, text).
struct Lookup {
    qint32 open = -1;
    qint32 query = -1;
    QString text;
    quint32 type = 0;
};

Lookup lookup(Registry &registry, const QString &key, const QString &name, quint32 root = reg::HKeyLocalMachine)
{
    Lookup result;
    Registry::KeyHandle handle = 0;
    result.open = registry.OpenKey(root, key, 0, reg::KeyRead, handle);
    if (result.open != reg::ErrorSuccess)
        return result;
    QByteArray buffer(1024, '\0');
    quint32 size = 1024;
    result.query = registry.QueryValue(handle, name, result.type, buffer.data(), size);
    if (result.query == reg::ErrorSuccess)
        result.text = QString::fromLocal8Bit(buffer.left(buffer.indexOf('\0')));
    registry.CloseKey(handle);
    return result;
}
}

class tst_registry_standin : public QObject {
    Q_OBJECT
private slots:
    void readsTheFile_data();
    void readsTheFile();
    void valueTooLongForTheBuffer();
    void otherRootsAndClosedKeys();
    void fileReadAtEachOpen();

    void defaultFileIsMachineWide();
    void findsAKnownTool_data();
    void findsAKnownTool();

    void aboutBoxStartsWhatTheFileNames();
    void aboutBoxWithNothingShowsTheMessage();
};

void tst_registry_standin::readsTheFile_data()
{
    QTest::addColumn<QString>("file"); // empty: no file at all
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint32>("open");
    QTest::addColumn<qint32>("query");
    QTest::addColumn<QString>("text");

    const QString f = fixture();
    const QString tool = QStringLiteral("/usr/bin/kinfocenter");
    const QString written = QStringLiteral("/opt/strumenti/info di sistema, versione 2/avvia=subito");
    QTest::newRow("first value as written, commas, spaces and = kept")
        << f << QString() << ToolKey << "PATH" << reg::ErrorSuccess << reg::ErrorSuccess << written;
    QTest::newRow("second value, backslashes kept, names in any case")
        << f << QString() << LocationKey << "MSINFO" << reg::ErrorSuccess << reg::ErrorSuccess
        << QStringLiteral("C:\\Programmi\\Shared Tools\\MSInfo");
    QTest::newRow("value name in other case") << f << QString() << ToolKey << "path" << reg::ErrorSuccess
                                              << reg::ErrorSuccess << written;
    QTest::newRow("no such value") << f << QString() << LocationKey << "PATH" << reg::ErrorSuccess
                                   << reg::ErrorFileNotFound << QString();
    QTest::newRow("no such key") << f << QString() << "SOFTWARE\\Altro" << "PATH" << reg::ErrorFileNotFound
                                 << qint32(-1) << QString();
    QTest::newRow("no file: first key missing") << QString() << QString() << ToolKey << "PATH"
                                                << reg::ErrorFileNotFound << qint32(-1) << QString();
    QTest::newRow("no file: second key missing") << QString() << tool << LocationKey << "MSINFO"
                                                 << reg::ErrorFileNotFound << qint32(-1) << QString();
    QTest::newRow("no file: the found tool is the first value")
        << QString() << tool << ToolKey << "PATH" << reg::ErrorSuccess << reg::ErrorSuccess << tool;
    QTest::newRow("the file's first value wins over the found tool")
        << f << tool << ToolKey << "PATH" << reg::ErrorSuccess << reg::ErrorSuccess << written;
    QTest::newRow("found tool offers no other value") << QString() << tool << ToolKey << "MSINFO"
                                                      << reg::ErrorSuccess << reg::ErrorFileNotFound << QString();
}

void tst_registry_standin::readsTheFile()
{
    QFETCH(QString, file);
    QFETCH(QString, tool);
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(qint32, open);
    QFETCH(qint32, query);
    QFETCH(QString, text);

    QTemporaryDir dir;
    ConfigFileRegistry registry(file.isEmpty() ? dir.filePath(QStringLiteral("missing.conf")) : file, tool);
    const Lookup result = lookup(registry, key, name);
    QCOMPARE(result.open, open);
    if (open == reg::ErrorSuccess) {
        QCOMPARE(result.query, query);
        if (query == reg::ErrorSuccess)
            QCOMPARE(result.type, reg::RegSz);
    }
    QCOMPARE(result.text, text);
}

void tst_registry_standin::valueTooLongForTheBuffer()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("registry.conf"));
    writeFile(path, "[" + ToolKey.toUtf8() + "]\nPATH=" + QByteArray(1023, 'a') + "\nLONG=" + QByteArray(1024, 'b')
                        + "\n");
    ConfigFileRegistry registry(path);
    QCOMPARE(lookup(registry, ToolKey, QStringLiteral("PATH")).text, QString(1023, QLatin1Char('a')));

    Registry::KeyHandle handle = 0;
    QCOMPARE(registry.OpenKey(reg::HKeyLocalMachine, ToolKey, 0, reg::KeyRead, handle), reg::ErrorSuccess);
    QByteArray buffer(1024, '\0');
    quint32 size = 1024;
    quint32 type = 0;
    QCOMPARE(registry.QueryValue(handle, QStringLiteral("LONG"), type, buffer.data(), size), reg::ErrorMoreData);
    QCOMPARE(size, 1025u); // the room the value would need, its zero included
    QCOMPARE(buffer, QByteArray(1024, '\0')); // nothing written past the caller's room or into it
    QCOMPARE(registry.CloseKey(handle), reg::ErrorSuccess);
}

void tst_registry_standin::otherRootsAndClosedKeys()
{
    ConfigFileRegistry registry(fixture());
    const quint32 currentUser = 0x80000001u;
    QCOMPARE(lookup(registry, ToolKey, QStringLiteral("PATH"), currentUser).open, reg::ErrorFileNotFound);

    Registry::KeyHandle handle = 0;
    QCOMPARE(registry.OpenKey(reg::HKeyLocalMachine, ToolKey, 0, reg::KeyRead, handle), reg::ErrorSuccess);
    QCOMPARE(registry.CloseKey(handle), reg::ErrorSuccess);
    QCOMPARE(registry.CloseKey(handle), reg::ErrorInvalidHandle);
    QByteArray buffer(1024, '\0');
    quint32 size = 1024;
    quint32 type = 0;
    QCOMPARE(registry.QueryValue(handle, QStringLiteral("PATH"), type, buffer.data(), size), reg::ErrorInvalidHandle);
}

void tst_registry_standin::fileReadAtEachOpen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("registry.conf"));
    ConfigFileRegistry registry(path);
    QCOMPARE(lookup(registry, LocationKey, QStringLiteral("MSINFO")).open, reg::ErrorFileNotFound);
    writeFile(path, "[" + LocationKey.toUtf8() + "]\nMSINFO=/opt/info\n");
    QCOMPARE(lookup(registry, LocationKey, QStringLiteral("MSINFO")).text, QStringLiteral("/opt/info"));
}

void tst_registry_standin::defaultFileIsMachineWide()
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("uno"));
    const QString second = dir.filePath(QStringLiteral("due"));
    const QByteArray saved = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_CONFIG_DIRS", (first + QLatin1Char(':') + second).toLocal8Bit());

    // Nothing there yet: the first machine-wide folder, never the user's own.
    QCOMPARE(DefaultRegistryFile(), first + QStringLiteral("/Mirvo/registry.conf"));
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    writeFile(user + QStringLiteral("/Mirvo/registry.conf"), "");
    QCOMPARE(DefaultRegistryFile(), first + QStringLiteral("/Mirvo/registry.conf"));
    QFile::remove(user + QStringLiteral("/Mirvo/registry.conf"));

    // The first folder that holds one.
    writeFile(second + QStringLiteral("/Mirvo/registry.conf"), "");
    QCOMPARE(DefaultRegistryFile(), second + QStringLiteral("/Mirvo/registry.conf"));

    qputenv("XDG_CONFIG_DIRS", saved);
}

void tst_registry_standin::findsAKnownTool_data()
{
    QTest::addColumn<QStringList>("programs"); // made executable in the search folder
    QTest::addColumn<QStringList>("plainFiles"); // present but not executable
    QTest::addColumn<QString>("found");
    QTest::newRow("none") << QStringList{} << QStringList{} << QString();
    QTest::newRow("hardware tool") << QStringList{"hardinfo"} << QStringList{} << "hardinfo";
    QTest::newRow("desktop's own preferred") << QStringList{"hardinfo", "kinfocenter"} << QStringList{}
                                             << "kinfocenter";
    QTest::newRow("not executable is not a tool") << QStringList{} << QStringList{"kinfocenter"} << QString();
    QTest::newRow("unknown program ignored") << QStringList{"gnome-control-center"} << QStringList{} << QString();
}

void tst_registry_standin::findsAKnownTool()
{
    QFETCH(QStringList, programs);
    QFETCH(QStringList, plainFiles);
    QFETCH(QString, found);
    QTemporaryDir dir;
    for (const QString &p : programs)
        writeProgram(dir.filePath(p));
    for (const QString &p : plainFiles)
        writeFile(dir.filePath(p), "#!/bin/sh\n");
    QCOMPARE(FindSystemInfoTool({dir.path()}), found.isEmpty() ? QString() : dir.filePath(found));
}

void tst_registry_standin::aboutBoxStartsWhatTheFileNames()
{
    ConfigFileRegistry registry(fixture());
    FakeFileTest files;
    FakeLauncher launcher;
    frmAbout box(registry, files, launcher);
    MessageCatcher messages;
    box.StartSysInfo();
    QCOMPARE(launcher.started, QStringList{QStringLiteral("/opt/strumenti/info di sistema, versione 2/avvia=subito")});
    QVERIFY(messages.texts.isEmpty());
}

void tst_registry_standin::aboutBoxWithNothingShowsTheMessage()
{
    QTemporaryDir dir;
    ConfigFileRegistry registry(dir.filePath(QStringLiteral("missing.conf")));
    DiskFileTest files;
    FakeLauncher launcher;
    frmAbout box(registry, files, launcher);
    MessageCatcher messages;
    box.StartSysInfo();
    QVERIFY(launcher.started.isEmpty());
    QCOMPARE(messages.texts, QStringList{QStringLiteral("Informazioni sul sistema non disponibili in questa fase.")});
}

QTEST_MAIN(tst_registry_standin)
#include "tst_registry_standin.moc"
