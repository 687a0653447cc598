// The toolbar: its 23 entries and the dispatch of a click by the button's
// key to exactly one action, on the active document.
#include "AppTest.h"
#include "document/RichTextBox.h"
#include "platform/Toolbar.h"
#include "platform/ToolbarIcons.h"
#include "document/frmDocument.h"

#include <QAccessible>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTimer>
#include <optional>

Q_DECLARE_METATYPE(ToolbarButton::Style)

namespace {

const QStringList Keys{"New",  "Open",       "Save",   "Print",       "Cut",   "Copy",  "Paste", "Bold",
                       "Italic", "Underline", "Align Left", "Center", "Align Right", "split", "mirvo", "trita"};
const QStringList MenuHandlers{"mnuFileOpen", "mnuFileSave", "mnuFilePrint", "mnuEditCut", "mnuEditCopy",
                               "mnuEditPaste"};
const QString SampleText = QString::fromUtf8("Il gatto \u00A7dorme\u00A7 sul divano.");

// Closes every modal window that comes up and remembers what it showed, so
// that a test never hangs on a dialog.
class ModalWatcher : public QObject {
public:
    struct Seen {
        QString objectName, title, text;
        bool hasIcon = false;
        int buttons = 0;
    };
    QList<Seen> seen;

    ModalWatcher()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            Seen s;
            s.objectName = modal->objectName();
            s.title = modal->windowTitle();
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                s.text = box->text();
                s.hasIcon = box->icon() != QMessageBox::NoIcon;
                s.buttons = int(box->buttons().size());
            }
            seen.append(s);
            modal->close();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

struct State {
    int windows = 0;
    QString text;
    std::optional<bool> bold, italic, underline;
    std::optional<int> alignment;
    QList<int> values;
    QStringList fired;

    bool operator==(const State &) const = default;
};

char *toString(const State &s)
{
    auto tri = [](std::optional<bool> b) { return b ? (*b ? "true" : "false") : "null"; };
    QStringList values;
    for (int v : s.values)
        values.append(QString::number(v));
    const QString text = QStringLiteral("windows %1, text \"%2\", bold %3 italic %4 underline %5, alignment %6, values [%7], fired [%8]")
                             .arg(s.windows)
                             .arg(s.text)
                             .arg(QLatin1String(tri(s.bold)), QLatin1String(tri(s.italic)), QLatin1String(tri(s.underline)))
                             .arg(s.alignment ? QString::number(*s.alignment) : QStringLiteral("null"))
                             .arg(values.join(QLatin1Char(' ')), s.fired.join(QLatin1Char(' ')));
    return qstrdup(text.toUtf8().constData());
}

} // namespace

class tst_toolbar_dispatch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void toolbarEntries_data();
    void toolbarEntries();
    void eachKeyRunsItsAction_data();
    void eachKeyRunsItsAction();
    void separatorsRunNothing();
    void withoutDocument_data();
    void withoutDocument();
    void alignmentGroup();
    void markGap_data();
    void markGap();
    void gapFill();
    void shredSentences();
    void failingActionEndsQuietly();
    void keysInDocument_data();
    void keysInDocument();
    void toolbarFromKeyboard();
    void accessibleButtons_data();
    void accessibleButtons();
    void accessibleActionClicks();

private:
    State state() const;
    void select(int from, int to);
    // Cuts the menu handlers off from their entries, so that only the
    // routing is observed; spies count the entries' triggers.
    void spyOnMenuHandlers();

    frmMain *main = nullptr;
    RichTextBox *editor = nullptr;
    QList<QSignalSpy *> spies;
};

void tst_toolbar_dispatch::init()
{
    apptest::clearSettings();
    main = apptest::start();
    QVERIFY(main);
    QVERIFY(QTest::qWaitForWindowExposed(main));
    editor = main->ActiveDocument()->rtfText;
}

void tst_toolbar_dispatch::cleanup()
{
    qDeleteAll(spies);
    spies.clear();
    apptest::finish(main);
    main = nullptr;
}

