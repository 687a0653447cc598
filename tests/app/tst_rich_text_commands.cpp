// The toolbar's formatting commands and the Edit menu's Copy and Paste on a
// word processor's document opened in the program: each command changes
// what it names and nothing else of the formatting, lists, links, hidden
// text, indents and tab stops, in the editor and in the file saved after it.
#include "AppTest.h"
#include "TestFiles.h"
#include "docfile/RtfAdapter.h"
#include "document/RichTextBox.h"
#include "document/frmDocument.h"
#include "platform/Toolbar.h"
#include "rtf/Rtf.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// A model spelled out character by character, so that a change can be
// stated on a range of text whatever the runs look like.
struct Paragraph {
    rtf::Alignment alignment = rtf::Alignment::Left;
    model::ParagraphFormat format;
    QString text;
    QList<rtf::CharFormat> chars;
    bool operator==(const Paragraph &) const = default;
};

struct Flat {
    QList<Paragraph> paragraphs;
    QList<model::List> lists;
    bool operator==(const Flat &) const = default;
};

Flat flatten(const rtf::Document &d)
{
    Flat f;
    f.lists = d.lists;
    for (const rtf::Paragraph &p : d.paragraphs) {
        Paragraph fp{p.alignment, d.formatOf(p), {}, {}};
        for (const rtf::Run &r : d.runsOf(p)) {
            fp.text += d.textOf(r);
            for (qsizetype k = 0; k < r.length; ++k)
                fp.chars.append(d.formatOf(r));
        }
        f.paragraphs.append(fp);
    }
    return f;
}

QString describe(const rtf::CharFormat &c)
{
    return QStringLiteral("b%1 i%2 u%3 s%4 v%5 caps%6 h%7 %8 %9pt col%10 bg%11 link\"%12\"")
        .arg(c.bold)
        .arg(c.italic)
        .arg(int(c.underline))
        .arg(c.strike)
        .arg(int(c.vertical))
        .arg(int(c.caps))
        .arg(c.hidden)
        .arg(c.font)
        .arg(c.sizePt)
        .arg(c.color ? QString::number(*c.color, 16) : QStringLiteral("-"))
        .arg(c.background ? QString::number(*c.background, 16) : QStringLiteral("-"))
        .arg(c.link);
}

QString describe(const model::ParagraphFormat &p)
{
    QStringList tabs;
    for (const model::TabStop &t : p.tabs)
        tabs << QStringLiteral("%1/%2/%3").arg(t.position).arg(int(t.kind)).arg(int(t.leader));
    return QStringLiteral("li%1 ri%2 fi%3 sb%4 sa%5 sl%6/%7 tabs[%8] list%9/%10")
        .arg(p.leftIndent)
        .arg(p.rightIndent)
        .arg(p.firstLineIndent)
        .arg(p.spaceBefore)
        .arg(p.spaceAfter)
        .arg(int(p.lineRule))
        .arg(p.lineSpacing)
        .arg(tabs.join(u' '))
        .arg(p.list)
        .arg(p.listLevel);
}

// The first difference, said in words; empty when there is none.
QString difference(const Flat &got, const Flat &want)
{
    if (got.lists != want.lists)
        return QStringLiteral("lists differ");
    if (got.paragraphs.size() != want.paragraphs.size())
        return QStringLiteral("%1 paragraphs, expected %2").arg(got.paragraphs.size()).arg(want.paragraphs.size());
    for (qsizetype i = 0; i < got.paragraphs.size(); ++i) {
        const Paragraph &g = got.paragraphs.at(i), &w = want.paragraphs.at(i);
        if (g.text != w.text)
            return QStringLiteral("paragraph %1: \"%2\", expected \"%3\"").arg(i).arg(g.text, w.text);
        if (g.alignment != w.alignment)
            return QStringLiteral("paragraph %1: alignment %2, expected %3").arg(i).arg(int(g.alignment)).arg(int(w.alignment));
        if (!(g.format == w.format))
            return QStringLiteral("paragraph %1: %2, expected %3").arg(i).arg(describe(g.format), describe(w.format));
        for (qsizetype k = 0; k < g.chars.size(); ++k)
            if (!(g.chars.at(k) == w.chars.at(k)))
                return QStringLiteral("paragraph %1 \"%2\", character %3 '%4': %5, expected %6")
                    .arg(i)
                    .arg(g.text)
                    .arg(k)
                    .arg(g.text.at(k))
                    .arg(describe(g.chars.at(k)), describe(w.chars.at(k)));
    }
    return {};
}

