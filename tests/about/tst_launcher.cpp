// The real launcher and file test: a program is started as it is, without
// a shell and without arguments, and not waited for.
#include "platform/Launcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_launcher : public QObject {
    Q_OBJECT
private slots:
    void startsTheProgramWithoutArguments_data();
    void startsTheProgramWithoutArguments();
    void failsForWhatCannotStart_data();
    void failsForWhatCannotStart();
    void fileExists();
};

void tst_launcher::startsTheProgramWithoutArguments_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain folder") << "strumenti";
    QTest::newRow("spaces in the path") << "info di sistema";
    QTest::newRow("shell characters in the path") << "a;b $(x) `y` & z";
}

void tst_launcher::startsTheProgramWithoutArguments()
{
#ifdef Q_OS_WIN
    QSKIP("The helper program is a shell script.");
#endif
    QFETCH(QString, folder);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(folder));
    const QString program = dir.filePath(folder + QStringLiteral("/tool"));
    const QString marker = dir.filePath(QStringLiteral("started"));
    {
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Writes its argument count next to the temporary folder's root.
        file.write("#!/bin/sh\necho \"$#\" > '" + marker.toLocal8Bit() + ".tmp' && mv '" + marker.toLocal8Bit()
                   + ".tmp' '" + marker.toLocal8Bit() + "'\n");
    }
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ProcessLauncher launcher;
    QVERIFY(launcher.StartProgram(program));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);
    QFile result(marker);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll().trimmed(), QByteArray("0"));
    // Nothing in the path was run as a command of its own.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
}

void tst_launcher::failsForWhatCannotStart_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty path") << "";
    QTest::newRow("missing file") << "nessuno/programma";
    QTest::newRow("folder") << ".";
    QTest::newRow("file that is not executable") << "testo.txt";
    QTest::newRow("a command line is not a path") << "testo.txt; true";
}

void tst_launcher::failsForWhatCannotStart()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    {
        QFile file(dir.filePath(QStringLiteral("testo.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("solo testo\n");
    }
    ProcessLauncher launcher;
    QVERIFY(!launcher.StartProgram(name.isEmpty() ? QString() : dir.filePath(name)));
}

void tst_launcher::fileExists()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MSINFO32.EXE"));
    DiskFileTest files;
    QVERIFY(!files.FileExists(path));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(files.FileExists(path));
    QVERIFY(!files.FileExists(dir.path()));
    QVERIFY(!files.FileExists(QString()));
}

QTEST_GUILESS_MAIN(tst_launcher)
#include "tst_launcher.moc"
