// Edit > Cut, Copy and Paste through a real main window and the real
// clipboard: the in-process one when headless, the X clipboard (read and
// written by xclip, another program) when run under a display.
#include "platform/Clipboard.h"
#include "FilesTest.h"
#include "files/ClipboardCommands.h"

#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

using namespace filestest;

namespace {

// The macro has to be a string literal, because it is joined to the file name at compile time. The
// tests count on the words of this file: its text starts with " Il gatto rosso", "rosso" is bold,
// and "divano" stands between "sul " and a full stop.
const QString Fixture = QStringLiteral(MIRVO_TEST_DATA "/testo.rtf");

bool onX11()
{
    // "xcb" is the name of Qt's X11 platform plugin. Under another platform, such as the offscreen
    // one, the tests that need xclip skip themselves.
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// What another program reads from the clipboard.
QString readWithXclip(const QString &xclip)
{
    // The X clipboard holds no data of its own: the program that owns it hands the text over on
    // request. Here the owner is this process, so blocking in waitForFinished() would leave xclip
    // without an answer. A program that could not start also counts as not running, and gives an
    // empty string.
    QProcess reader;
    reader.start(xclip, {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    // Our event loop must run to answer xclip's request.
    if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 10000))
        return QStringLiteral("<xclip did not finish>");
    // A timeout returns a marker instead of text. It does not start with "{\rtf", so the caller's
    // check fails and prints it.
    return QString::fromUtf8(reader.readAllStandardOutput());
}

} // namespace

// The window is made anew for each row, but the clipboard belongs to the whole process and keeps
// what the previous test left. A test that depends on its content therefore fills or clears it
// first.
class tst_clipboard_commands : public QObject {
    Q_OBJECT

    MainFixture app;

    // Runs a menu entry, or a toolbar button when toolbar is set; no dialog
    // or message may come up.
    void run(const char *entry, const QString &key, bool toolbar)
    {
        // The script must exist before the command runs, because a modal dialog would hold
        // trigger() until something closes it. With no step planned, whatever comes up is listed
        // as unexpected.
        ModalScript script;
        if (toolbar)
            app.click(key);
        else
            app.trigger(entry);
        // A failed QCOMPARE returns from this helper alone: the test is marked as failed, but the
        // calling test function goes on with its next line.
        QCOMPARE(script.unexpected(), QStringList());
    }
    // Empty when xclip is not on the PATH; the tests that need it check for that and skip.
    QString xclip() const { return QStandardPaths::findExecutable(QStringLiteral("xclip")); }

private slots:
    void initTestCase() { quietPlatformNotes(); }
    void init()
    {
        // Runs before each data row, so that no row sees the edits of another. The file is loaded
        // straight into the editor, without File > Open and its dialog.
        app.start();
        QVERIFY(app.editor());
        app.editor()->LoadFile(Fixture);
    }
    // QtTest calls this also after a test that left early through a failed check or a skip.
    void cleanup() { app.finish(); }