QString fixture(const QString &name)
{
    return QStringLiteral(MIRVO_TEST_DATA "/") + name;
}

// The place of text in the model: paragraph and offset of its first
// character; text is unique in the fixture.
std::pair<qsizetype, qsizetype> placeOf(const Flat &f, const QString &text)
{
    for (qsizetype i = 0; i < f.paragraphs.size(); ++i)
        if (const qsizetype at = f.paragraphs.at(i).text.indexOf(text); at >= 0)
            return {i, at};
    return {-1, -1};
}

// What the fixture carries, as read: a test that finds all of it unchanged
// has looked at each.
QString missingFromFixture(const Flat &f)
{
    bool struckSuper = false, sub = false, highlight = false, font = false, link = false, hidden = false;
    bool tabs = false, indents = false;
    for (const Paragraph &p : f.paragraphs) {
        tabs |= p.format.tabs.size() == 2 && p.format.tabs.at(1).kind == model::TabKind::Right;
        indents |= p.format.list < 0 && p.format.leftIndent == 720 && p.format.rightIndent == 360;
        for (const rtf::CharFormat &c : p.chars) {
            struckSuper |= c.strike && c.vertical == model::VerticalAlign::Super;
            sub |= c.vertical == model::VerticalAlign::Sub;
            highlight |= c.background.has_value();
            font |= c.font == u"Courier New";
            link |= c.link == u"https://example.org/";
            hidden |= c.hidden;
        }
    }
    const bool lists = f.lists.size() == 2 && f.lists.at(1).levels.at(0).start == 5;
    const std::pair<bool, const char *> checks[] = {
        {struckSuper, "struck-through superscript"}, {sub, "subscript"}, {highlight, "highlight"},
        {font, "a font of its own"}, {link, "a link"}, {hidden, "hidden text"}, {tabs, "tab stops"},
        {indents, "indents"}, {lists, "a bulleted list and a numbered one from 5"}};
    for (const auto &[present, what] : checks)
        if (!present)
            return QLatin1String(what);
    return {};
}

} // namespace

class tst_rich_text_commands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void formattingCommandKeepsTheRest_data();
    void formattingCommandKeepsTheRest();
    void copyAndPasteBetweenDocuments_data();
    void copyAndPasteBetweenDocuments();
    void newItemOfNumberedList();

private:
    // Opens a copy of the file (a fixture's name or a path) as File >
    // Apri... does; its editor.
    RichTextBox *open(const QString &name);
    // Selects from the start of the text from to the end of the text to,
    // found in the editor; false when either is missing.
    bool select(RichTextBox *editor, const QString &from, const QString &to);
    void trigger(const char *entry);

    frmMain *main = nullptr;
    QTemporaryDir tmp;
};

void tst_rich_text_commands::init()
{
    apptest::clearSettings();
    main = apptest::start();
    QVERIFY(main);
    QVERIFY(QTest::qWaitForWindowExposed(main));
}

void tst_rich_text_commands::cleanup()
{
    apptest::finish(main);
    main = nullptr;
}

RichTextBox *tst_rich_text_commands::open(const QString &name)
{
    static int opened = 0;
    const QFileInfo file(name.contains(u'/') ? name : fixture(name));
    const QString path = tmp.filePath(QString::number(++opened) + QLatin1Char('-') + file.fileName());
    if (!testfiles::writeBytes(path, testfiles::readBytes(file.filePath())))
        return nullptr;
    main->OpenFiles({path});
    frmDocument *doc = main->ActiveDocument();
    return doc && doc->Caption() == path ? doc->rtfText : nullptr;
}