void tst_toolbar_dispatch::spyOnMenuHandlers()
{
    for (const QString &name : MenuHandlers) {
        auto *action = main->findChild<QAction *>(name);
        QObject::disconnect(action, &QAction::triggered, main, nullptr);
        auto *spy = new QSignalSpy(action, &QAction::triggered);
        spy->setObjectName(name);
        spies.append(spy);
    }
}

State tst_toolbar_dispatch::state() const
{
    State s;
    s.windows = int(main->mdiArea()->subWindowList().size());
    s.text = editor->Text();
    s.bold = editor->SelBold();
    s.italic = editor->SelItalic();
    s.underline = editor->SelUnderline();
    s.alignment = editor->SelAlignment();
    for (const QString &key : Keys)
        s.values.append(main->toolbar()->Buttons(key)->Value());
    for (QSignalSpy *spy : spies)
        for (int i = 0; i < spy->count(); ++i)
            s.fired.append(spy->objectName());
    return s;
}

void tst_toolbar_dispatch::select(int from, int to)
{
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

void tst_toolbar_dispatch::toolbarEntries_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("key"); // empty for a separator
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<int>("picture");
    QTest::addColumn<ToolbarButton::Style>("style");
    using enum ToolbarButton::Style;
    int entry = 0;
    auto button = [&entry](const char *key, const char *tip, int picture, ToolbarButton::Style style = Plain) {
        QTest::addRow("%d %s", entry + 1, key) << entry << QString::fromLatin1(key) << QString::fromUtf8(tip)
                                               << picture << style;
        ++entry;
    };
    auto separator = [&entry] {
        QTest::addRow("%d separator", entry + 1) << entry << QString() << QString() << 0 << Plain;
        ++entry;
    };
    button("New", "Nuovo", 1);
    button("Open", "Apri", 2);
    button("Save", "Salva", 3);
    separator();
    button("Print", "Stampa", 4);
    separator();
    button("Cut", "Taglia", 5);
    button("Copy", "Copia", 6);
    button("Paste", "Incolla", 7);
    separator();
    button("Bold", "Grassetto", 8, Toggle);
    button("Italic", "Corsivo", 9, Toggle);
    button("Underline", "Sottolineato", 10, Toggle);
    separator();
    button("Align Left", "Allinea a sinistra", 11, Group);
    button("Center", "Allinea al centro", 12, Group);
    button("Align Right", "Allinea  a destra", 13, Toggle);
    separator();
    button("split", "Segnaposto", 14);
    separator();
    button("mirvo", "Mirvo", 15);
    separator();
    button("trita", "Tritafrase", 16);
}

void tst_toolbar_dispatch::toolbarEntries()
{
    QFETCH(int, entry);
    QFETCH(QString, key);
    QFETCH(QString, toolTip);
    QFETCH(int, picture);
    QFETCH(ToolbarButton::Style, style);
    Toolbar *toolbar = main->findChild<Toolbar *>(QStringLiteral("tbToolBar"));
    QVERIFY(toolbar);
    QCOMPARE(toolbar->entries().size(), 23);
    ToolbarButton *button = toolbar->entries().at(entry);
    if (key.isEmpty()) {
        QVERIFY(!button);
        return;
    }
    QVERIFY(button);
    QCOMPARE(button->Key(), key);
    QCOMPARE(button->toolTip(), toolTip);
    QCOMPARE(button->style(), style);
    QCOMPARE(button->Value(), 0);
    QVERIFY(button->isEnabled() && button->isVisible());
    QCOMPARE(button->icon().pixmap(16, 16).toImage(), ToolbarIcon(picture).pixmap(16, 16).toImage());
    QCOMPARE(toolbar->Buttons(key), button);
}

