// The adapter between QTextDocument and the RTF model, both ways, alone and
// through the RTF writer and reader.
#include "document/RichTextBox.h"
#include "docfile/DocumentFile.h"
#include "docfile/DocumentText.h"
#include "docfile/RtfAdapter.h"
#include "rtf/Rtf.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTextList>
#include <QPrinter>
#include <QRegularExpression>
#include <QToolTip>
#include <QHelpEvent>
#include "TestFiles.h"
#include "docfile/ModelInDocument.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

Q_DECLARE_METATYPE(rtf::CharFormat)

namespace {

rtf::CharFormat fmt(bool b, bool i, bool u, QString font = "Arial", double size = 14.25,
                    std::optional<quint32> color = std::nullopt)
{
    rtf::CharFormat f;
    f.bold = b;
    f.italic = i;
    f.underline = u ? model::Underline::Single : model::Underline::None;
    f.font = std::move(font);
    f.sizePt = size;
    f.color = color;
    return f;
}

// Run k of paragraph i: its text and its format.
struct RunOf {
    QStringView text;
    const rtf::CharFormat &format;
};

RunOf runAt(const rtf::Document &d, qsizetype i, qsizetype k)
{
    const rtf::Run &r = d.runsOf(d.paragraphs.at(i))[size_t(k)];
    return {d.textOf(r), d.formatOf(r)};
}

// A model that uses every formatting the model holds, with accents, a tab
// and a line break inside a paragraph.
rtf::Document richModel()
{
    rtf::Document d;
    d.addParagraph(rtf::Alignment::Left, {{u"Perch\u00e9 ", fmt(false, false, false)},
                                          {u"grassetto", fmt(true, false, false)},
                                          {u"\t", fmt(false, false, false)},
                                          {u"corsivo", fmt(false, true, false)}});
    d.addParagraph(rtf::Alignment::Center, {{u"sottolineato\u2028a capo", fmt(false, false, true)}});
    d.addParagraph(rtf::Alignment::Right, {{u"rosso", fmt(true, true, true, "Courier New", 10, 0xCC0000)}});
    d.addParagraph(rtf::Alignment::Justify, {{u"citt\u00e0 \u00e8 l\u00ec", fmt(false, false, false, "Times New Roman", 20)}});
    return d;
}

std::unique_ptr<QTextDocument> newDocument()
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(RichTextBox::initialFont());
    return doc;
}

} // namespace

class tst_RtfAdapter : public QObject {
    Q_OBJECT
private slots:
    void modelThroughDocument();
    void modelThroughRtfCodec();
    void defaultFontIsWrittenOut();
    void rangeIsClipped();
    void selectionEndingAtParagraphStart();
    void insertMidParagraphKeepsTail();
    void fragmentWithoutDefaultFont();
    void characterFormats_data();
    void characterFormats();
    void hiddenText();
    void openedFileKeepsItsFonts();
    void paragraphFormats();
    void specialCharacters_data();
    void specialCharacters();
    void imageIsLeftOut();
    void adapterFixtures_data();
    void adapterFixtures();
    void adapterFixtureModels_data() { adapterFixtures_data(); }
    void adapterFixtureModels();
    void modelInStepsAsAtOnce_data();
    void modelInStepsAsAtOnce();
    void hiddenPictureStaysHidden();
    void lists();
    void listLabelsInTheirItemsFont_data();
    void listLabelsInTheirItemsFont();
    void hyperlinks_data();
    void hyperlinks();
    void pageKeptAndPrinted();
};

