// The clipboard helper on the real clipboard: the in-process one offscreen,
// the X clipboard (checked with xclip) when run under a display.
#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

class TstClipboard : public QObject {
    Q_OBJECT
    bool onX11() const { return QGuiApplication::platformName() == QLatin1String("xcb"); }

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("word") << "parola";
        QTest::newRow("rtf markup") << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\b grassetto\\b0\\par}";
        QTest::newRow("CR LF lines") << "uno\r\ndue\r\n";
        QTest::newRow("accents") << QString::fromUtf8("perché § più °");
        QTest::newRow("long text") << QString(200000, QLatin1Char('x'));
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        QVERIFY(SetClipboardText(text));
        const std::optional<QString> read = ClipboardText();
        QVERIFY(read.has_value());
        QCOMPARE(*read, text);
    }

    void writesOnlyPlainText()
    {
        QVERIFY(SetClipboardText(QStringLiteral("{\\rtf1 x}")));
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        if (!onX11()) // X11 lists its own conversions of the one format
            QCOMPARE(data->formats(), QStringList{"text/plain"});
        QVERIFY(!data->hasHtml());
        QVERIFY(!data->hasImage());
        QVERIFY(!data->hasUrls());
    }

    void emptyTextIsText()
    {
        QVERIFY(SetClipboardText(QString()));
        const std::optional<QString> read = ClipboardText();
        QVERIFY(read.has_value());
        QVERIFY(read->isEmpty());
    }

    void readsPlainTextOnly_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("html only gives empty") << QString() << "<b>x</b>" << "";
        QTest::newRow("html and text gives the text") << "x" << "<b>y</b>" << "x";
    }
    void readsPlainTextOnly()
    {
        QFETCH(QString, plain);
        QFETCH(QString, html);
        QFETCH(QString, expected);
        auto *data = new QMimeData;
        if (!plain.isNull())
            data->setText(plain);
        data->setHtml(html);
        QGuiApplication::clipboard()->setMimeData(data);
        const std::optional<QString> read = ClipboardText();
        QVERIFY(read.has_value());
        QCOMPARE(*read, expected);
    }

    void otherProgramReadsOurText()
    {
        if (!onX11())
            QSKIP("needs the X clipboard (run under a display)");
        const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
        if (xclip.isEmpty())
            QSKIP("xclip is not installed");
        const QString text = QString::fromUtf8("{\\rtf1\\ansi perché\\par}");
        QVERIFY(SetClipboardText(text));
        QProcess reader;
        reader.start(xclip, {"-selection", "clipboard", "-o"});
        // Our event loop must run to answer xclip's request.
        QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 10000);
        QCOMPARE(QString::fromUtf8(reader.readAllStandardOutput()), text);
    }

    void weReadOtherProgramsText()
    {
        if (!onX11())
            QSKIP("needs the X clipboard (run under a display)");
        const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
        if (xclip.isEmpty())
            QSKIP("xclip is not installed");
        QProcess writer;
        writer.start(xclip, {"-selection", "clipboard", "-i", "-quiet"});
        QVERIFY(writer.waitForStarted());
        writer.write(QString::fromUtf8("parole di un altro programma è").toUtf8());
        writer.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::clipboard()->ownsClipboard()
                                     && ClipboardText().value_or(QString()) == QString::fromUtf8("parole di un altro programma è"),
                                 10000);
        writer.kill();
        writer.waitForFinished();
    }
};

QTEST_MAIN(TstClipboard)
#include "tst_clipboard.moc"