void tst_toolbar_dispatch::eachKeyRunsItsAction_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("realButton"); // false: a fabricated button carries the key
    QTest::addColumn<QString>("effect");
    QTest::addColumn<int>("startAlignment");
    auto row = [](const char *name, const char *key, bool real, const char *effect, int align = 1) {
        QTest::newRow(name) << QString::fromLatin1(key) << real << QString::fromLatin1(effect) << align;
    };
    row("New opens a document", "New", true, "window");
    row("Open runs File > Open", "Open", true, "mnuFileOpen");
    row("Save runs File > Save", "Save", true, "mnuFileSave");
    row("Print runs File > Print", "Print", true, "mnuFilePrint");
    row("Cut runs Edit > Cut", "Cut", true, "mnuEditCut");
    row("Copy runs Edit > Copy", "Copy", true, "mnuEditCopy");
    row("Paste runs Edit > Paste", "Paste", true, "mnuEditPaste");
    row("Bold toggles bold", "Bold", true, "bold");
    row("Italic toggles italic", "Italic", true, "italic");
    row("Underline toggles underline", "Underline", true, "underline");
    row("Align Left aligns left", "Align Left", true, "align0", 2);
    row("Center centres", "Center", true, "align2", 1);
    row("Align Right aligns right", "Align Right", true, "align1", 0);
    row("split marks the word", "split", true, "split");
    row("mirvo makes the gap-fill", "mirvo", true, "mirvo");
    row("trita shreds the sentences", "trita", true, "trita");

    row("lower-case new", "new", false, "nothing");
    row("upper-case NEW", "NEW", false, "nothing");
    row("leading space before New", " New", false, "nothing");
    row("trailing space after Open", "Open ", false, "nothing");
    row("lower-case bold", "bold", false, "nothing");
    row("Align left in other case", "Align left", false, "nothing");
    row("Align Right without its space", "AlignRight", false, "nothing", 0);
    row("lower-case center", "center", false, "nothing");
    row("capital Split", "Split", false, "nothing");
    row("capital Mirvo", "Mirvo", false, "nothing");
    row("upper-case TRITA", "TRITA", false, "nothing");
    row("trita with trailing space", "trita ", false, "nothing");
    row("empty key", "", false, "nothing");
    row("tooltip instead of key", "Nuovo", false, "nothing");
}

void tst_toolbar_dispatch::eachKeyRunsItsAction()
{
    QFETCH(QString, key);
    QFETCH(bool, realButton);
    QFETCH(QString, effect);
    QFETCH(int, startAlignment);
    spyOnMenuHandlers();

    editor->setText(SampleText);
    select(0, 0);
    editor->setSelAlignment(startAlignment);
    select(3, 8); // "gatto"
    const State before = state();

    if (realButton) {
        main->toolbar()->Buttons(key)->click();
    } else {
        ToolbarButton fabricated(key, ToolbarButton::Style::Plain);
        emit main->toolbar()->ButtonClick(&fabricated);
    }
    State after = state();

    State expected = before;
    const auto value = [](const QString &k) { return int(Keys.indexOf(k)); };
    bool compareValues = true;
    if (effect == QLatin1String("window")) {
        expected.windows += 1;
        compareValues = false; // the new document's caret sets the formatting buttons
    } else if (effect.startsWith(QLatin1String("mnu"))) {
        expected.fired.append(effect);
    } else if (effect == QLatin1String("bold")) {
        expected.bold = true;
        expected.values[value("Bold")] = 1;
    } else if (effect == QLatin1String("italic")) {
        expected.italic = true;
        expected.values[value("Italic")] = 1;
    } else if (effect == QLatin1String("underline")) {
        expected.underline = true;
        expected.values[value("Underline")] = 1;
    } else if (effect.startsWith(QLatin1String("align"))) {
        expected.alignment = effect.right(1).toInt();
        // The group's own look: the clicked member pressed, the other released.
        if (key == QLatin1String("Align Left") || key == QLatin1String("Center")) {
            expected.values[value("Align Left")] = key == QLatin1String("Align Left");
            expected.values[value("Center")] = key == QLatin1String("Center");
        }
    } else if (effect == QLatin1String("split")) {
        expected.text = QString::fromUtf8("Il  \u00A7gatto\u00A7  \u00A7dorme\u00A7 sul divano.");
        compareValues = false;
    } else if (effect == QLatin1String("mirvo")) {
        expected.text = QStringLiteral("Il gatto ............... sul divano.\r\ndorme");
        compareValues = false;
    } else if (effect == QLatin1String("trita")) {
        // Shuffled order: compare the words of the line, then the rest exactly.
        const QStringList lines = after.text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 6);
        QStringList words = lines.at(1).split(QStringLiteral(" - "));
        words.sort();
        QStringList original = SampleText.split(QLatin1Char(' '));
        original.sort();
        QCOMPARE(words, original);
        expected.text = after.text;
        QCOMPARE(lines.at(3), QString(68, QLatin1Char('_')));
        compareValues = false;
    }
    if (!compareValues) {
        expected.values.clear();
        after.values.clear();
    }
    if (expected.text != before.text) {
        // Replaced text: the formatting reads of the new selection are not this test's concern.
        expected.bold = after.bold;
        expected.italic = after.italic;
        expected.underline = after.underline;
        expected.alignment = after.alignment;
    }
    QCOMPARE(after, expected);
}