void tst_RtfAdapter::modelThroughDocument()
{
    auto doc = newDocument();
    QTextCursor c(doc.get());
    InsertModel(c, richModel());
    QCOMPARE(doc->blockCount(), 4);
    QCOMPARE(doc->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(doc->findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(doc->findBlockByNumber(3).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    QCOMPARE(ToModel(*doc), richModel());
}

void tst_RtfAdapter::modelThroughRtfCodec()
{
    auto doc = newDocument();
    QTextCursor c(doc.get());
    InsertModel(c, richModel());
    const QByteArray rtf = rtf::write(ToModel(*doc));
    QVERIFY(rtf::looksLikeRtf(rtf));
    const rtf::ReadResult r = rtf::read(rtf);
    QVERIFY(r.problems.isEmpty());

    auto back = newDocument();
    QTextCursor c2(back.get());
    InsertModel(c2, r.document);
    QCOMPARE(back->toRawText(), doc->toRawText());
    const rtf::Document again = ToModel(*back);
    QCOMPARE(again.paragraphs.size(), 4);
    const rtf::Document rich = richModel();
    for (qsizetype i = 0; i < 4; ++i) {
        const rtf::Paragraph &want = rich.paragraphs.at(i);
        const rtf::Paragraph &got = again.paragraphs.at(i);
        QCOMPARE(int(got.alignment), int(want.alignment));
        QCOMPARE(got.runCount, want.runCount);
        for (qsizetype j = 0; j < want.runCount; ++j) {
            const RunOf g = runAt(again, i, j), w = runAt(rich, i, j);
            QCOMPARE(g.text, w.text);
            QCOMPARE(g.format.bold, w.format.bold);
            QCOMPARE(g.format.italic, w.format.italic);
            QCOMPARE(g.format.underline, w.format.underline);
            QCOMPARE(g.format.font, w.format.font);
            QCOMPARE(g.format.color, w.format.color);
            // RTF holds sizes in half points.
            QCOMPARE(qRound(g.format.sizePt * 2), qRound(w.format.sizePt * 2));
        }
    }
}

void tst_RtfAdapter::defaultFontIsWrittenOut()
{
    // Typed text has no font of its own; the model names the default.
    auto doc = newDocument();
    QTextCursor(doc.get()).insertText("testo");
    const rtf::Document m = ToModel(*doc);
    QCOMPARE(m.paragraphs.size(), 1);
    QCOMPARE(m.paragraphs[0].runCount, 1);
    QCOMPARE(runAt(m, 0, 0).format, fmt(false, false, false));
}

void tst_RtfAdapter::rangeIsClipped()
{
    auto doc = newDocument();
    QTextCursor c(doc.get());
    InsertModel(c, richModel());
    // "Perché grassetto": from inside the first run to inside the bold one.
    const rtf::Document m = ToModel(*doc, 3, 10);
    QCOMPARE(m.paragraphs.size(), 1);
    QCOMPARE(m.paragraphs[0].runCount, 2);
    QCOMPARE(runAt(m, 0, 0).text, u"ch\u00e9 ");
    QCOMPARE(runAt(m, 0, 1).text, u"gra");
    QVERIFY(runAt(m, 0, 1).format.bold);
    // An empty range gives one empty paragraph.
    const rtf::Document none = ToModel(*doc, 5, 5);
    QCOMPARE(none.plainText(), QString());
}

void tst_RtfAdapter::selectionEndingAtParagraphStart()
{
    auto doc = newDocument();
    QTextCursor(doc.get()).insertText("uno\ndue");
    const rtf::Document m = ToModel(*doc, 0, 4);   // "uno" and its break
    QCOMPARE(m.paragraphs.size(), 2);
    QCOMPARE(m.plainText(), QString("uno\r\n"));
    auto into = newDocument();
    QTextCursor c(into.get());
    c.insertText("xy");
    c.setPosition(1);
    InsertModel(c, m);
    QCOMPARE(into->toPlainText(), QString("xuno\ny"));
    QCOMPARE(c.position(), 5);
}

void tst_RtfAdapter::insertMidParagraphKeepsTail()
{
    auto into = newDocument();
    QTextCursor c(into.get());
    c.insertText("xxyy");
    c.setPosition(2);
    rtf::Document m;
    m.addParagraph(rtf::Alignment::Center, {{u"A", fmt(true, false, false)}});
    m.addParagraph(rtf::Alignment::Right, {{u"B", fmt(false, false, false)}});
    InsertModel(c, m);
    QCOMPARE(into->toPlainText(), QString("xxA\nByy"));
    // The break ends the centred paragraph; the tail keeps its own alignment.
    QCOMPARE(into->findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(into->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // Into an empty paragraph the last one's alignment comes along.
    auto empty = newDocument();
    QTextCursor e(empty.get());
    InsertModel(e, m);
    QCOMPARE(empty->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    // A plain paragraph's format replaces all that the paragraph it ends had,
    // though only what differs from a plain one is set; the tail keeps its own.
    model::ParagraphFormat indented;
    indented.leftIndent = 720;
    indented.spaceAfter = 240;
    indented.lineRule = model::LineRule::Multiple;
    indented.lineSpacing = 360;
    indented.tabs = {model::TabStop{1440, model::TabKind::Right, model::TabLeader::Dots}};
    indented.keepWithNext = true;
    indented.pageBreakBefore = true;
    rtf::Document target;
    target.addParagraph(rtf::Alignment::Center, indented);
    target.addText(u"coda", fmt(false, false, false));
    auto doc = newDocument();
    QTextCursor t(doc.get());
    InsertModel(t, target);
    t.setPosition(0);
    rtf::Document plain;
    plain.addParagraph(rtf::Alignment::Left, {{u"uno", fmt(false, false, false)}});
    plain.addParagraph(rtf::Alignment::Left, {{u"due", fmt(false, false, false)}});
    InsertModel(t, plain);
    const rtf::Document back = ToModel(*doc);
    QCOMPARE(back.paragraphs.size(), 2);
    QCOMPARE(back.paragraphs.at(0).alignment, rtf::Alignment::Left);
    QCOMPARE(back.formatOf(back.paragraphs.at(0)), model::ParagraphFormat());
    QCOMPARE(back.paragraphs.at(1).alignment, rtf::Alignment::Center);
    QCOMPARE(back.formatOf(back.paragraphs.at(1)), indented);
}

void tst_RtfAdapter::fragmentWithoutDefaultFont()
{
    auto doc = newDocument();
    QTextCursor c(doc.get());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText("parola", bold);
    c.select(QTextCursor::Document);
    const rtf::Document m = ToModel(c.selection());
    QCOMPARE(runAt(m, 0, 0).format.font, QString());
    QCOMPARE(runAt(m, 0, 0).format.sizePt, 0.0);
    QVERIFY(runAt(m, 0, 0).format.bold);
    const rtf::Document withFont = ToModel(c.selection(), RichTextBox::initialFont());
    QCOMPARE(runAt(withFont, 0, 0).format.font, QString("Arial"));
}

void tst_RtfAdapter::characterFormats_data()
{
    QTest::addColumn<rtf::CharFormat>("format");
    QTest::addColumn<int>("property"); // a QTextFormat property the editor shows it with
    QTest::addColumn<QVariant>("value");
    const auto row = [](const char *name, auto change, int property, QVariant value) {
        rtf::CharFormat f = fmt(false, false, false, "Times New Roman", 12);
        change(f);
        QTest::newRow(name) << f << property << value;
    };
    using model::Underline;
    row("strikethrough", [](rtf::CharFormat &f) { f.strike = true; }, QTextFormat::FontStrikeOut, true);
    row("superscript", [](rtf::CharFormat &f) { f.vertical = model::VerticalAlign::Super; },
        QTextFormat::TextVerticalAlignment, int(QTextCharFormat::AlignSuperScript));
    row("subscript", [](rtf::CharFormat &f) { f.vertical = model::VerticalAlign::Sub; },
        QTextFormat::TextVerticalAlignment, int(QTextCharFormat::AlignSubScript));
    row("small caps", [](rtf::CharFormat &f) { f.caps = model::Caps::Small; }, QTextFormat::FontCapitalization,
        int(QFont::SmallCaps));
    row("all caps", [](rtf::CharFormat &f) { f.caps = model::Caps::All; }, QTextFormat::FontCapitalization,
        int(QFont::AllUppercase));
    row("highlight", [](rtf::CharFormat &f) { f.background = 0xFFFF00; }, QTextFormat::BackgroundBrush,
        QVariant::fromValue(QBrush(QColor(0xFF, 0xFF, 0))));
    row("white on a highlight", [](rtf::CharFormat &f) { f.color = 0xFFFFFF; f.background = 0x000080; },
        QTextFormat::BackgroundBrush, QVariant::fromValue(QBrush(QColor(0, 0, 0x80))));
    row("dotted underline", [](rtf::CharFormat &f) { f.underline = Underline::Dotted; },
        QTextFormat::TextUnderlineStyle, int(QTextCharFormat::DotLine));
    row("dashed underline", [](rtf::CharFormat &f) { f.underline = Underline::Dash; },
        QTextFormat::TextUnderlineStyle, int(QTextCharFormat::DashUnderline));
    row("dash-dot underline", [](rtf::CharFormat &f) { f.underline = Underline::DashDot; },
        QTextFormat::TextUnderlineStyle, int(QTextCharFormat::DashDotLine));
    row("dash-dot-dot underline", [](rtf::CharFormat &f) { f.underline = Underline::DashDotDot; },
        QTextFormat::TextUnderlineStyle, int(QTextCharFormat::DashDotDotLine));
    row("wavy underline", [](rtf::CharFormat &f) { f.underline = Underline::Wave; },
        QTextFormat::TextUnderlineStyle, int(QTextCharFormat::WaveUnderline));
    // Shown as a single line, kept as what it is.
    row("double underline", [](rtf::CharFormat &f) { f.underline = Underline::Double; },
        QTextFormat::TextUnderlineStyle, int(QTextCharFormat::SingleUnderline));
    row("thick underline", [](rtf::CharFormat &f) { f.underline = Underline::Thick; },
        QTextFormat::TextUnderlineStyle, int(QTextCharFormat::SingleUnderline));
    row("words underlined", [](rtf::CharFormat &f) { f.underline = Underline::Words; },
        QTextFormat::TextUnderlineStyle, int(QTextCharFormat::SingleUnderline));
}

// Each character format is shown in the editor and comes back from it, and
// through the RTF writer and reader, unchanged.
void tst_RtfAdapter::characterFormats()
{
    QFETCH(rtf::CharFormat, format);
    QFETCH(int, property);
    QFETCH(QVariant, value);
    rtf::Document m;
    m.addParagraph(rtf::Alignment::Left, {{u"prima ", fmt(false, false, false, "Times New Roman", 12)},
                                          {u"H2O 1st", format}});
    auto doc = newDocument();
    QTextCursor c(doc.get());
    InsertModel(c, m);
    QTextCursor at(doc.get());
    at.setPosition(8);
    QCOMPARE(at.charFormat().property(property), value);
    QCOMPARE(ToModel(*doc), m);
    QCOMPARE(rtf::read(rtf::write(ToModel(*doc))).document, m);
}

// Hidden text is kept through the editor and a save, takes no room on the
// line, and is no part of the text the exercises see.
void tst_RtfAdapter::hiddenText()
{
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\fs24 visibile{\\v  nascosto} sempre\\par}";
    QTemporaryDir dir;
    const QString in = dir.filePath("in.rtf"), out = dir.filePath("out.rtf");
    QVERIFY(testfiles::writeBytes(in, rtf));
    auto doc = newDocument();
    docfile::LoadFile(*doc, in);
    QCOMPARE(docfile::DocumentText(*doc), QStringLiteral("visibile sempre"));
    QVERIFY(doc->toRawText().contains(QChar::ObjectReplacementCharacter));

    // No room on the line: the text after it starts where the text before ends.
    doc->setTextWidth(1000);
    const QTextBlock block = doc->firstBlock();
    const QTextLine line = block.layout()->lineAt(0);
    const int object = int(doc->toRawText().indexOf(QChar::ObjectReplacementCharacter));
    QCOMPARE(line.cursorToX(object + 1), line.cursorToX(object));

    docfile::SaveFile(*doc, out);
    const rtf::Document saved = rtf::read(testfiles::readBytes(out)).document;
    QCOMPARE(saved.plainText(), QStringLiteral("visibile sempre"));
    QStringList hidden;
    for (const rtf::Run &r : saved.runs)
        if (saved.formatOf(r).hidden)
            hidden << saved.textOf(r).toString();
    QCOMPARE(hidden, QStringList{QStringLiteral(" nascosto")});

    // Copied with the text around it, as the clipboard does.
    QTextCursor c(doc.get());
    c.setPosition(3);
    c.setPosition(object + 3, QTextCursor::KeepAnchor);
    const rtf::Document copied = ToModel(*doc, c.selectionStart(), c.selectionEnd());
    QCOMPARE(copied.plainText(), QStringLiteral("ibile s"));
    QCOMPARE(copied.runs.size(), 3);
}

// An opened file's text keeps its own fonts, its default font by name, and
// RTF's 12 pt where it gives no size; a new document starts in Arial 14.25.
void tst_RtfAdapter::openedFileKeepsItsFonts()
{
    const QByteArray rtf = "{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
                           "predefinito {\\f0\\fs30 arial}\\par}";
    QTemporaryDir dir;
    QVERIFY(testfiles::writeBytes(dir.filePath("a.rtf"), rtf));
    auto doc = newDocument();
    docfile::LoadFile(*doc, dir.filePath("a.rtf"));
    // Most of the text is in the default font: it becomes the document's.
    QCOMPARE(doc->defaultFont().family(), QStringLiteral("Times New Roman"));
    QCOMPARE(doc->defaultFont().pointSizeF(), 12.0);
    QTextCursor c(doc.get());
    c.setPosition(15);
    QCOMPARE(c.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    QCOMPARE(c.charFormat().fontPointSize(), 15.0);
    const rtf::Document m = ToModel(*doc);
    QCOMPARE(runAt(m, 0, 0).format.font, QStringLiteral("Times New Roman"));
    QCOMPARE(runAt(m, 0, 0).format.sizePt, 12.0);
    // Text assigned afterwards is in the initial font again.
    docfile::SetText(*doc, QStringLiteral("nuovo"));
    QCOMPARE(doc->defaultFont().family(), QStringLiteral("Arial"));
    QCOMPARE(doc->defaultFont().pointSizeF(), 14.25);
}

// Characters that QTextDocument gives a meaning of its own, typed or read
// as text: the model holds what a read of the document's text gives.
void tst_RtfAdapter::specialCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("expected");
    QTest::newRow("U+FFFC as text") << QString::fromUtf16(u"a\uFFFCb") << 0 << 3 << QString::fromUtf16(u"a\uFFFCb");
    QTest::newRow("U+FFFC alone") << QString::fromUtf16(u"\uFFFC") << 0 << 1 << QString::fromUtf16(u"\uFFFC");
    QTest::newRow("range ending inside a surrogate pair")
        << QString::fromUtf16(u"x\U0001F600y") << 0 << 2 << QString::fromUtf16(u"x\uFFFD");
    QTest::newRow("range starting inside a surrogate pair")
        << QString::fromUtf16(u"x\U0001F600y") << 2 << 4 << QString::fromUtf16(u"\uFFFDy");
    QTest::newRow("whole surrogate pair") << QString::fromUtf16(u"x\U0001F600y") << 0 << 4
                                          << QString::fromUtf16(u"x\U0001F600y");
}

void tst_RtfAdapter::specialCharacters()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, expected);
    auto doc = newDocument();
    QTextCursor(doc.get()).insertText(text);
    const rtf::Document m = ToModel(*doc, start, end);
    QCOMPARE(m.plainText(), expected);
    // And so through the writer and the reader, without a problem.
    const rtf::ReadResult back = rtf::read(rtf::write(m));
    QCOMPARE(back.document.plainText(), expected);
    QVERIFY(back.problems.isEmpty());
}

// An embedded image is an object the model does not hold: its U+FFFC is no text.
void tst_RtfAdapter::imageIsLeftOut()
{
    auto doc = newDocument();
    QTextCursor c(doc.get());
    c.insertText(QStringLiteral("prima "));
    QTextImageFormat image;
    image.setName(QStringLiteral("figura.png"));
    c.insertImage(image);
    c.insertText(QStringLiteral(" dopo"));
    QCOMPARE(ToModel(*doc).plainText(), QStringLiteral("prima  dopo"));
}

// A paragraph's indents, spacing, line spacing, tabs, page break and keep
// are shown (in pixels at 96 to the inch) and come back unchanged.
void tst_RtfAdapter::paragraphFormats()
{
    model::ParagraphFormat p;
    p.leftIndent = 1440;
    p.rightIndent = 720;
    p.firstLineIndent = -360;
    p.spaceBefore = 120;
    p.spaceAfter = 240;
    p.lineRule = model::LineRule::Multiple;
    p.lineSpacing = 360;
    p.tabs = {{1440, model::TabKind::Right, model::TabLeader::Dots}, {2880, model::TabKind::Center, {}}};
    p.pageBreakBefore = p.keepWithNext = true;
    model::ParagraphFormat exact;
    exact.lineRule = model::LineRule::Exactly;
    exact.lineSpacing = 300;
    rtf::Document m;
    m.addParagraph(rtf::Alignment::Justify, p);
    m.addText(u"rientrato\tcon tab", fmt(false, false, false));
    m.addParagraph(rtf::Alignment::Left, exact);
    m.addText(u"esatto", fmt(false, false, false));
    m.addParagraph();
    m.addText(u"normale", fmt(false, false, false));

    auto doc = newDocument();
    QTextCursor c(doc.get());
    InsertModel(c, m);
    const QTextBlockFormat f = doc->firstBlock().blockFormat();
    QCOMPARE(f.leftMargin(), 96.0);
    QCOMPARE(f.textIndent(), -24.0);
    QCOMPARE(f.topMargin(), 8.0);
    QCOMPARE(f.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    QCOMPARE(f.lineHeight(), 150.0);
    QCOMPARE(f.tabPositions().value(0).type, QTextOption::RightTab);
    QCOMPARE(f.tabPositions().value(0).position, 96.0);
    QCOMPARE(f.pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
    QCOMPARE(doc->findBlockByNumber(1).blockFormat().lineHeightType(), int(QTextBlockFormat::FixedHeight));
    QCOMPARE(ToModel(*doc), m);
    QCOMPARE(rtf::read(rtf::write(ToModel(*doc))).document, rtf::normalized(m)); // sizes on half points

    // Typing a new paragraph after it carries its format, as word processors do.
    QTextCursor end(doc->firstBlock());
    end.movePosition(QTextCursor::EndOfBlock);
    end.insertBlock();
    QCOMPARE(ToModel(*doc).formatOf(ToModel(*doc).paragraphs.at(1)).leftIndent, 1440);
}

// Lists are real lists in the editor, their labels no part of the text, and
// come back from it and from the RTF they are saved as, labels written too.
void tst_RtfAdapter::lists()
{
    model::List numbered{QList<model::ListLevel>(model::kListLevels)};
    numbered.levels[0].style = model::ListStyle::Decimal;
    numbered.levels[0].start = 3;
    numbered.levels[0].suffix = QStringLiteral(")");
    numbered.levels[1].bullet = QStringLiteral("\u25AA");
    rtf::Document m;
    m.lists = {numbered};
    model::ParagraphFormat item, nested;
    item.list = nested.list = 0;
    item.leftIndent = 720;
    item.firstLineIndent = -360;
    nested.listLevel = 1;
    const rtf::CharFormat plain = fmt(false, false, false, "Arial", 12);
    m.addParagraph(rtf::Alignment::Left, item);
    m.addText(u"primo", plain);
    m.addParagraph(rtf::Alignment::Left, nested);
    m.addText(u"dentro", plain);
    m.addParagraph(rtf::Alignment::Left, item);
    m.addText(u"secondo", plain);
    m.addParagraph();
    m.addText(u"fuori", plain);
    QCOMPARE(m.listLabels(), QStringList({"3)", "\u25AA", "4)", ""}));

    auto doc = newDocument();
    QTextCursor c(doc.get());
    InsertModel(c, m);
    const QTextList *first = doc->firstBlock().textList();
    QVERIFY(first);
    QCOMPARE(first->format().style(), QTextListFormat::ListDecimal);
    QCOMPARE(first->count(), 2);
    QCOMPARE(doc->findBlockByNumber(1).textList()->format().style(), QTextListFormat::ListSquare);
    QVERIFY(!doc->findBlockByNumber(3).textList());
    QCOMPARE(docfile::DocumentText(*doc), QStringLiteral("primo\r\ndentro\r\nsecondo\r\nfuori"));
    QCOMPARE(ToModel(*doc), m);

    const QByteArray rtf = rtf::write(ToModel(*doc));
    QVERIFY(rtf.contains("{\\*\\listtable"));
    QVERIFY(rtf.contains("\\ls1\\ilvl0"));
    QVERIFY(rtf.contains("{\\listtext\\pard\\plain 4)\\tab}"));
    QCOMPARE(rtf::read(rtf).document, m);
}

void tst_RtfAdapter::listLabelsInTheirItemsFont_data()
{
    QTest::addColumn<QByteArray>("rtf");
    const QByteArray lists = "{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}"
                             "\\fi-360\\li720}\\listid1}{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
                             "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid2}}"
                             "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}";
    const QByteArray head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Courier New;}}" + lists;
    const QByteArray items = "\\pard\\ls1\\li720\\fi-360\\fs20 uno\\par dos\\par tres\\par";
    const QByteArray body = "\\pard\\plain\\fs24 Il corpo del testo, in dodici punti, pi\\'f9 lungo della lista.\\par";
    QTest::newRow("a list at the start, smaller than the body") << head + items + body + body + "}";
    QTest::newRow("a list after a larger heading")
        << head + "\\pard\\plain\\fs48\\b Titolo\\par" + items + body + body + "}";
    QTest::newRow("items of their own font after a body paragraph")
        << head + body + "\\pard\\ls2\\li720\\fi-360\\f1\\fs28 uno\\par\\fs16 due\\par}";
}

// Qt draws a list item's label in its paragraph's format for characters:
// that is the item's own text's, the first label's as the others'.
void tst_RtfAdapter::listLabelsInTheirItemsFont()
{
    QFETCH(QByteArray, rtf);
    const rtf::ReadResult read = rtf::read(rtf);
    QVERIFY(read.problems.isEmpty());
    auto doc = newDocument();
    QTextCursor c(doc.get());
    InsertModel(c, read.document);
    int items = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (!b.textList())
            continue;
        ++items;
        const QFont label = b.charFormat().font().resolve(doc->defaultFont());
        const QFont text = b.begin().fragment().charFormat().font().resolve(doc->defaultFont());
        QCOMPARE(label.pointSizeF(), text.pointSizeF());
        QCOMPARE(label.family(), text.family());
        QCOMPARE(label.bold(), text.bold());
    }
    QVERIFY(items >= 2);
}

void tst_RtfAdapter::hyperlinks_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("opened"); // by Ctrl+click
    QTest::newRow("https") << "https://example.org/pagina" << true;
    QTest::newRow("http") << "http://example.org" << true;
    QTest::newRow("mail") << "mailto:maestra@example.org" << true;
    QTest::newRow("a file") << "file:///usr/bin/xterm" << false;
    QTest::newRow("a program by path") << "/usr/bin/xterm" << false;
    QTest::newRow("a script") << "javascript:alert(1)" << false;
    QTest::newRow("a Windows share") << "\\\\server\\share\\run.exe" << false;
    QTest::newRow("a place in the document") << "#capitolo" << false;
}

// A link is a link in the editor, its address its tooltip; Ctrl+click opens
// web and mail addresses only; it comes back unchanged.
void tst_RtfAdapter::hyperlinks()
{
    QFETCH(QString, target);
    QFETCH(bool, opened);
    rtf::CharFormat link = fmt(false, false, true, "Arial", 12, 0x0000FF);
    link.link = target;
    rtf::Document m;
    m.addParagraph(rtf::Alignment::Left, {{u"vai al ", fmt(false, false, false, "Arial", 12)}, {u"collegamento", link}});

    RichTextBox box;
    box.resize(400, 200);
    box.show();
    QTextCursor c(box.document());
    InsertModel(c, m);
    QCOMPARE(ToModel(*box.document()), m);
    QCOMPARE(rtf::read(rtf::write(ToModel(*box.document()))).document, m);

    QTextCursor at(box.document());
    at.setPosition(10);
    const QPoint p = box.cursorRect(at).center();
    QCOMPARE(box.anchorAt(p), target);
    QList<QUrl> opens;
    box.setLinkOpener([&opens](const QUrl &url) {
        opens << url;
        return true;
    });
    QTest::mouseClick(box.viewport(), Qt::LeftButton, Qt::ControlModifier, p);
    QTest::mouseClick(box.viewport(), Qt::LeftButton, Qt::NoModifier, p); // a plain click only moves the caret
    QCOMPARE(opens.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(opens.first().toString(), target);

    QHelpEvent help(QEvent::ToolTip, p, box.viewport()->mapToGlobal(p));
    QCoreApplication::sendEvent(box.viewport(), &help);
    QCOMPARE(QToolTip::text(), target);
}

// The file's paper and margins are kept through a save and used by the
// print; assigned text drops them with the rest of the formatting.
void tst_RtfAdapter::pageKeptAndPrinted()
{
    // A5 landscape, margins of 3 cm.
    const QByteArray rtf = "{\\rtf1\\paperw11906\\paperh8391\\margl1701\\margr1701\\margt1701\\margb1701\\landscape"
                           " Pagina\\par}";
    QTemporaryDir dir;
    QVERIFY(testfiles::writeBytes(dir.filePath("a.rtf"), rtf));
    auto doc = newDocument();
    docfile::LoadFile(*doc, dir.filePath("a.rtf"));
    docfile::SaveFile(*doc, dir.filePath("b.rtf"));
    const std::optional<model::Page> saved = rtf::read(testfiles::readBytes(dir.filePath("b.rtf"))).document.page;
    QVERIFY(saved);
    QCOMPARE(saved->width, 11906);
    QCOMPARE(saved->marginTop, 1701);
    QVERIFY(saved->landscape);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("a.pdf"));
    docfile::Print(*doc, &printer);
    const QByteArray pdf = testfiles::readBytes(dir.filePath("a.pdf"));
    const QRegularExpressionMatch box = QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"))
                                            .match(QString::fromLatin1(pdf));
    QVERIFY2(box.hasMatch(), "no page size in the PDF");
    QCOMPARE(qRound(box.captured(1).toDouble()), 595); // 210 mm wide: landscape A5
    QCOMPARE(qRound(box.captured(2).toDouble()), 420);

    docfile::SetText(*doc, QStringLiteral("solo testo"));
    QVERIFY(!ToModel(*doc).page);
}

void tst_RtfAdapter::adapterFixtures_data()
{
    QTest::addColumn<QString>("path");
    const QDir dir(QStringLiteral(MIRVO_TEST_DATA "/adapter"));
    const QStringList files = dir.entryList({QStringLiteral("*.rtf")}, QDir::Files);
    QVERIFY(!files.isEmpty());
    for (const QString &name : files)
        QTest::newRow(qPrintable(name)) << dir.filePath(name);
}

// Each fixture opens with the text the reader gives, keeps it through a
// save, and every range of it goes through the writer and the reader
// without a problem.
void tst_RtfAdapter::adapterFixtures()
{
    QFETCH(QString, path);
    const rtf::Document read = rtf::read(testfiles::readBytes(path)).document;
    auto doc = newDocument();
    docfile::LoadFile(*doc, path);
    // The editor shows no paragraph of a cell merged into the one above and
    // keeps one before a table that begins the document: a table's text is
    // its own, and the same after a save.
    if (read.tables.isEmpty())
        QCOMPARE(docfile::DocumentText(*doc), read.plainText());
    const QByteArray saved = docfile::ToRtf(*doc);
    QCOMPARE(rtf::read(saved).document.plainText(), read.plainText());
    auto again = newDocument();
    docfile::SetModel(*again, rtf::read(saved).document);
    QCOMPARE(docfile::DocumentText(*again), docfile::DocumentText(*doc));
    const int last = doc->characterCount() - 1;
    for (int start = 0; start <= last; ++start) {
        for (int end = start; end <= last; ++end) {
            const rtf::Document range = ToModel(*doc, start, end);
            QVERIFY(QStringView(range.text).isValidUtf16());
            const rtf::ReadResult back = rtf::read(rtf::write(range));
            QVERIFY(back.problems.isEmpty());
            QCOMPARE(back.document.plainText(), range.plainText());
        }
    }
}

// Each fixture's model, inserted into an empty document, comes back whole:
// its tables with every cell's properties and paragraphs, also where a
// merged cell covers them.
void tst_RtfAdapter::adapterFixtureModels()
{
    QFETCH(QString, path);
    const rtf::Document read = rtf::read(testfiles::readBytes(path)).document;
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 12));
    QTextCursor cursor(&doc);
    InsertModel(cursor, read);
    QCOMPARE(ToModel(doc), ModelAsInserted(read, doc.defaultFont()));
}