    void copyBoldWordPastesBold_data()
    {
        QTest::addColumn<bool>("toolbar");
        QTest::newRow("menu") << false;
        QTest::newRow("toolbar") << true;
    }
    void copyBoldWordPastesBold()
    {
        QFETCH(bool, toolbar);
        RichTextBox *source = app.editor();
        QVERIFY(selectWord(source, QStringLiteral("rosso")));
        // Makes sure that the word is bold to begin with; otherwise the bold found after the paste
        // would prove nothing.
        QCOMPARE(source->SelBold(), std::optional<bool>(true));
        const QString before = source->Text();
        run("mnuEditCopy", QStringLiteral("Copy"), toolbar);

        // The markup itself travels, as plain text.
        const QString onClipboard = ClipboardText().value_or(QString());
        QVERIFY2(onClipboard.startsWith(QLatin1String("{\\rtf")), qPrintable(onClipboard));
        QVERIFY(onClipboard.contains(QLatin1String("rosso")));
        // Read once more through Qt itself, to show that ClipboardText() and the system
        // clipboard's plain text are the same string.
        QCOMPARE(QGuiApplication::clipboard()->text(), onClipboard);
        QCOMPARE(source->Text(), before);

        app.trigger("mnuFileNew");
        RichTextBox *target = app.editor();
        // The new document must have become the active one, or the paste would go back into the
        // source.
        QVERIFY(target != source);
        target->setText(QStringLiteral("Il cane  abbaia."));
        QTextCursor caret(target->document());
        // Position 8 lies between the two spaces: "Il cane " is eight characters long. The pasted
        // word thus gets a space on both sides, giving "Il cane rosso abbaia."
        caret.setPosition(8);
        target->setTextCursor(caret);
        run("mnuEditPaste", QStringLiteral("Paste"), toolbar);
        QCOMPARE(target->Text(), QStringLiteral("Il cane rosso abbaia."));
        QVERIFY(selectWord(target, QStringLiteral("rosso")));
        QCOMPARE(target->SelBold(), std::optional<bool>(true));
        // The bold must stay within the pasted word and not spread to the text that was there
        // before.
        QVERIFY(selectWord(target, QStringLiteral("cane")));
        QCOMPARE(target->SelBold(), std::optional<bool>(false));
    }

    void copyDoesNotEmptyFirst()
    {
        // Copy with nothing selected still writes: the markup of an empty selection.
        QVERIFY(SetClipboardText(QStringLiteral("vecchio")));
        QTextCursor c = app.editor()->textCursor();
        c.clearSelection();
        // textCursor() returns a copy, so clearing its selection has no effect on the editor until
        // the cursor is set back.
        app.editor()->setTextCursor(c);
        app.trigger("mnuEditCopy");
        const QString now = ClipboardText().value_or(QString());
        QVERIFY(now.startsWith(QLatin1String("{\\rtf")));
        QVERIFY(!now.contains(QLatin1String("vecchio")));
    }

    void cut_data()
    {
        QTest::addColumn<bool>("toolbar");
        QTest::newRow("menu") << false;
        QTest::newRow("toolbar") << true;
    }
    void cut()
    {
        QFETCH(bool, toolbar);
        RichTextBox *editor = app.editor();
        const QString before = editor->Text();
        QVERIFY(selectWord(editor, QStringLiteral("rosso")));
        // Taken before the cut, which leaves no selection to ask. The expected text is the old one
        // without the five letters of "rosso" from this position; remove() changes its string,
        // hence the copy of before.
        const int at = editor->textCursor().selectionStart();
        run("mnuEditCut", QStringLiteral("Cut"), toolbar);
        QCOMPARE(editor->Text(), QString(before).remove(at, 5));
        QCOMPARE(editor->SelLength(), 0);
        const QString onClipboard = ClipboardText().value_or(QString());
        QVERIFY(onClipboard.startsWith(QLatin1String("{\\rtf")));
        QVERIFY(onClipboard.contains(QLatin1String("rosso")));

        // Pasted back where it was, it is the same text, bold again.
        run("mnuEditPaste", QStringLiteral("Paste"), toolbar);
        QCOMPARE(editor->Text(), before);
        QVERIFY(selectWord(editor, QStringLiteral("rosso")));
        QCOMPARE(editor->SelBold(), std::optional<bool>(true));
    }