void tst_toolbar_dispatch::separatorsRunNothing()
{
    Toolbar *toolbar = main->toolbar();
    QSignalSpy clicks(toolbar, &Toolbar::ButtonClick);
    spyOnMenuHandlers();
    editor->setText(SampleText);
    select(3, 8);
    const State before = state();
    int separators = 0;
    for (QAction *action : toolbar->actions()) {
        if (!action->isSeparator())
            continue;
        ++separators;
        QWidget *widget = toolbar->widgetForAction(action);
        QVERIFY(widget);
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    QCOMPARE(separators, 7);
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(state(), before);
}

void tst_toolbar_dispatch::withoutDocument_data()
{
    QTest::addColumn<QString>("key");
    for (const QString &key : Keys)
        QTest::newRow(qPrintable(key)) << key;
}

void tst_toolbar_dispatch::withoutDocument()
{
    QFETCH(QString, key);
    main->mdiArea()->closeAllSubWindows();
    QVERIFY(!main->ActiveDocument());
    Toolbar *toolbar = main->toolbar();
    QList<int> valuesBefore;
    for (const QString &k : Keys)
        valuesBefore.append(toolbar->Buttons(k)->Value());
    auto *open = main->findChild<QAction *>(QStringLiteral("mnuFileOpen"));
    QSignalSpy openSpy(open, &QAction::triggered);

    ModalWatcher watcher;
    toolbar->Buttons(key)->click();

    if (key == QLatin1String("New")) {
        QCOMPARE(main->mdiArea()->subWindowList().size(), 1);
        QVERIFY(main->ActiveDocument());
        return;
    }
    if (key == QLatin1String("Open")) {
        QCOMPARE(openSpy.count(), 1);
        return;
    }
    // Everything else leaves the screen as it was and shows nothing.
    QCOMPARE(main->mdiArea()->subWindowList().size(), 0);
    QCOMPARE(watcher.seen.size(), 0);
    QCOMPARE(openSpy.count(), 0);
    QList<int> expected = valuesBefore;
    if (key == QLatin1String("Align Left") || key == QLatin1String("Center")) {
        expected[Keys.indexOf(QStringLiteral("Align Left"))] = key == QLatin1String("Align Left");
        expected[Keys.indexOf(QStringLiteral("Center"))] = key == QLatin1String("Center");
    }
    QList<int> valuesAfter;
    for (const QString &k : Keys)
        valuesAfter.append(toolbar->Buttons(k)->Value());
    QCOMPARE(valuesAfter, expected);
}

void tst_toolbar_dispatch::alignmentGroup()
{
    main->mdiArea()->closeAllSubWindows();
    Toolbar *toolbar = main->toolbar();
    ToolbarButton *left = toolbar->Buttons(QStringLiteral("Align Left"));
    ToolbarButton *center = toolbar->Buttons(QStringLiteral("Center"));
    ToolbarButton *right = toolbar->Buttons(QStringLiteral("Align Right"));

    center->click();
    QCOMPARE(center->Value(), 1);
    QCOMPARE(left->Value(), 0);
    // Align Right is plain and not a third member: the group stays as it was.
    right->click();
    QCOMPARE(right->Value(), 0);
    QCOMPARE(center->Value(), 1);
    QCOMPARE(left->Value(), 0);
    left->click();
    QCOMPARE(left->Value(), 1);
    QCOMPARE(center->Value(), 0);
    // A pressed member stays pressed when clicked again.
    left->click();
    QCOMPARE(left->Value(), 1);
    QCOMPARE(right->Value(), 0);
}

void tst_toolbar_dispatch::markGap_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("refused");
    const QString refusedText = SampleText;
    QTest::newRow("one word") << 3 << 8 << QString::fromUtf8("Il  \u00A7gatto\u00A7  \u00A7dorme\u00A7 sul divano.") << false;
    QTest::newRow("one word and its space")
        << 3 << 9 << QString::fromUtf8("Il  \u00A7gatto\u00A7 \u00A7dorme\u00A7 sul divano.") << false;
    QTest::newRow("two words are refused") << 3 << 16 << refusedText << true;
    QTest::newRow("a bare caret marks an empty word")
        << 2 << 2 << QString::fromUtf8("Il \u00A7\u00A7  gatto \u00A7dorme\u00A7 sul divano.") << false;
}