bool tst_rich_text_commands::select(RichTextBox *editor, const QString &from, const QString &to)
{
    QTextDocument *doc = editor->document();
    const QTextCursor a = doc->find(from);
    const QTextCursor b = doc->find(to, a.isNull() ? 0 : a.selectionStart());
    if (a.isNull() || b.isNull())
        return false;
    QTextCursor c(doc);
    c.setPosition(a.selectionStart());
    c.setPosition(b.selectionEnd(), QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
    return true;
}

void tst_rich_text_commands::trigger(const char *entry)
{
    QAction *action = main->findChild<QAction *>(QLatin1String(entry));
    QVERIFY2(action, entry);
    action->trigger();
}

void tst_rich_text_commands::formattingCommandKeepsTheRest_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("key");
    const auto row = [](const char *name, const char *from, const char *to, const char *key) {
        QTest::newRow(name) << QString::fromUtf8(from) << QString::fromUtf8(to) << QString::fromLatin1(key);
    };
    row("bold on a struck-through superscript word", "barrato", "barrato", "Bold");
    row("italic on a struck-through superscript word", "barrato", "barrato", "Italic");
    row("bold across a subscript", "H2O", "H2O", "Bold");
    row("underline on a superscript", "1st", "1st", "Underline");
    row("underline on highlighted text", "evidenziato", "evidenziato", "Underline");
    row("bold on a word in its own font", "macchina", "macchina", "Bold");
    row("bold on a link", "collegamento", "collegamento", "Bold");
    row("italic on a link", "collegamento", "collegamento", "Italic");
    row("bold over hidden text", "e ", "testo", "Bold");
    row("italic on a bulleted item", "primo", "primo", "Italic");
    row("bold on a numbered item starting at 5", "quinto", "quinto", "Bold");
    row("centre a bulleted item", "secondo", "secondo", "Center");
    row("right-align two list items", "primo", "secondo", "Align Right");
    row("centre a numbered item", "sesto", "sesto", "Center");
    row("right-align a paragraph with indents and tab stops", "colonna", "colonna", "Align Right");
    row("centre from a heading into a list", "scheda", "primo", "Center");
    row("left-align a centred paragraph back", "Titolo", "Titolo", "Align Left");
}

// The command changes its attribute (or alignment) on the selection and
// nothing else, in the editor and in the file that Save writes.
void tst_rich_text_commands::formattingCommandKeepsTheRest()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, key);
    RichTextBox *editor = open(QStringLiteral("formatted.rtf"));
    QVERIFY(editor);
    const QString path = main->ActiveDocument()->Caption();
    if (key == u"Align Left") {
        // Centred first, so that the command has something to change.
        QVERIFY(select(editor, from, to));
        main->toolbar()->Buttons(QStringLiteral("Center"))->click();
    }
    const rtf::Document before = ToModel(*editor->document());
    Flat want = flatten(before);
    QCOMPARE(missingFromFixture(want), QString());

    // The same change on the model: the selected characters, or paragraphs.
    const auto [p0, c0] = placeOf(want, from);
    auto [p1, c1] = placeOf(want, to);
    QVERIFY(p0 >= 0 && p1 >= 0);
    if (from == to)
        std::tie(p1, c1) = std::pair(p0, c0);
    c1 += to.size();
    if (key == u"Bold" || key == u"Italic" || key == u"Underline") {
        const rtf::CharFormat &first = want.paragraphs.at(p0).chars.at(c0);
        const bool on = key == u"Bold" ? !first.bold : key == u"Italic" ? !first.italic
                                                                         : first.underline == model::Underline::None;
        for (qsizetype i = p0; i <= p1; ++i) {
            Paragraph &p = want.paragraphs[i];
            for (qsizetype k = i == p0 ? c0 : 0; k < (i == p1 ? c1 : p.chars.size()); ++k) {
                rtf::CharFormat &c = p.chars[k];
                if (key == u"Bold")
                    c.bold = on;
                else if (key == u"Italic")
                    c.italic = on;
                else
                    c.underline = on ? model::Underline::Single : model::Underline::None;
            }
        }
    } else {
        const rtf::Alignment a = key == u"Center"      ? rtf::Alignment::Center
                               : key == u"Align Right" ? rtf::Alignment::Right
                                                       : rtf::Alignment::Left;
        for (qsizetype i = p0; i <= p1; ++i)
            want.paragraphs[i].alignment = a;
    }
    QVERIFY(want != flatten(before));

    QVERIFY(select(editor, from, to));
    main->toolbar()->Buttons(key)->click();
    const QString inEditor = difference(flatten(ToModel(*editor->document())), want);
    QVERIFY2(inEditor.isEmpty(), qPrintable(inEditor));

    trigger("mnuFileSave");
    const rtf::ReadResult saved = rtf::read(testfiles::readBytes(path));
    const QString inFile = difference(flatten(saved.document), want);
    QVERIFY2(inFile.isEmpty(), qPrintable(inFile));
    RichTextBox *reopened = open(path);
    QVERIFY(reopened);
    const QString inReopened = difference(flatten(ToModel(*reopened->document())), want);
    QVERIFY2(inReopened.isEmpty(), qPrintable(inReopened));
    // Numbered items keep their start number, which the editor does not show.
    QCOMPARE(saved.document.lists.at(1).levels.at(0).start, 5);
    QCOMPARE(saved.document.listLabels().mid(6, 2), QStringList({"5.", "6."}));
}