    void pastePlainWords_data()
    {
        QTest::addColumn<QString>("select"); // empty: caret after "gatto"
        QTest::addColumn<QString>("expectedStart");
        // The fixture begins " Il gatto rosso". Replacing "gatto" leaves the spaces around it,
        // while inserting after it joins the two words, as in "gattoparole": Paste adds no space
        // of its own.
        QTest::newRow("with a selection, replaces it") << "gatto" << " Il parole semplici rosso";
        QTest::newRow("without a selection, inserts at the caret") << "" << " Il gattoparole semplici rosso";
    }
    void pastePlainWords()
    {
        QFETCH(QString, select);
        QFETCH(QString, expectedStart);
        RichTextBox *editor = app.editor();
        QVERIFY(selectWord(editor, QStringLiteral("gatto")));
        if (select.isEmpty()) {
            QTextCursor c = editor->textCursor();
            // setPosition() without KeepAnchor moves the anchor too, so this drops the selection
            // and leaves the caret right after "gatto".
            c.setPosition(c.selectionEnd());
            editor->setTextCursor(c);
        }
        QVERIFY(SetClipboardText(QStringLiteral("parole semplici")));
        app.trigger("mnuEditPaste");
        QVERIFY2(editor->Text().startsWith(expectedStart), qPrintable(editor->Text()));
        QVERIFY(selectWord(editor, QStringLiteral("semplici")));
        // Plain words come in without bold, although a bold word follows them.
        QCOMPARE(editor->SelBold(), std::optional<bool>(false));
    }

    void pasteTakesPlainTextOnly()
    {
        // As a browser puts it: HTML with bold, and plain text beside it.
        auto *data = new QMimeData;
        data->setHtml(QStringLiteral("<b>grassetto</b> da una pagina"));
        data->setText(QStringLiteral("testo da una pagina"));
        // The clipboard takes ownership of the data object, so it must not be deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
        RichTextBox *editor = app.editor();
        editor->setText(QString());
        app.trigger("mnuEditPaste");
        QCOMPARE(editor->Text(), QStringLiteral("testo da una pagina"));
        editor->selectAll();
        // The bold of the HTML must not come along: only the plain text beside it is pasted.
        QCOMPARE(editor->SelBold(), std::optional<bool>(false));
    }

    // A text beyond the paste limit is left out, with a message; the
    // document stays as it was. (The limit is made small here; the menu's
    // Paste runs the same command with 512 MB of text.)
    void pasteTooLarge_data()
    {
        QTest::addColumn<int>("extra");
        QTest::newRow("one character beyond the limit") << 1;
        QTest::newRow("at the limit it is pasted") << 0;
    }
    void pasteTooLarge()
    {
        QFETCH(int, extra);
        // The limit counts UTF-16 characters of two bytes: 524288 characters are the 1 MB that the
        // message names.
        constexpr qint64 Limit = 1024 * 1024 / 2;
        RichTextBox *editor = app.editor();
        const QString html = editor->toHtml();
        const QString before = editor->Text();
        // Words and lines, which the layout takes in its stride.
        QString text;
        text.reserve(Limit + extra);
        // A line is 39 times "a " and a line break, 80 characters in all. The text grows two
        // characters at a time, so for the odd length 524289 it reaches 524290 and the truncation
        // below takes one off.
        while (text.size() < Limit + extra)
            text += (text.size() % 80 == 78) ? QStringLiteral("\r\n") : QStringLiteral("a ");
        text.truncate(Limit + extra);
        QVERIFY(SetClipboardText(text));
        QVERIFY(selectWord(editor, QStringLiteral("gatto")));
        Shown message;
        ModalScript script;
        // At the limit no step is planned, so a message would be reported as unexpected.
        if (extra)
            script.messageBox(&message);
        // Called directly with the small limit, while the editor is looked up through the function
        // passed in, as the active one.
        ClipboardCommands([this] { return app.editor(); }, Limit).Paste();
        QVERIFY(script.done());
        QCOMPARE(script.unexpected(), QStringList());
        if (!extra) {
            QVERIFY(editor->Text().contains(text));
            return;
        }
        QCOMPARE(message.title, QStringLiteral("Mirvo"));
        QCOMPARE(message.text, QStringLiteral("Il testo da incollare è troppo grande: Mirvo incolla fino a 1 MB di testo."));
        // Comparing the HTML covers the formatting as well as the words, and shows that the
        // selected "gatto" was not deleted before the refusal.
        QCOMPARE(editor->toHtml(), html);
        // Ties the real limit to its size in bytes: 268435456 characters of two bytes are 512 MB.
        QCOMPARE(ClipboardCommands::MaxPaste * 2, qint64(512) * 1024 * 1024);
    }