void tst_RtfAdapter::modelInStepsAsAtOnce_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::newRow("paragraphs") << QByteArray("{\\rtf1\\ansi uno\\par {\\b due}\\par\\qc tre\\par quattro}");
    QTest::newRow("a list across steps")
        << QByteArray("{\\rtf1\\ansi{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
                      "{\\levelnumbers\\'01;}}}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}"
                      "prima\\par\\ls1 uno\\par due\\par tre\\par\\pard dopo}");
    QTest::newRow("a table between paragraphs")
        << QByteArray("{\\rtf1\\ansi prima\\par\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row"
                      "\\trowd\\cellx1000\\cellx2000\\intbl c\\cell d\\cell\\row\\pard dopo\\par fine}");
    QStringList dirs{QStringLiteral(MIRVO_TEST_DATA "/adapter"), QStringLiteral(MIRVO_TEST_DATA "/../../rtf/data")};
    for (const QString &folder : dirs) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList({QStringLiteral("*.rtf")}, QDir::Files))
            QTest::newRow(qPrintable(name)) << testfiles::readBytes(dir.filePath(name));
    }
}

// A model inserted in steps, a paragraph a step, in the middle of a
// paragraph, gives the document that inserting it at once gives.
void tst_RtfAdapter::modelInStepsAsAtOnce()
{
    QFETCH(QByteArray, rtf);
    const rtf::Document model = rtf::read(rtf).document;
    const auto inserted = [&](bool inSteps) {
        auto doc = std::make_unique<QTextDocument>();
        doc->setDefaultFont(QFont(QStringLiteral("Arial"), 12));
        QTextCursor cursor(doc.get());
        cursor.insertText(QStringLiteral("prima dopo"));
        cursor.setPosition(6);
        if (inSteps) {
            docfile::Steps steps = InsertModelInSteps(cursor, model, 1);
            while (steps.next()) {
            }
        } else {
            InsertModel(cursor, model);
        }
        return doc;
    };
    const auto atOnce = inserted(false);
    const auto inSteps = inserted(true);
    if (QByteArray(QTest::currentDataTag()) == "a list across steps") {
        int items = 0;
        for (QTextBlock b = atOnce->begin(); b.isValid(); b = b.next())
            items += b.textList() != nullptr;
        QCOMPARE(items, 3);
    }
    QCOMPARE(docfile::DocumentText(*inSteps), docfile::DocumentText(*atOnce));
    QCOMPARE(ToModel(*inSteps), ToModel(*atOnce));
}

// A picture in hidden text is shown, the editor cannot hide it, and is
// written back hidden.
void tst_RtfAdapter::hiddenPictureStaysHidden()
{
    QTemporaryDir dir;
    QVERIFY(testfiles::writeBytes(dir.filePath("a.rtf"), "{\\rtf1\\ansi a{\\v\\pict}b\\par}"));
    const auto hiddenPictures = [](const rtf::Document &d) {
        int n = 0;
        for (const rtf::Run &r : d.runs)
            n += d.formatOf(r).picture >= 0 && d.formatOf(r).hidden;
        return n;
    };
    const rtf::Document read = rtf::read(testfiles::readBytes(dir.filePath("a.rtf"))).document;
    QCOMPARE(hiddenPictures(read), 1);
    auto doc = newDocument();
    docfile::LoadFile(*doc, dir.filePath("a.rtf"));
    QCOMPARE(hiddenPictures(ToModel(*doc)), 1);
    QCOMPARE(hiddenPictures(rtf::read(docfile::ToRtf(*doc)).document), 1);
}

QTEST_MAIN(tst_RtfAdapter)
#include "tst_rtfadapter.moc"
