// The commands that replace text are each one step of the document's own
// undo history, through a real main window: Ctrl+Z, and Undo in the
// context menu, bring back exactly the content and formatting before the
// command; Redo brings its result back.
#include "FilesTest.h"

#include <QClipboard>
#include <QMenu>
#include <QTemporaryDir>

using namespace filestest;

namespace {

// The content with its formatting, as the document holds it.
QString contentOf(RichTextBox *editor)
{
    return editor->toHtml();
}

QAction *contextAction(RichTextBox *editor, const QString &text, std::unique_ptr<QMenu> &menu)
{
    menu.reset(editor->buildContextMenu());
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

class tst_undo_commands : public QObject {
    Q_OBJECT

    MainFixture app;
    std::unique_ptr<QTemporaryDir> dir;

    // A document of the teacher's own: a bold word, a centred paragraph,
    // two marked words.
    void prepare()
    {
        RichTextBox *editor = app.editor();
        editor->setText(QStringLiteral("Il gatto \u00a7dorme\u00a7 sul \u00a7divano\u00a7 rosso.\r\nSeconda riga. Terza frase."));
        QVERIFY(selectWord(editor, QStringLiteral("gatto")));
        editor->setSelBold(true);
        QVERIFY(selectWord(editor, QStringLiteral("Seconda")));
        editor->setSelAlignment(2);
        QVERIFY(selectWord(editor, QStringLiteral("rosso")));
    }

private slots:
    void initTestCase() { quietPlatformNotes(); }
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        app.start();
        QVERIFY(app.active());
    }
    void cleanup()
    {
        app.finish();
        dir.reset();
    }

    void oneStepEach_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("undo"); // "keys" or "menu"
        for (const char *undo : {"keys", "menu"}) {
            for (const char *command : {"split", "mirvo", "trita", "restore", "open", "paste"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(command, undo))) << command << undo;
        }
    }
    void oneStepEach()
    {
        QFETCH(QString, command);
        QFETCH(QString, undo);
        RichTextBox *editor = app.editor();
        if (command == QLatin1String("restore")) {
            // The snapshot comes from a file opened in another document.
            const QString file = dir->filePath(QStringLiteral("storia.txt"));
            QVERIFY(writeBytes(file, "Una storia  diversa."));
            app.trigger("mnuFileNew");
            ModalScript script;
            script.fileDialog(file, nullptr, QStringLiteral("Tutti i file(*.*)"));
            app.trigger("mnuFileOpen");
            QVERIFY(script.done());
            app.main->mdiArea()->activatePreviousSubWindow();
            editor = app.editor();
        }
        prepare();
        const QString before = contentOf(editor);
        const QString textBefore = editor->Text();

        if (command == QLatin1String("restore")) {
            app.trigger("mnuripristina");
        } else if (command == QLatin1String("open")) {
            const QString file = dir->filePath(QStringLiteral("testo.rtf"));
            QVERIFY(QFile::copy(QStringLiteral(MIRVO_TEST_DATA "/testo.rtf"), file));
            ModalScript script;
            script.fileDialog(file);
            app.trigger("mnuFileOpen");
            QVERIFY(script.done());
            QCOMPARE(script.unexpected(), QStringList());
        } else if (command == QLatin1String("paste")) {
            QGuiApplication::clipboard()->setText(QStringLiteral("{\\rtf1\\ansi {\\i incollato}\\par e altro}"));
            app.trigger("mnuEditPaste");
        } else {
            app.click(command);
        }
        QCoreApplication::processEvents();
        const QString after = contentOf(editor);
        const QString textAfter = editor->Text();
        QVERIFY2(textAfter != textBefore, "the command changed nothing");

        editor->setFocus();
        std::unique_ptr<QMenu> menu;
        if (undo == QLatin1String("keys")) {
            QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        } else {
            QAction *a = contextAction(editor, QStringLiteral("&Annulla"), menu);
            QVERIFY(a);
            QVERIFY(a->isEnabled());
            a->trigger();
        }
        QCOMPARE(editor->Text(), textBefore);
        QCOMPARE(contentOf(editor), before);

        if (undo == QLatin1String("keys")) {
            QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            QAction *a = contextAction(editor, QStringLiteral("&Ripeti"), menu);
            QVERIFY(a);
            QVERIFY(a->isEnabled());
            a->trigger();
        }
        QCOMPARE(editor->Text(), textAfter);
        QCOMPARE(contentOf(editor), after);
    }

    // Several commands in a row go back one at a time.
    void stepsInOrder()
    {
        RichTextBox *editor = app.editor();
        prepare();
        const QString typed = contentOf(editor);
        app.click(QStringLiteral("mirvo"));
        QCoreApplication::processEvents();
        const QString gapFill = contentOf(editor);
        app.click(QStringLiteral("trita"));
        QCoreApplication::processEvents();
        QVERIFY(contentOf(editor) != gapFill);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(contentOf(editor), gapFill);
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(contentOf(editor), typed);
    }
};

MIRVO_FILES_TEST_MAIN(tst_undo_commands)
#include "tst_undo_commands.moc"