    void pasteEmptyClipboardDeletesSelection()
    {
        // With nothing to insert, Paste still replaces the selection, so "gatto" goes and its five
        // letters are missing from the expected text.
        QGuiApplication::clipboard()->clear();
        RichTextBox *editor = app.editor();
        const QString before = editor->Text();
        QVERIFY(selectWord(editor, QStringLiteral("gatto")));
        const int at = editor->textCursor().selectionStart();
        app.trigger("mnuEditPaste");
        QCOMPARE(editor->Text(), QString(before).remove(at, 5));
    }

    // A large paste goes in a few paragraphs at a time: the window answers
    // in between, a key typed meanwhile lands after the pasted text, and
    // one Undo takes the whole paste away.
    // A large paste goes in while the event loop runs, as one step of the
    // undo history; its Redo is laid out while the event loop runs too.
    void largePasteLeavesTheWindowResponsive_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("paragraphs") << "paragraphs";
        QTest::newRow("one paragraph") << "one paragraph";
        QTest::newRow("RTF") << "RTF";
    }
    void largePasteLeavesTheWindowResponsive()
    {
        QFETCH(QString, kind);
        RichTextBox *editor = app.editor();
        editor->setText(QStringLiteral("prima X dopo"));
        QVERIFY(selectWord(editor, QStringLiteral("X")));
        const QString before = editor->Text();
        QString big;
        // Builds at least a million characters. The "paragraphs" row mixes line ends, "\n" after
        // every third line and "\r\n" after the others; the "one paragraph" row has spaces alone.
        for (int i = 0; big.size() < 1000000; ++i) {
            big += QStringLiteral("riga %1 di parole da incollare").arg(i);
            if (kind == u"paragraphs")
                big += i % 3 ? QStringLiteral("\r\n") : QStringLiteral("\n");
            else
                big += kind == u"RTF" ? u'\n' : u' ';
        }
        if (kind == u"RTF") {
            // Without the last line break the markup does not end in \par, which would add an
            // empty paragraph. The space after \par ends the control word and is not text.
            big.chop(1);
            QVERIFY(SetClipboardText(QStringLiteral("{\\rtf1\\ansi ") + QString(big).replace(u'\n', QStringLiteral("\\par ")) + u'}'));
        } else {
            QVERIFY(SetClipboardText(big));
        }

        int charactersMeanwhile = -1;
        // Queued before the paste, this runs as soon as the event loop turns. If Paste kept the
        // loop waiting to its end, it would see the complete document.
        QTimer::singleShot(0, editor, [&] {
            // QTextEdit's own accessor: it does not finish the paste.
            charactersMeanwhile = static_cast<QTextEdit *>(editor)->document()->characterCount();
        });
        app.trigger("mnuEditPaste");
        QTRY_VERIFY(charactersMeanwhile >= 0);
        QTest::keyClick(editor, Qt::Key_Z);

        // Going through "\n" first keeps "\r\n" from being doubled: "a\r\nb\nc" becomes
        // "a\r\nb\r\nc", the form that Text() returns.
        const QString pasted = QString(big).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
        QCOMPARE(editor->Text(), QStringLiteral("prima ") + pasted + QStringLiteral("z dopo"));
        // Less the typed letter, the paste was not complete when the event loop ran.
        QVERIFY2(charactersMeanwhile < editor->document()->characterCount() - 1, "the paste held the event loop to its end");
        // The first Undo takes back the typed letter, the second the whole paste together with the
        // replaced "X".
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->Text(), before);