void tst_toolbar_dispatch::markGap()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, result);
    QFETCH(bool, refused);
    editor->setText(SampleText);
    select(from, to);
    ModalWatcher watcher;
    main->toolbar()->Buttons(QStringLiteral("split"))->click();
    QCOMPARE(editor->Text(), result);
    if (!refused) {
        QCOMPARE(watcher.seen.size(), 0);
        return;
    }
    QCOMPARE(watcher.seen.size(), 1);
    const auto &box = watcher.seen.first();
    QCOMPARE(box.text, QString::fromUtf8("Si può selezionare solo una parola"));
    QCOMPARE(box.title, QStringLiteral("Mirvo"));
    QCOMPARE(box.hasIcon, false);
    QCOMPARE(box.buttons, 1);
}

void tst_toolbar_dispatch::gapFill()
{
    editor->setText(QString::fromUtf8("Il \u00A7gatto\u00A7 dorme sul \u00A7divano\u00A7."));
    main->toolbar()->Buttons(QStringLiteral("mirvo"))->click();
    const QStringList lines = editor->Text().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 2);
    // "divano§." is not a marked item: the full stop follows the marker.
    QCOMPARE(lines.at(0), QString::fromUtf8("Il ............... dorme sul \u00A7divano\u00A7."));
    QCOMPARE(lines.at(1), QStringLiteral("gatto"));
    QCOMPARE(main->Tables().GapCount, 1);

    editor->setText(QString::fromUtf8("\u00A7Il\u00A7 gatto \u00A7dorme\u00A7 sul divano."));
    main->toolbar()->Buttons(QStringLiteral("mirvo"))->click();
    const QStringList two = editor->Text().split(QStringLiteral("\r\n"));
    QCOMPARE(two.at(0), QStringLiteral("...... gatto ............... sul divano."));
    QVERIFY(two.at(1) == QLatin1String("Il - dorme") || two.at(1) == QLatin1String("dorme - Il"));
    QCOMPARE(main->Tables().GapCount, 2);
}

void tst_toolbar_dispatch::shredSentences()
{
    editor->setText(QStringLiteral("Il gatto dorme. Il cane abbaia forte."));
    main->toolbar()->Buttons(QStringLiteral("trita"))->click();
    const QStringList lines = editor->Text().split(QStringLiteral("\r\n"));
    // Two shuffled lines, then three writing lines with blank lines between.
    QCOMPARE(lines.size(), 9);
    QCOMPARE(lines.at(0), QString());
    auto sorted = [](QStringList l) { l.sort(); return l; };
    QCOMPARE(sorted(lines.at(1).split(QStringLiteral(" - "))), sorted({"Il", "gatto", "dorme."}));
    QCOMPARE(sorted(lines.at(2).split(QStringLiteral(" - "))), sorted({"", "Il", "cane", "abbaia", "forte."}));
    for (int i : {4, 6, 8})
        QCOMPARE(lines.at(i), QString(68, QLatin1Char('_')));
}

