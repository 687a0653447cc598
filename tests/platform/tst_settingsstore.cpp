// The settings store on the real QSettings, redirected to a temporary folder.
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
QTemporaryDir *configDir = nullptr;
}

class TstSettingsStore : public QObject {
    Q_OBJECT
    QString confPath(const QString &app) const
    {
        return configDir->filePath(app + QLatin1Char('/') + app + QStringLiteral(".conf"));
    }

private slots:
    void missingKeyGivesDefault_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("defaultValue");
        QTest::newRow("MainLeft 1000") << "MainLeft" << "1000";
        QTest::newRow("MainWidth 6500") << "MainWidth" << "6500";
        QTest::newRow("empty default") << "Nothing" << "";
    }
    void missingKeyGivesDefault()
    {
        QFETCH(QString, key);
        QFETCH(QString, defaultValue);
        SettingsStore store;
        QCOMPARE(store.GetSetting("MirvoVuoto", "Settings", key, defaultValue), defaultValue);
        // Reading writes nothing.
        QVERIFY(!QFile::exists(confPath("MirvoVuoto")));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("decimal twips") << "1000";
        QTest::newRow("fractional") << "1234.5";
        QTest::newRow("negative") << "-120";
        QTest::newRow("empty text") << "";
        QTest::newRow("comma and spaces") << "a, b ,c";
        QTest::newRow("looks like a bool") << "true";
        QTest::newRow("accents and degree") << QString::fromUtf8("Mirvo N° 1 perché");
        QTest::newRow("equals and semicolon") << "x=1;y=2";
    }
    void roundTrip()
    {
        QFETCH(QString, value);
        {
            SettingsStore store;
            store.SaveSetting("Mirvo", "Settings", "Prova", value);
        }
        // A fresh store reads what the first one wrote.
        SettingsStore other;
        const QString read = other.GetSetting("Mirvo", "Settings", "Prova", "default");
        QCOMPARE(read, value);
    }

    void writesTheUsualFile()
    {
        SettingsStore store;
        store.SaveSetting("Mirvo", "Settings", "MainLeft", "1500");
        store.SaveSetting("Mirvo", "Settings", "MainTop", "900");
        QFile f(confPath("Mirvo"));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("[Settings]"));
        QVERIFY(text.contains("MainLeft=1500"));
        QVERIFY(text.contains("MainTop=900"));
    }

    void overwriteKeepsLastValue()
    {
        SettingsStore store;
        store.SaveSetting("Mirvo", "Settings", "MainHeight", "6500");
        store.SaveSetting("Mirvo", "Settings", "MainHeight", "7000");
        QCOMPARE(store.GetSetting("Mirvo", "Settings", "MainHeight", "0"), QStringLiteral("7000"));
    }

    void applicationsSectionsAndKeysAreSeparate()
    {
        SettingsStore store;
        store.SaveSetting("Mirvo", "Settings", "Chiave", "uno");
        store.SaveSetting("Mirvo", "Altro", "Chiave", "due");
        store.SaveSetting("AltroProgramma", "Settings", "Chiave", "tre");
        QCOMPARE(store.GetSetting("Mirvo", "Settings", "Chiave", ""), QStringLiteral("uno"));
        QCOMPARE(store.GetSetting("Mirvo", "Altro", "Chiave", ""), QStringLiteral("due"));
        QCOMPARE(store.GetSetting("AltroProgramma", "Settings", "Chiave", ""), QStringLiteral("tre"));
        // Keys compare with their letter case.
        QCOMPARE(store.GetSetting("Mirvo", "Settings", "chiave", "nessuno"), QStringLiteral("nessuno"));
        QVERIFY(QFile::exists(confPath("AltroProgramma")));
    }
};

int main(int argc, char **argv)
{
    // The configuration folder must be set before the application reads it.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    configDir = &dir;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    QApplication app(argc, argv);
    TstSettingsStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settingsstore.moc"