        QTextDocument *doc = editor->document();
        // The undone document must be laid out before the Redo; otherwise a last block without
        // lines could be left over from the Undo.
        QTRY_VERIFY(doc->lastBlock().layout()->lineCount() > 0);
        // Starts as true, so the check at the end fails unless the timer ran and found the last
        // block without lines.
        bool laidOutMeanwhile = true;
        QTimer::singleShot(0, editor, [&] { laidOutMeanwhile = doc->lastBlock().layout()->lineCount() > 0; });
        QTest::keySequence(editor, QKeySequence::Redo);
        QCOMPARE(editor->Text(), QStringLiteral("prima ") + pasted + QStringLiteral(" dopo"));
        QTRY_VERIFY(doc->lastBlock().layout()->lineCount() > 0);
        QVERIFY2(!laidOutMeanwhile, "the Redo was laid out before the event loop ran");
    }

    void withoutDocument_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("toolbar");
        QTest::newRow("Edit > Cut") << "mnuEditCut" << "Cut" << false;
        QTest::newRow("Edit > Copy") << "mnuEditCopy" << "Copy" << false;
        QTest::newRow("Edit > Paste") << "mnuEditPaste" << "Paste" << false;
        QTest::newRow("toolbar Cut") << "mnuEditCut" << "Cut" << true;
        QTest::newRow("toolbar Copy") << "mnuEditCopy" << "Copy" << true;
        QTest::newRow("toolbar Paste") << "mnuEditPaste" << "Paste" << true;
    }
    void withoutDocument()
    {
        QFETCH(QString, entry);
        QFETCH(QString, key);
        QFETCH(bool, toolbar);
        app.closeAllDocuments();
        QVERIFY(SetClipboardText(QStringLiteral("resta negli appunti")));
        run(entry.toLatin1().constData(), key, toolbar);
        // Cut and Copy must not write an empty string when there is no document to take text from.
        QCOMPARE(ClipboardText(), std::optional<QString>(QStringLiteral("resta negli appunti")));
        QVERIFY(!app.active());
        QCOMPARE(app.captions(), QStringList());
    }

    // ---- another program on the X clipboard ----------------------------------

    void otherProgramReadsMarkup()
    {
        if (!onX11())
            QSKIP("needs the X clipboard (run under a display)");
        if (xclip().isEmpty())
            QSKIP("xclip is not installed");
        QVERIFY(selectWord(app.editor(), QStringLiteral("rosso")));
        app.trigger("mnuEditCopy");
        const QString read = readWithXclip(xclip());
        QVERIFY2(read.startsWith(QLatin1String("{\\rtf")), qPrintable(read));
        QVERIFY(read.contains(QLatin1String("\\b")));
        QVERIFY(read.contains(QLatin1String("rosso")));
        // What arrives through the X server, decoded as UTF-8, must equal what this process reads
        // itself.
        QCOMPARE(read, ClipboardText().value_or(QString()));
    }

    void otherProgramsTextPastesPlain()
    {
        if (!onX11())
            QSKIP("needs the X clipboard (run under a display)");
        if (xclip().isEmpty())
            QSKIP("xclip is not installed");
        const QString words = QString::fromUtf8("parole di un altro programma, più o meno");
        QProcess writer;
        // With -quiet xclip stays in the foreground, so this QProcess is the clipboard's owner and
        // can be ended below.
        writer.start(xclip(), {QStringLiteral("-i"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                               QStringLiteral("-quiet")});
        QVERIFY(writer.waitForStarted());
        writer.write(words.toUtf8());
        // xclip reads its input to the end before it offers the text, so the channel must be
        // closed.
        writer.closeWriteChannel();
        QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::clipboard()->ownsClipboard(), 10000);

        RichTextBox *editor = app.editor();
        QVERIFY(selectWord(editor, QStringLiteral("divano")));
        app.trigger("mnuEditPaste");
        // Not earlier: the text is gone from the X clipboard once its owner has ended.
        writer.kill();
        writer.waitForFinished();
        QVERIFY2(editor->Text().contains(QStringLiteral("sul ") + words + QStringLiteral(".")),
                 qPrintable(editor->Text()));
        QVERIFY(selectWord(editor, QStringLiteral("programma")));
        QCOMPARE(editor->SelBold(), std::optional<bool>(false));
    }
};

MIRVO_FILES_TEST_MAIN(tst_clipboard_commands)
#include "tst_clipboard_commands.moc"