void tst_toolbar_dispatch::failingActionEndsQuietly()
{
    // A 27th marked word: the gap-fill fails before it changes anything,
    // the click ends and the program goes on.
    QStringList words;
    for (int i = 0; i < 27; ++i)
        words.append(QString::fromUtf8("\u00A7w%1\u00A7").arg(i));
    const QString text = words.join(QLatin1Char(' '));
    editor->setText(text);
    ModalWatcher watcher;
    main->toolbar()->Buttons(QStringLiteral("mirvo"))->click();
    QCOMPARE(editor->Text(), text);
    QCOMPARE(watcher.seen.size(), 0);
    // The next click works as usual.
    main->toolbar()->Buttons(QStringLiteral("New"))->click();
    QCOMPARE(main->mdiArea()->subWindowList().size(), 2);
}

void tst_toolbar_dispatch::keysInDocument_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("startAlignment");
    QTest::newRow("Ctrl+B as Grassetto") << int(Qt::Key_B) << "Bold" << 0;
    QTest::newRow("Ctrl+I as Corsivo") << int(Qt::Key_I) << "Italic" << 0;
    QTest::newRow("Ctrl+U as Sottolineato") << int(Qt::Key_U) << "Underline" << 0;
    QTest::newRow("Ctrl+L as Allinea a sinistra") << int(Qt::Key_L) << "Align Left" << 2;
    QTest::newRow("Ctrl+E as Allinea al centro") << int(Qt::Key_E) << "Center" << 0;
    QTest::newRow("Ctrl+R as Allinea a destra") << int(Qt::Key_R) << "Align Right" << 0;
    QTest::newRow("Ctrl+S as Salva (File > Salva)") << int(Qt::Key_S) << "Save" << 0;
    QTest::newRow("Ctrl+P as Stampa (File > Stampa...)") << int(Qt::Key_P) << "Print" << 0;
}

// A key in the document does what its toolbar button does, the buttons'
// looks included; the menu entries show no new shortcut.
void tst_toolbar_dispatch::keysInDocument()
{
    QFETCH(int, key);
    QFETCH(QString, button);
    QFETCH(int, startAlignment);
    spyOnMenuHandlers();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());

    auto setUp = [&] {
        editor->setText(SampleText);
        select(0, 0);
        editor->setSelAlignment(startAlignment);
        select(3, 8); // "gatto"
        for (ToolbarButton *b : main->toolbar()->buttons())
            b->setValue(0);
        for (QSignalSpy *spy : spies)
            spy->clear();
    };
    setUp();
    const State before = state();
    QTest::keyClick(editor, Qt::Key(key), Qt::ControlModifier);
    const State byKey = state();
    QVERIFY2(!(byKey == before), "the key did nothing");

    setUp();
    main->toolbar()->Buttons(button)->click();
    QCOMPARE(byKey, state());
    QVERIFY(editor->hasFocus());

    for (const char *entry : {"mnuFileSave", "mnuFilePrint"})
        QVERIFY(main->findChild<QAction *>(QLatin1String(entry))->shortcut().isEmpty());
}