void tst_rich_text_commands::copyAndPasteBetweenDocuments_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    const auto row = [](const char *name, const char *from, const char *to) {
        QTest::newRow(name) << QString::fromUtf8(from) << QString::fromUtf8(to);
    };
    row("the whole document", "Titolo", "Fine.");
    row("a bulleted list", "primo", "secondo punto");
    row("a numbered list starting at 5", "quinto", "sesto");
    row("super- and subscript, strikethrough", "Acqua", "qui.");
    row("highlight, a font, indents and tab stops", "evidenziato", "destra");
    row("a link and hidden text", "Vedi", "testo.");
    row("from the middle of a list to the middle of a paragraph", "punto", "evidenziato");
    row("part of a link", "legam", "ento");
}

// Copy in one document and Paste in another carry every format of the
// copied text; the file saved after the paste holds them too.
void tst_rich_text_commands::copyAndPasteBetweenDocuments()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    RichTextBox *source = open(QStringLiteral("formatted.rtf"));
    QVERIFY(source);
    QVERIFY(select(source, from, to));
    const QTextCursor selection = source->textCursor();
    QCOMPARE(missingFromFixture(flatten(ToModel(*source->document()))), QString());
    const Flat copied = flatten(ToModel(*source->document(), selection.selectionStart(), selection.selectionEnd()));
    trigger("mnuEditCopy");

    RichTextBox *target = open(QStringLiteral("empty.rtf"));
    QVERIFY(target);
    QVERIFY(target != source);
    const QString path = main->ActiveDocument()->Caption();
    trigger("mnuEditPaste");
    QTRY_VERIFY(!target->Text().isEmpty());

    const QString pasted = difference(flatten(ToModel(*target->document())), copied);
    QVERIFY2(pasted.isEmpty(), qPrintable(pasted));
    trigger("mnuFileSave");
    const QString inFile = difference(flatten(rtf::read(testfiles::readBytes(path)).document), copied);
    QVERIFY2(inFile.isEmpty(), qPrintable(inFile));
    RichTextBox *reopened = open(path);
    QVERIFY(reopened);
    const QString inReopened = difference(flatten(ToModel(*reopened->document())), copied);
    QVERIFY2(inReopened.isEmpty(), qPrintable(inReopened));
}

// An item typed at the end of a list that starts at 5 is its next number in
// the saved file, although the editor, which cannot show a start, counts
// from 1.
void tst_rich_text_commands::newItemOfNumberedList()
{
    RichTextBox *editor = open(QStringLiteral("formatted.rtf"));
    QVERIFY(editor);
    const QString path = main->ActiveDocument()->Caption();
    QVERIFY(select(editor, QStringLiteral("sesto"), QStringLiteral("sesto")));
    QTextCursor c = editor->textCursor();
    c.clearSelection();
    editor->setTextCursor(c);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("settimo"));
    QCOMPARE(editor->Text().split(QStringLiteral("\r\n")).mid(6, 4),
             QStringList({"quinto", "sesto", "settimo", "Fine."}));
    trigger("mnuFileSave");
    const rtf::Document saved = rtf::read(testfiles::readBytes(path)).document;
    QCOMPARE(saved.listLabels().mid(6, 4), QStringList({"5.", "6.", "7.", ""}));
    const model::ParagraphFormat &item = saved.formatOf(saved.paragraphs.at(8));
    QCOMPARE(item.list, 1);
    QCOMPARE(item.leftIndent, 720);
    QCOMPARE(item.firstLineIndent, -360);
}

MIRVO_APP_TEST_MAIN(tst_rich_text_commands)
#include "tst_rich_text_commands.moc"