void tst_toolbar_dispatch::toolbarFromKeyboard()
{
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    editor->setText(SampleText);
    select(3, 8); // "gatto"
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    Toolbar *toolbar = main->toolbar();
    auto focused = [] { return qobject_cast<ToolbarButton *>(QApplication::focusWidget()); };

    // A mouse click leaves the keyboard in the document.
    QTest::mouseClick(toolbar->Buttons(QStringLiteral("Bold")), Qt::LeftButton);
    QVERIFY(editor->hasFocus());
    QCOMPARE(editor->SelBold(), std::optional<bool>(true));

    QTest::keyClick(editor, Qt::Key_F6);
    QVERIFY(focused());
    QCOMPARE(focused()->Key(), QStringLiteral("New"));
    QTest::keyClick(focused(), Qt::Key_Left);
    QCOMPARE(focused()->Key(), QStringLiteral("trita"));
    QTest::keyClick(focused(), Qt::Key_Right);
    QCOMPARE(focused()->Key(), QStringLiteral("New"));
    QTest::keyClick(focused(), Qt::Key_End);
    QCOMPARE(focused()->Key(), QStringLiteral("trita"));
    QTest::keyClick(focused(), Qt::Key_Home);
    for (int i = 0; i < Keys.indexOf(QStringLiteral("split")); ++i)
        QTest::keyClick(focused(), Qt::Key_Right);
    QCOMPARE(focused()->Key(), QStringLiteral("split"));

    // Space clicks the button: the exercise command runs on the document.
    ModalWatcher watcher;
    QTest::keyClick(focused(), Qt::Key_Space);
    QCOMPARE(editor->Text(), QString::fromUtf8("Il  \u00A7gatto\u00A7  \u00A7dorme\u00A7 sul divano."));
    QCOMPARE(watcher.seen.size(), 0);
    QCOMPARE(focused()->Key(), QStringLiteral("split"));

    QTest::keyClick(focused(), Qt::Key_Escape);
    QVERIFY(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_F6);
    QVERIFY(focused());
    QTest::keyClick(focused(), Qt::Key_F6);
    QVERIFY(editor->hasFocus());

    // A hidden toolbar takes no focus; the keys in the document still work.
    main->findChild<QAction *>(QStringLiteral("mnuViewToolbar"))->trigger();
    QTest::keyClick(editor, Qt::Key_F6);
    QVERIFY(editor->hasFocus());
    select(0, 2);
    QCOMPARE(editor->SelBold(), std::optional<bool>(false));
    QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(editor->SelBold(), std::optional<bool>(true));
    QCOMPARE(toolbar->Buttons(QStringLiteral("Bold"))->Value(), 1);
}

void tst_toolbar_dispatch::accessibleButtons_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("toggle");
    const QStringList toggles{"Bold", "Italic", "Underline", "Align Left", "Center", "Align Right"};
    for (const QString &key : Keys)
        QTest::newRow(qPrintable(key)) << key << toggles.contains(key);
}

// To a screen reader: toggle buttons that report being pressed, or push
// buttons; never a check box; named by the tooltip.
void tst_toolbar_dispatch::accessibleButtons()
{
    QFETCH(QString, key);
    QFETCH(bool, toggle);
    ToolbarButton *button = main->toolbar()->Buttons(key);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), button->toolTip());
    QCOMPARE(bool(iface->state().checkable), toggle);
    QVERIFY(!iface->state().checked && !iface->state().pressed);
    QVERIFY(iface->actionInterface());
    const QStringList actions = iface->actionInterface()->actionNames();
    QCOMPARE(actions.first(), toggle ? QAccessibleActionInterface::toggleAction()
                                     : QAccessibleActionInterface::pressAction());
    QCOMPARE(actions.contains(QAccessibleActionInterface::toggleAction()), toggle);

    // The program's pressed look is what the reader reports.
    button->setValue(1);
    QCOMPARE(bool(iface->state().checked), toggle);
    QCOMPARE(bool(iface->state().pressed), toggle);
    button->setValue(0);
    QVERIFY(!iface->state().checked);
}

// The reader's action is a click: the command runs, and the buttons show
// what the program says.
void tst_toolbar_dispatch::accessibleActionClicks()
{
    editor->setText(SampleText);
    select(3, 8);
    ToolbarButton *italic = main->toolbar()->Buttons(QStringLiteral("Italic"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(italic);
    iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QTRY_COMPARE(editor->SelItalic(), std::optional<bool>(true));
    QCOMPARE(italic->Value(), 1);
    QVERIFY(iface->state().checked);

    ToolbarButton *split = main->toolbar()->Buttons(QStringLiteral("split"));
    QAccessible::queryAccessibleInterface(split)->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(editor->Text(), QString::fromUtf8("Il  \u00A7gatto\u00A7  \u00A7dorme\u00A7 sul divano."));
    QCOMPARE(split->Value(), 0);
}

MIRVO_APP_TEST_MAIN(tst_toolbar_dispatch)
#include "tst_toolbar_dispatch.moc"
