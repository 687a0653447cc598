// The readers of .docx and .odt/.fodt on small documents made here: what
// each construct gives in the model, and what is reported.
#include "docfile/DocumentFile.h"
#include "formats/Formats.h"
#include "Packages.h"
#include "TestFiles.h"

#include <QImage>
#include <QTemporaryDir>

#include <QtTest>

using namespace formats;

namespace {

// The model as one line per paragraph: a list item's label and \\t, the
// alignment when not left, then
// its paragraph format when not the default as {indents left, right, first
// line, space before, after, line spacing, tabs, breaks}, then each run as
// [attributes]text (a first run without any: text), attributes b i u (uN
// for underline style N) s sup sub caps smallcaps hidden, font, size,
// #colour, bg#background, link, page and pages for those fields; a picture
// as {picture...}, a note's reference as {F or E: its story}, a note's own
// number as {#}.
QString render(const model::Document &d)
{
    QStringList lines;
    const QStringList labels = d.listLabels();
    for (const model::Paragraph &p : d.paragraphs) {
        QString line;
        // A list item's label, then a tab, as a word processor shows it.
        if (const QString &label = labels.at(lines.size()); !label.isEmpty())
            line += label + QStringLiteral("\\t");
        if (p.alignment != model::Alignment::Left)
            line += QStringLiteral("<%1>").arg("LRCJ"[int(p.alignment)]);
        model::ParagraphFormat pf = d.formatOf(p);
        pf.list = -1;
        pf.listLevel = 0;
        if (pf != model::ParagraphFormat{}) {
            QStringList parts;
            parts << QStringLiteral("%1 %2 %3 %4 %5").arg(pf.leftIndent).arg(pf.rightIndent).arg(pf.firstLineIndent).arg(pf.spaceBefore).arg(pf.spaceAfter);
            if (pf.lineRule != model::LineRule::Auto)
                parts << QStringLiteral("line %1:%2").arg(int(pf.lineRule)).arg(pf.lineSpacing);
            for (const model::TabStop &t : pf.tabs)
                parts << QStringLiteral("tab %1:%2:%3").arg(t.position).arg(int(t.kind)).arg(int(t.leader));
            if (pf.pageBreakBefore)
                parts << QStringLiteral("page");
            if (pf.keepWithNext)
                parts << QStringLiteral("keep next");
            if (pf.keepTogether)
                parts << QStringLiteral("keep together");
            line += u'{' + parts.join(u',') + u'}';
        }
        for (const model::Run &r : d.runsOf(p)) {
            const model::CharFormat &f = d.formatOf(r);
            QStringList attrs;
            if (f.bold)
                attrs << QStringLiteral("b");
            if (f.italic)
                attrs << QStringLiteral("i");
            if (f.underline == model::Underline::Single)
                attrs << QStringLiteral("u");
            else if (f.underline != model::Underline::None)
                attrs << QStringLiteral("u%1").arg(int(f.underline));
            if (f.strike)
                attrs << QStringLiteral("s");
            if (f.vertical != model::VerticalAlign::Normal)
                attrs << (f.vertical == model::VerticalAlign::Super ? QStringLiteral("sup") : QStringLiteral("sub"));
            if (f.caps != model::Caps::None)
                attrs << (f.caps == model::Caps::All ? QStringLiteral("caps") : QStringLiteral("smallcaps"));
            if (f.hidden)
                attrs << QStringLiteral("hidden");
            if (!f.font.isEmpty())
                attrs << f.font;
            if (f.sizePt)
                attrs << QString::number(f.sizePt);
            if (f.color)
                attrs << QStringLiteral("#%1").arg(*f.color, 6, 16, QChar(u'0'));
            if (f.background)
                attrs << QStringLiteral("bg#%1").arg(*f.background, 6, 16, QChar(u'0'));
            if (!f.link.isEmpty())
                attrs << QStringLiteral("link ") + f.link;
            if (f.field == model::Field::Page)
                attrs << QStringLiteral("page");
            else if (f.field == model::Field::NumPages)
                attrs << QStringLiteral("pages");
            else if (f.field == model::Field::SectionPages)
                attrs << QStringLiteral("sectionpages");
            if (f.note >= 0) {
                // A note: its kind (F, E), whether its mark is its number, its story.
                const model::Note &n = d.notes.at(size_t(f.note));
                line += QStringLiteral("{%1%2%3: %4}").arg(n.kind == model::NoteKind::Footnote ? QStringLiteral("F") : QStringLiteral("E"))
                            .arg(n.numbered ? QString() : QStringLiteral(" own mark"))
                            .arg(attrs.isEmpty() ? QString() : u' ' + attrs.join(u','), render(n.story));
                continue;
            }
            if (f.field == model::Field::NoteNumber) {
                line += QStringLiteral("{#%1}").arg(attrs.join(u','));
                continue;
            }
            if (f.picture >= 0) {
                const model::Picture &pic = d.pictures.at(f.picture);
                line += QStringLiteral("{picture %1 %2x%3, %4 bytes}").arg(int(pic.kind)).arg(pic.goalWidth).arg(pic.goalHeight).arg(pic.data.size());
                continue;
            }
            QString text = d.textOf(r).toString();
            text.replace(u'\t', QStringLiteral("\\t")).replace(QChar(0x2028), QStringLiteral("\\n"));
            const bool first = &r == &d.runsOf(p).front();
            line += (attrs.isEmpty() && first ? QString() : u'[' + attrs.join(u',') + u']') + text;
        }
        lines << line;
    }
    return lines.join(u'|');
}

QByteArray para(const QByteArray &runs, const QByteArray &ppr = {})
{
    return "<w:p>" + (ppr.isEmpty() ? QByteArray() : "<w:pPr>" + ppr + "</w:pPr>") + runs + "</w:p>";
}

QByteArray run(const QByteArray &text, const QByteArray &rpr = {})
{
    return "<w:r>" + (rpr.isEmpty() ? QByteArray() : "<w:rPr>" + rpr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// Bytes that begin as each kind of picture does.
const QByteArray Png = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(24, 'p');
const QByteArray Jpeg = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(20, 'j');
const QByteArray Gif = QByteArray("GIF89a") + QByteArray(10, 'g');

// The picture is relationship "p"; "l" links to a file outside the package.
QByteArray docxWithPicture(const QByteArray &picture, const QByteArray &drawing)
{
    packages::Entries e = packages::docxEntries(para(run("a") + "<w:r>" + drawing + "</w:r>" + run("b")));
    e[2].second.replace("</Relationships>", "<Relationship Id=\"p\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                                            "Target=\"media/image1\"/><Relationship Id=\"l\" "
                                            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                                            "Target=\"file:///C:/Immagini/foto.png\" TargetMode=\"External\"/></Relationships>");
    e.append({QStringLiteral("word/media/image1"), picture});
    return packages::zip(e);
}

} // namespace

class tst_formats_reader : public QObject {
    Q_OBJECT
private slots:
    void detectsByContent_data();
    void detectsByContent();
    void docx_data();
    void docx();
    void docxStories();
    void docxNoteNumbering_data();
    void docxNoteNumbering();
    void odt_data();
    void odt();
    void levelWithoutLabelMakesNoItem();
    void odtStories();
    void odtNoteNumbering_data();
    void odtNoteNumbering();
    void odtFirstPageStyle_data();
    void odtFirstPageStyle();
    void tables_data();
    void tables();
    void odtTables();
    void tableStyleParts_data();
    void tableStyleParts();
    void pictures_data();
    void pictures();
    void svgDrawnAtItsShownSize();
    void page_data();
    void page();
    void openingTellsWhatIsNotKept();
    void reportsWhatIsNotKept_data();
    void reportsWhatIsNotKept();
};

void tst_formats_reader::detectsByContent_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("kind");
    const QByteArray body = para(run("x"));
    QTest::newRow("docx") << packages::docx(body) << int(Kind::WordprocessingML);
    QTest::newRow("odt") << packages::odt("<text:p>x</text:p>") << int(Kind::OpenDocumentText);
    QTest::newRow("fodt") << packages::fodt("<text:p>x</text:p>") << int(Kind::FlatOpenDocumentText);
    QTest::newRow("fodt after a byte-order mark") << "\xEF\xBB\xBF" + packages::fodt("<text:p>x</text:p>") << int(Kind::FlatOpenDocumentText);
    QByteArray macro = packages::docx(body);
    packages::Entries dotm = packages::docxEntries(body);
    dotm[0].second.replace("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
                           "application/vnd.ms-word.template.macroEnabledTemplate.main+xml");
    QTest::newRow("dotm") << packages::zip(dotm) << int(Kind::WordprocessingML);
    packages::Entries ott = packages::odtEntries("<text:p>x</text:p>");
    ott[0].second = "application/vnd.oasis.opendocument.text-template";
    QTest::newRow("ott") << packages::zip(ott) << int(Kind::OpenDocumentText);
    packages::Entries ods = packages::odtEntries("<text:p>x</text:p>");
    ods[0].second = "application/vnd.oasis.opendocument.spreadsheet";
    QTest::newRow("ods: another kind of OpenDocument") << packages::zip(ods) << int(Kind::Unknown);
    packages::Entries xlsx = packages::docxEntries(body);
    xlsx[0].second.replace("wordprocessingml.document.main", "spreadsheetml.sheet.main");
    QTest::newRow("xlsx: another kind of package") << packages::zip(xlsx) << int(Kind::Unknown);
    QTest::newRow("a ZIP archive of other files") << packages::zip({{QStringLiteral("a.txt"), "hello"}}) << int(Kind::Unknown);
    QTest::newRow("the old binary Word format") << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(512, '\0') << int(Kind::Unknown);
    QTest::newRow("a ZIP header and nothing else") << QByteArray("PK\x03\x04garbage") << int(Kind::Unknown);
    QTest::newRow("other XML") << QByteArray("<?xml version=\"1.0\"?><html><body>x</body></html>") << int(Kind::Unknown);
    QTest::newRow("plain text") << QByteArray("Perché no?\r\n") << int(Kind::Unknown);
    QTest::newRow("RTF") << QByteArray("{\\rtf1 x}") << int(Kind::Unknown);
}

void tst_formats_reader::detectsByContent()
{
    QFETCH(QByteArray, data);
    QFETCH(int, kind);
    QCOMPARE(int(detect(data)), kind);
    const ReadResult r = read(data);
    QCOMPARE(r.error.has_value(), kind == int(Kind::Unknown));
    if (!r.error)
        QCOMPARE(r.document.plainText(), QStringLiteral("x"));
}

void tst_formats_reader::docx_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("styles");
    QTest::addColumn<QByteArray>("numbering");
    QTest::addColumn<QString>("expected");

    QTest::newRow("paragraphs, runs and direct formatting")
        << para(run("Uno ") + run("due", "<w:b/>") + run(" tre", "<w:i/><w:u w:val=\"single\"/>")) + para({}) + para(run("fine", "<w:b w:val=\"0\"/>"))
        << QByteArray() << QByteArray() << "Uno [b]due[i,u] tre||fine";
    QTest::newRow("fonts, sizes and colours")
        << para(run("a", "<w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\"/><w:sz w:val=\"36\"/><w:color w:val=\"C00000\"/>")
                + run("b", "<w:color w:val=\"auto\"/>") + run("c", "<w:u w:val=\"none\"/>"))
        << QByteArray() << QByteArray() << "[Courier New,18,#c00000]a[]bc";
    QTest::newRow("strike, super and subscript, caps, hidden, highlight and shading, underline styles")
        << para(run("s", "<w:strike/>") + run("d", "<w:dstrike/>") + run("2", "<w:vertAlign w:val=\"superscript\"/>")
                + run("x", "<w:vertAlign w:val=\"subscript\"/>") + run("c", "<w:caps/>") + run("k", "<w:smallCaps/>")
                + run("h", "<w:vanish/>") + run("y", "<w:highlight w:val=\"yellow\"/>") + run("g", "<w:shd w:val=\"clear\" w:fill=\"D9D9D9\"/>")
                + run("w", "<w:u w:val=\"double\"/>") + run("v", "<w:u w:val=\"wave\"/>") + run("o", "<w:u w:val=\"dottedHeavy\"/>"))
        << QByteArray() << QByteArray() << "[s]sd[sup]2[sub]x[caps]c[smallcaps]k[hidden]h[bg#ffff00]y[bg#d9d9d9]g[u2]w[u8]v[u4]o";
    QTest::newRow("paragraph formats: indents, spacing, line spacing, tabs, breaks and keeps")
        << para(run("a"), "<w:ind w:left=\"720\" w:right=\"360\" w:hanging=\"360\"/><w:spacing w:before=\"120\" w:after=\"240\" w:line=\"360\" w:lineRule=\"auto\"/>")
               + para(run("b"), "<w:ind w:start=\"100\" w:firstLine=\"200\"/><w:spacing w:line=\"300\" w:lineRule=\"exact\"/>"
                                "<w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"9000\"/><w:tab w:val=\"center\" w:pos=\"4000\"/>"
                                "<w:tab w:val=\"clear\" w:pos=\"709\"/></w:tabs>")
               + para(run("c"), "<w:pageBreakBefore/><w:keepNext/><w:keepLines/><w:spacing w:line=\"240\" w:lineRule=\"auto\"/>")
               + para(run("d"), "<w:ind w:left=\"99999999\"/><w:spacing w:line=\"280\" w:lineRule=\"atLeast\"/>")
        << QByteArray() << QByteArray()
        << "{720 360 -360 120 240,line 3:360}a|{100 0 200 0 0,line 2:300,tab 4000:1:0,tab 9000:2:1}b|{0 0 0 0 0,page,keep next,keep together}c"
           "|{31680 0 0 0 0,line 1:280}d";
    QTest::newRow("alignment")
        << para(run("c"), "<w:jc w:val=\"center\"/>") + para(run("r"), "<w:jc w:val=\"right\"/>") + para(run("e"), "<w:jc w:val=\"end\"/>")
               + para(run("j"), "<w:jc w:val=\"both\"/>") + para(run("l"), "<w:jc w:val=\"start\"/>")
        << QByteArray() << QByteArray() << "<C>c|<R>r|<R>e|<J>j|l";
    const QByteArray styles =
        "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Arial\"/><w:sz w:val=\"22\"/></w:rPr></w:rPrDefault>"
        "<w:pPrDefault><w:pPr><w:jc w:val=\"both\"/></w:pPr></w:pPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:rPr><w:color w:val=\"333333\"/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Base\"><w:basedOn w:val=\"Normal\"/><w:pPr><w:jc w:val=\"center\"/></w:pPr>"
        "<w:rPr><w:b/></w:rPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Derived\"><w:basedOn w:val=\"Base\"/><w:rPr><w:i/><w:sz w:val=\"28\"/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"Red\"><w:rPr><w:color w:val=\"FF0000\"/><w:u/></w:rPr></w:style>"
        "<w:style w:type=\"character\" w:styleId=\"RedBold\"><w:basedOn w:val=\"Red\"/><w:rPr><w:b/></w:rPr></w:style>";
    QTest::newRow("style hierarchy: defaults, default style, basedOn chain, character styles, direct formatting")
        << para(run("n")) + para(run("d") + run("x", "<w:rStyle w:val=\"Red\"/>") + run("y", "<w:rStyle w:val=\"Red\"/><w:b w:val=\"0\"/>"),
                                 "<w:pStyle w:val=\"Derived\"/>")
               + para(run("z", "<w:rStyle w:val=\"RedBold\"/>"), "<w:pStyle w:val=\"Normal\"/><w:jc w:val=\"left\"/>")
        << styles << QByteArray()
        << "<J>[Arial,11,#333333]n|<C>[b,i,Arial,14,#333333]d[b,i,u,Arial,14,#ff0000]x[i,u,Arial,14,#ff0000]y|[b,u,Arial,11,#ff0000]z";
    QTest::newRow("circular and missing styles: the text all the same")
        << para(run("a"), "<w:pStyle w:val=\"A\"/>") + para(run("b"), "<w:pStyle w:val=\"Nowhere\"/>") + para(run("c", "<w:rStyle w:val=\"Gone\"/>"))
        << QByteArray("<w:style w:type=\"paragraph\" w:styleId=\"A\"><w:basedOn w:val=\"B\"/><w:rPr><w:b/></w:rPr></w:style>"
                      "<w:style w:type=\"paragraph\" w:styleId=\"B\"><w:basedOn w:val=\"A\"/><w:rPr><w:i/></w:rPr></w:style>")
        << QByteArray() << "[b,i]a|b|c";
    QTest::newRow("tabs and breaks")
        << para("<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/><w:t>d</w:t><w:noBreakHyphen/><w:t>e</w:t>"
                "<w:br w:type=\"page\"/><w:t>f</w:t><w:sym w:font=\"Symbol\" w:char=\"F061\"/></w:r>")
        << QByteArray() << QByteArray() << "a\\tb\\nc\\nd\u2011e|{0 0 0 0 0,page}fa";
    QTest::newRow("a page break at a paragraph's end moves the next one")
        << para(run("a") + "<w:r><w:br w:type=\"page\"/></w:r>") + para("<w:r><w:br w:type=\"page\"/></w:r>" + run("b")) + para(run("c"))
        << QByteArray() << QByteArray() << "a|{0 0 0 0 0,page}b|c";
    QTest::newRow("raised and lowered text")
        << para(run("a", "<w:position w:val=\"6\"/>") + run("b", "<w:position w:val=\"-4\"/>") + run("c", "<w:vertAlign w:val=\"subscript\"/><w:position w:val=\"6\"/>"))
        << QByteArray() << QByteArray() << "[sup]a[sub]bc";
    const QByteArray deletedMark = "<w:rPr><w:del w:id=\"1\" w:author=\"a\"/></w:rPr>";
    QTest::newRow("tracked changes: a deleted paragraph mark joins the next paragraph to it, which keeps its own properties")
        << para(run("Primo") + "<w:del w:id=\"2\"><w:r><w:delText> via</w:delText></w:r></w:del>", "<w:jc w:val=\"right\"/>" + deletedMark)
               + para(run(" e secondo", "<w:b/>"), "<w:jc w:val=\"center\"/>" + deletedMark) + para(run(", terzo")) + para(run("quarto"))
               + para({}, "<w:rPr><w:del w:id=\"3\"/></w:rPr>") + para(run("quinto"))
        << QByteArray() << QByteArray() << "<R>Primo[b] e secondo[], terzo|quarto|quinto";
    QTest::newRow("tracked changes: a deleted mark before a table or at the end of a cell joins nothing")
        << para(run("prima"), deletedMark) + "<w:tbl><w:tr><w:tc>" + para(run("cella"), deletedMark) + "</w:tc><w:tc>" + para(run("altra"))
               + "</w:tc></w:tr></w:tbl>" + para(run("fine"), deletedMark)
        << QByteArray() << QByteArray() << "prima|cella|altra|fine";
    QTest::newRow("hyperlinks: their text and target")
        << para(run("vedi ") + "<w:hyperlink r:id=\"rIdX\">" + run("qui") + "</w:hyperlink><w:hyperlink w:anchor=\"x\">" + run(" e là")
                + "</w:hyperlink>" + run("."))
        << QByteArray() << QByteArray() << "vedi [link https://example.org/a?b=1]qui[link #x] e là[].";
    QTest::newRow("the page's number and count: fields, complex and simple, their results as last shown")
        << para(run("pagina ") + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> page </w:instrText></w:r>"
                "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + run("2", "<w:b/>") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" + run(" di ")
                + "<w:fldSimple w:instr=\" NUMPAGES \\* MERGEFORMAT \">" + run("9") + "</w:fldSimple>")
        << QByteArray() << QByteArray() << "pagina [b,page]2[] di [pages]9";
    QTest::newRow("a section's count of pages; empty results show 1 until printed")
        << para(run("p. ") + "<w:fldSimple w:instr=\" PAGE \"/>" + run(" di ")
                + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> SECTIONPAGES </w:instrText></w:r>"
                  "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + run("4") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
                + run(", ") + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>NUMPAGES</w:instrText></w:r>"
                  "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
                + run(" / ") + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
                  "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>")
        << QByteArray() << QByteArray() << "p. [page]1[] di [sectionpages]4[], [pages]1[] / [page]1";
    QTest::newRow("fields show their results")
        << para(run("p. ") + "<w:fldSimple w:instr=\" PAGE \">" + run("7") + "</w:fldSimple>"
                + "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> DATE </w:instrText></w:r>"
                  "<w:r><w:t>hidden instruction text</w:t></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
                + run(", 1/2/2024") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>" + run(" fine"))
        << QByteArray() << QByteArray() << "p. [page]7[], 1/2/2024 fine";
    QTest::newRow("nested fields: the outer result, not the inner instruction")
        << para("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>IF </w:instrText></w:r>"
                "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
                "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + run("inner") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
                "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + run("outer") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>")
        << QByteArray() << QByteArray() << "outer";
    QTest::newRow("tracked changes accepted")
        << para(run("Il ") + "<w:ins w:id=\"1\" w:author=\"x\">" + run("nuovo ") + "</w:ins><w:del w:id=\"2\" w:author=\"x\"><w:r><w:delText>vecchio "
                "</w:delText></w:r></w:del><w:moveFrom w:id=\"3\">" + run("spostato ") + "</w:moveFrom>" + run("testo")
                + "<w:moveTo w:id=\"4\">" + run(" qui") + "</w:moveTo>")
        << QByteArray() << QByteArray() << "Il nuovo testo qui";
    QTest::newRow("a text box follows its paragraph, read once")
        << para(run("prima ") + "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><a:graphic><a:graphicData>"
                "<wps:wsp><wps:txbx><w:txbxContent>" + para(run("nel riquadro", "<w:i/>")) + "</w:txbxContent></wps:txbx></wps:wsp>"
                "</a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent>"
                + para(run("nel riquadro")) + "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>"
                + run("dopo", "<w:b/>"))
        << QByteArray() << QByteArray() << "prima [b]dopo|[i]nel riquadro";
    QTest::newRow("comments are no text")
        << para(run("a") + "<w:commentRangeStart w:id=\"0\"/>" + run("b") + "<w:commentRangeEnd w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r>")
        << QByteArray() << QByteArray() << "ab";
    QTest::newRow("content controls and smart tags are read through")
        << "<w:sdt><w:sdtPr/><w:sdtContent>" + para(run("a") + "<w:sdt><w:sdtContent>" + run("b") + "</w:sdtContent></w:sdt>"
                                                     + "<w:smartTag>" + run("c") + "</w:smartTag>") + "</w:sdtContent></w:sdt>"
        << QByteArray() << QByteArray() << "abc";
    QTest::newRow("table cells' paragraphs, row by row")
        << "<w:tbl><w:tblGrid/><w:tr><w:tc>" + para(run("a1")) + "</w:tc><w:tc>" + para(run("b1")) + para(run("b1'")) + "</w:tc></w:tr>"
               "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr>" + para(run("ab2")) + "</w:tc></w:tr></w:tbl>" + para(run("dopo"))
        << QByteArray() << QByteArray() << "a1|b1|b1'|ab2|dopo";
    const QByteArray numbering =
        "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%1.%2)\"/></w:lvl></w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\xEF\x82\xB7\"/></w:lvl></w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"2\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"4\"/><w:numFmt w:val=\"upperRoman\"/><w:lvlText w:val=\"%1 -\"/></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"
        "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"2\"/></w:num>"
        "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"10\"/></w:lvlOverride></w:num>";
    auto item = [](const QByteArray &text, int num, int level) {
        return para(run(text), "<w:numPr><w:ilvl w:val=\"" + QByteArray::number(level) + "\"/><w:numId w:val=\"" + QByteArray::number(num) + "\"/></w:numPr>");
    };
    QTest::newRow("lists show the numbers a word processor shows")
        << item("uno", 1, 0) + item("sotto", 1, 1) + item("sotto ancora", 1, 1) + item("due", 1, 0) + item("sotto di nuovo", 1, 1)
               + item("punto", 2, 0) + item("romano", 3, 0) + item("romano", 3, 0) + item("dieci", 4, 0) + item("niente", 0, 0)
        << QByteArray() << numbering
        << "1.\\tuno|1.a)\\tsotto|1.b)\\tsotto ancora|2.\\tdue|2.a)\\tsotto di nuovo|\u2022\\tpunto|IV -\\tromano|V -\\tromano|10.\\tdieci|niente";
    // Each level's number in its own style; legal numbering (isLgl) shows
    // them all in decimal; a number the model cannot place (the deeper
    // level's before the own one) is left out; a level with lvlRestart 0
    // numbers on after an item above it.
    const QByteArray outline =
        "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"upperRoman\"/><w:lvlText w:val=\"%1.\"/></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%1-%2\"/></w:lvl>"
        "<w:lvl w:ilvl=\"2\"><w:numFmt w:val=\"lowerRoman\"/><w:lvlText w:val=\"(%1.%2.%3)\"/></w:lvl></w:abstractNum>"
        "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"upperRoman\"/><w:lvlText w:val=\"%1.\"/></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"decimal\"/><w:isLgl/><w:lvlText w:val=\"%1.%2.\"/></w:lvl>"
        "<w:lvl w:ilvl=\"2\"><w:numFmt w:val=\"decimal\"/><w:lvlRestart w:val=\"0\"/><w:lvlText w:val=\"%3.%2\"/></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>";
    QTest::newRow("labels with the numbers of the levels above")
        << item("a", 1, 0) + item("b", 1, 1) + item("c", 1, 2) + item("d", 1, 2) + item("e", 1, 1) + item("f", 1, 0) + item("g", 1, 2)
               + item("h", 2, 0) + item("i", 2, 0) + item("j", 2, 1) + item("k", 2, 2) + item("l", 2, 1) + item("m", 2, 2)
        << QByteArray() << outline
        << "I.\\ta|I-a\\tb|(I.a.i)\\tc|(I.a.ii)\\td|I-b\\te|II.\\tf|(II.a.i)\\tg|I.\\th|II.\\ti|2.1.\\tj|1.\\tk|2.2.\\tl|2.\\tm";
    // A level's indents are its items' where neither the paragraph nor
    // its style states them; the paragraph's own win.
    const QByteArray indented =
        "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/>"
        "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr></w:lvl>"
        "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.%2.\"/><w:pPr><w:ind w:start=\"1440\" w:hanging=\"454\"/></w:pPr></w:lvl>"
        "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>";
    QTest::newRow("list items indented as their levels")
        << item("a", 1, 0) + item("b", 1, 1)
               + para(run("c"), "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr><w:ind w:left=\"2000\"/>")
        << QByteArray() << indented << "1.\\t{720 0 -360 0 0}a|1.1.\\t{1440 0 -454 0 0}b|2.\\t{2000 0 -360 0 0}c";
    QTest::newRow("a paragraph style's numbering")
        << para(run("a"), "<w:pStyle w:val=\"Elenco\"/>") + para(run("b"), "<w:pStyle w:val=\"Elenco\"/>")
        << QByteArray("<w:style w:type=\"paragraph\" w:styleId=\"Elenco\"><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>")
        << numbering << "1.\\ta|2.\\tb";
    QTest::newRow("control characters in text are no text")
        << para(run("a&#9;b")) << QByteArray() << QByteArray() << "a\\tb";
}

void tst_formats_reader::docx()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, styles);
    QFETCH(QByteArray, numbering);
    QFETCH(QString, expected);
    const ReadResult r = readWordprocessingML(packages::docx(body, styles, numbering));
    QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
    QCOMPARE(render(r.document), expected);
}

void tst_formats_reader::docxStories()
{
    // Footnotes and endnotes with their own text, numbered or with the
    // file's own mark; headers and footers of the first section for every
    // page, the first page and even pages; a later section's other header
    // and footer and a note inside a header are not kept, and say so.
    const QByteArray ns = packages::wordNamespaces();
    const QByteArray ref = "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>";
    const QByteArray noteMark = "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:footnoteRef/></w:r>";
    packages::Entries e = packages::docxEntries(
        para(run("a") + ref + "<w:footnoteReference w:id=\"2\"/></w:r>" + run("b") + ref + "<w:endnoteReference w:id=\"1\"/></w:r>"
             + "<w:r><w:footnoteReference w:customMarkFollows=\"1\" w:id=\"3\"/><w:t>*</w:t></w:r>" + ref + "<w:footnoteReference w:id=\"9\"/></w:r>",
             "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"h1\"/><w:headerReference w:type=\"first\" r:id=\"h2\"/>"
             "<w:footerReference w:type=\"even\" r:id=\"f1\"/><w:titlePg/></w:sectPr>")
        + para(run("c")) + "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"h3\"/><w:headerReference w:type=\"first\" r:id=\"h2\"/>"
                           "<w:footerReference w:type=\"default\" r:id=\"f1\"/></w:sectPr>");
    auto rel = [](const char *id, const char *type, const char *target) {
        return QByteArray("<Relationship Id=\"") + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + type
            + "\" Target=\"" + target + "\"/>";
    };
    e[2].second.replace("</Relationships>", rel("n1", "footnotes", "footnotes.xml") + rel("n2", "endnotes", "endnotes.xml")
                                                + rel("s", "settings", "settings.xml") + rel("h1", "header", "header1.xml")
                                                + rel("h2", "header", "header2.xml") + rel("h3", "header", "header3.xml")
                                                + rel("f1", "footer", "footer1.xml") + "</Relationships>");
    e.append({QStringLiteral("word/footnotes.xml"),
              "<w:footnotes " + ns + "><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
              "<w:footnote w:id=\"2\"><w:p>" + noteMark + run(" nota", "<w:i/>") + "</w:p>" + para(run("seguito")) + "</w:footnote>"
              "<w:footnote w:id=\"3\">" + para(run("stella")) + "</w:footnote></w:footnotes>"});
    e.append({QStringLiteral("word/endnotes.xml"), "<w:endnotes " + ns + "><w:endnote w:id=\"1\">" + para(run("finale")) + "</w:endnote></w:endnotes>"});
    e.append({QStringLiteral("word/settings.xml"), "<w:settings " + ns + "><w:evenAndOddHeaders/></w:settings>"});
    e.append({QStringLiteral("word/header1.xml"), "<w:hdr " + ns + ">" + para(run("Scuola", "<w:b/>"), "<w:jc w:val=\"center\"/>")
                                                   + para(run("x") + "<w:r><w:footnoteReference w:id=\"2\"/></w:r>") + "</w:hdr>"});
    e.append({QStringLiteral("word/header2.xml"), "<w:hdr " + ns + ">" + para(run("Prima pagina")) + "</w:hdr>"});
    e.append({QStringLiteral("word/header3.xml"), "<w:hdr " + ns + ">" + para(run("Altra sezione")) + "</w:hdr>"});
    e.append({QStringLiteral("word/footer1.xml"), "<w:ftr " + ns + ">" + para(run("Pari")) + "</w:ftr>"});
    const ReadResult r = read(packages::zip(e));
    QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
    const model::Document &d = r.document;
    QCOMPARE(render(d), QStringLiteral("a{F sup: {#sup}[i] nota|seguito}[]b{E sup: finale}{F own mark: stella}[]*|c"));
    QCOMPARE(d.plainText(), QStringLiteral("ab*\r\nc"));
    QVERIFY(d.titlePage);
    QVERIFY(d.facingPages);
    QCOMPARE(int(d.furniture.size()), 3);
    const model::Document *header = d.story(model::FurnitureKind::Header, model::FurniturePages::All);
    QVERIFY(header);
    QCOMPARE(render(*header), QStringLiteral("<C>[b]Scuola|x"));
    QVERIFY(d.story(model::FurnitureKind::Header, model::FurniturePages::First));
    QCOMPARE(render(*d.story(model::FurnitureKind::Header, model::FurniturePages::First)), QStringLiteral("Prima pagina"));
    QVERIFY(d.story(model::FurnitureKind::Footer, model::FurniturePages::Left));
    QCOMPARE(render(*d.story(model::FurnitureKind::Footer, model::FurniturePages::Left)), QStringLiteral("Pari"));
    QCOMPARE(r.notKept.value(NotKept::Headers), 1);
    QCOMPARE(r.notKept.value(NotKept::Footers), 1);
    QCOMPARE(r.notKept.value(NotKept::Footnotes), 2); // in the header, and the one whose text is missing
    QVERIFY2(r.problems.contains(QStringLiteral("a note's text is missing: \"9\"")), qPrintable(r.problems.join(u'\n')));
}

void tst_formats_reader::docxNoteNumbering_data()
{
    QTest::addColumn<QByteArray>("settings"); // the content of w:settings
    QTest::addColumn<QByteArray>("section");  // of the section's w:sectPr
    QTest::addColumn<QStringList>("marks");   // of a footnote, an endnote, a footnote
    QTest::newRow("Word's defaults") << QByteArray() << QByteArray() << QStringList{"1", "i", "2"};
    const QByteArray settings = "<w:footnotePr><w:footnote w:id=\"-1\"/><w:numFmt w:val=\"upperLetter\"/><w:numStart w:val=\"3\"/>"
                                "</w:footnotePr><w:endnotePr><w:numFmt w:val=\"decimal\"/></w:endnotePr>";
    QTest::newRow("the settings' styles and start") << settings << QByteArray() << QStringList{"C", "1", "D"};
    QTest::newRow("the section's over the settings")
        << settings << QByteArray("<w:footnotePr><w:numFmt w:val=\"chicago\"/></w:footnotePr><w:endnotePr><w:numStart w:val=\"4\"/></w:endnotePr>")
        << QStringList{"\u2021", "4", "\u00a7"};
    QTest::newRow("a style we do not show is decimal, a start out of range bounded")
        << QByteArray("<w:footnotePr><w:numFmt w:val=\"decimalEnclosedCircle\"/><w:numStart w:val=\"-7\"/></w:footnotePr>")
        << QByteArray() << QStringList{"1", "i", "2"};
}

void tst_formats_reader::docxNoteNumbering()
{
    QFETCH(QByteArray, settings);
    QFETCH(QByteArray, section);
    QFETCH(QStringList, marks);
    const QByteArray ns = packages::wordNamespaces();
    const auto ref = [](const char *kind, const char *id) {
        return QByteArray("<w:r><w:") + kind + "Reference w:id=\"" + id + "\"/></w:r>";
    };
    const auto rel = [](const char *type, const char *target) {
        return QByteArray("<Relationship Id=\"") + type + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            + type + "\" Target=\"" + target + "\"/>";
    };
    packages::Entries e = packages::docxEntries(
        para(run("a") + ref("footnote", "1") + run("b") + ref("endnote", "1") + run("c") + ref("footnote", "2"))
            + "<w:sectPr>" + section + "</w:sectPr>",
        {}, {}, rel("footnotes", "footnotes.xml") + rel("endnotes", "endnotes.xml") + rel("settings", "settings.xml"));
    e.append({QStringLiteral("word/footnotes.xml"), "<w:footnotes " + ns + "><w:footnote w:id=\"1\">" + para(run("x"))
                                                       + "</w:footnote><w:footnote w:id=\"2\">" + para(run("z")) + "</w:footnote></w:footnotes>"});
    e.append({QStringLiteral("word/endnotes.xml"), "<w:endnotes " + ns + "><w:endnote w:id=\"1\">" + para(run("y")) + "</w:endnote></w:endnotes>"});
    e.append({QStringLiteral("word/settings.xml"), "<w:settings " + ns + ">" + settings + "<w:evenAndOddHeaders/></w:settings>"});
    const ReadResult r = read(packages::zip(e));
    QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
    QCOMPARE(r.document.noteMarks(), marks);
    QVERIFY(r.document.facingPages); // the settings read on after the notes' numbering
}

void tst_formats_reader::odtNoteNumbering_data()
{
    QTest::addColumn<QByteArray>("styles"); // office:styles
    QTest::addColumn<QStringList>("marks"); // of a footnote, an endnote, a footnote
    QTest::newRow("LibreOffice's defaults") << QByteArray() << QStringList{"1", "i", "2"};
    QTest::newRow("styles and starts, as LibreOffice writes them")
        << QByteArray("<text:notes-configuration text:note-class=\"footnote\" style:num-format=\"a\" text:start-value=\"2\" "
                      "text:footnotes-position=\"page\"/><text:notes-configuration text:note-class=\"endnote\" style:num-format=\"I\" "
                      "text:start-value=\"0\"/>")
        << QStringList{"c", "I", "d"};
    QTest::newRow("Chicago's symbols")
        << QByteArray("<text:notes-configuration text:note-class=\"footnote\" style:num-format=\"*, \u2020, \u2021, \u00a7, **, \u2020\u2020, ...\"/>")
        << QStringList{"*", "i", "\u2020"};
}

void tst_formats_reader::odtNoteNumbering()
{
    QFETCH(QByteArray, styles);
    QFETCH(QStringList, marks);
    const auto note = [](const char *kind, const char *text) {
        return QByteArray("<text:note text:note-class=\"") + kind + "\"><text:note-citation>1</text:note-citation><text:note-body><text:p>"
            + text + "</text:p></text:note-body></text:note>";
    };
    const QByteArray body = "<text:p>a" + note("footnote", "x") + "b" + note("endnote", "y") + "c" + note("footnote", "z") + "</text:p>";
    for (const QByteArray &data : {packages::odt(body, {}, styles), packages::fodt(body, {}, styles)}) {
        const ReadResult r = read(data);
        QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
        QCOMPARE(r.document.noteMarks(), marks);
    }
}

void tst_formats_reader::odt_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("automatic");
    QTest::addColumn<QByteArray>("styles");
    QTest::addColumn<QString>("expected");

    QTest::newRow("paragraphs, headings, spans, spaces, tabs and line breaks")
        << QByteArray("<text:h text:outline-level=\"1\">Titolo</text:h><text:p>a<text:s/> <text:s text:c=\"2\"/>b<text:tab/>c<text:line-break/>d</text:p>"
                      "<text:p/><text:p>\n   uno   due\n  tre </text:p>")
        << QByteArray() << QByteArray() << "Titolo|a    b\\tc\\nd||uno due tre ";
    const QByteArray common =
        "<style:default-style style:family=\"paragraph\"><style:text-properties fo:font-size=\"12pt\" style:font-name=\"Serif\"/></style:default-style>"
        "<style:style style:name=\"Standard\" style:family=\"paragraph\"><style:text-properties fo:color=\"#333333\"/></style:style>"
        "<style:style style:name=\"Heading\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
        "<style:paragraph-properties fo:text-align=\"center\"/><style:text-properties fo:font-weight=\"bold\" fo:font-size=\"150%\"/></style:style>"
        "<style:style style:name=\"Emph\" style:family=\"text\"><style:text-properties fo:font-style=\"italic\"/></style:style>";
    const QByteArray automatic =
        "<style:style style:name=\"P1\" style:family=\"paragraph\" style:parent-style-name=\"Heading\">"
        "<style:text-properties style:text-underline-style=\"solid\"/></style:style>"
        "<style:style style:name=\"P2\" style:family=\"paragraph\" style:parent-style-name=\"Standard\"><style:paragraph-properties fo:text-align=\"justify\"/></style:style>"
        "<style:style style:name=\"T1\" style:family=\"text\" style:parent-style-name=\"Emph\"><style:text-properties fo:color=\"#c00000\" "
        "style:font-name=\"Courier New\" fo:font-size=\"18pt\"/></style:style>"
        "<style:style style:name=\"T2\" style:family=\"text\"><style:text-properties fo:font-weight=\"normal\"/></style:style>";
    QTest::newRow("style hierarchy: default style, parents, automatic styles, spans")
        << QByteArray("<text:p text:style-name=\"Standard\">s</text:p><text:p text:style-name=\"P1\">h<text:span text:style-name=\"T2\">n</text:span></text:p>"
                      "<text:p text:style-name=\"P2\">a<text:span text:style-name=\"T1\">b<text:span text:style-name=\"T2\">c</text:span></text:span></text:p>"
                      "<text:p>d</text:p>")
        << automatic << common
        << "[Serif,12,#333333]s|<C>[b,u,Serif,18,#333333]h[u,Serif,18,#333333]n|<J>[Serif,12,#333333]a[i,Courier New,18,#c00000]bc|[Serif,12]d";
    QTest::newRow("character and paragraph properties")
        << QByteArray("<text:p text:style-name=\"P\"><text:span text:style-name=\"S\">s</text:span><text:span text:style-name=\"U\">u</text:span>"
                      "<text:span text:style-name=\"H\">h</text:span></text:p>")
        << QByteArray("<style:style style:name=\"P\" style:family=\"paragraph\"><style:paragraph-properties fo:margin-left=\"1in\" fo:margin-right=\"0.5in\" "
                      "fo:text-indent=\"-0.25in\" fo:margin-top=\"6pt\" fo:margin-bottom=\"0.4235cm\" fo:line-height=\"150%\" fo:break-before=\"page\" "
                      "fo:keep-with-next=\"always\" fo:keep-together=\"always\"><style:tab-stops><style:tab-stop style:position=\"2in\" style:type=\"right\" "
                      "style:leader-style=\"dotted\" style:leader-text=\".\"/></style:tab-stops></style:paragraph-properties></style:style>"
                      "<style:style style:name=\"S\" style:family=\"text\"><style:text-properties style:text-line-through-style=\"solid\" "
                      "style:text-position=\"super 58%\" fo:font-variant=\"small-caps\"/></style:style>"
                      "<style:style style:name=\"U\" style:family=\"text\"><style:text-properties style:text-underline-style=\"solid\" "
                      "style:text-underline-type=\"double\" fo:text-transform=\"uppercase\" style:text-position=\"-33% 58%\"/></style:style>"
                      "<style:style style:name=\"H\" style:family=\"text\"><style:text-properties text:display=\"none\" fo:background-color=\"#ffff00\"/></style:style>")
        << QByteArray() << "{1440 720 -360 120 240,line 3:360,tab 4320:2:1,page,keep next,keep together}[s,sup,smallcaps]s[u2,sub,caps]u[hidden,bg#ffff00]h";
    QTest::newRow("circular and missing styles: the text all the same")
        << QByteArray("<text:p text:style-name=\"A\">a</text:p><text:p text:style-name=\"Nowhere\">b<text:span text:style-name=\"Gone\">c</text:span></text:p>")
        << QByteArray("<style:style style:name=\"A\" style:family=\"paragraph\" style:parent-style-name=\"B\"><style:text-properties fo:font-weight=\"bold\"/></style:style>"
                      "<style:style style:name=\"B\" style:family=\"paragraph\" style:parent-style-name=\"A\"><style:text-properties fo:font-style=\"italic\"/></style:style>")
        << QByteArray() << "[b,i]a|bc";
    const QByteArray lists =
        "<text:list-style style:name=\"L1\"><text:list-level-style-number text:level=\"1\" style:num-suffix=\".\" style:num-format=\"1\"/>"
        "<text:list-level-style-number text:level=\"2\" style:num-suffix=\")\" style:num-format=\"a\" text:display-levels=\"2\"/></text:list-style>"
        "<text:list-style style:name=\"L2\"><text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"•\"/></text:list-style>"
        "<text:list-style style:name=\"L3\"><text:list-level-style-number text:level=\"1\" style:num-prefix=\"(\" style:num-suffix=\")\" "
        "style:num-format=\"I\" text:start-value=\"3\"/></text:list-style>";
    QTest::newRow("lists show the numbers a word processor shows")
        << QByteArray("<text:list text:style-name=\"L1\"><text:list-item><text:p>uno</text:p><text:p>seguito</text:p></text:list-item>"
                      "<text:list-item><text:p>due</text:p><text:list><text:list-item><text:p>sotto</text:p></text:list-item>"
                      "<text:list-item><text:p>sotto</text:p></text:list-item></text:list></text:list-item><text:list-header><text:p>testa</text:p></text:list-header></text:list>"
                      "<text:p>fuori</text:p>"
                      "<text:list text:style-name=\"L1\" text:continue-numbering=\"true\"><text:list-item><text:p>tre</text:p></text:list-item></text:list>"
                      "<text:list text:style-name=\"L1\"><text:list-item><text:p>di nuovo uno</text:p></text:list-item></text:list>"
                      "<text:list text:style-name=\"L2\"><text:list-item><text:p>punto</text:p></text:list-item></text:list>"
                      "<text:list text:style-name=\"L3\"><text:list-item><text:p>tre</text:p></text:list-item><text:list-item text:start-value=\"9\"><text:p>nove</text:p></text:list-item></text:list>")
        << lists << QByteArray()
        << "1.\\tuno|seguito|2.\\tdue|2.a)\\tsotto|2.b)\\tsotto|testa|fuori|3.\\ttre|1.\\tdi nuovo uno|•\\tpunto|(III)\\ttre|(IX)\\tnove";
    // Headings numbered by the outline style, each level with the numbers
    // of those above; a level without a number and a heading marked as no
    // item stay plain.
    QTest::newRow("numbered headings")
        << QByteArray("<text:h text:outline-level=\"1\">Uno</text:h><text:h text:outline-level=\"2\">Sotto</text:h>"
                      "<text:h text:outline-level=\"3\">Senza</text:h><text:h text:outline-level=\"2\" text:is-list-header=\"true\">Testa</text:h>"
                      "<text:h text:outline-level=\"2\">Altro</text:h><text:p>testo</text:p><text:h text:outline-level=\"1\">Due</text:h>")
        << QByteArray()
        << QByteArray("<text:outline-style style:name=\"Outline\"><text:outline-level-style text:level=\"1\" style:num-format=\"I\" style:num-suffix=\".\"/>"
                      "<text:outline-level-style text:level=\"2\" style:num-format=\"1\" style:num-suffix=\")\" text:display-levels=\"2\"/>"
                      "<text:outline-level-style text:level=\"3\" style:num-format=\"\"/></text:outline-style>")
        << "I.\\tUno|I.1)\\tSotto|Senza|Testa|I.2)\\tAltro|testo|II.\\tDue";
    // LibreOffice's label alignment, or the older label place and width;
    // a paragraph's own indent wins.
    QTest::newRow("list items indented as their levels")
        << QByteArray("<text:list text:style-name=\"L\"><text:list-item><text:p>a</text:p><text:list><text:list-item><text:p>b</text:p>"
                      "</text:list-item></text:list></text:list-item><text:list-item><text:p text:style-name=\"P\">c</text:p></text:list-item></text:list>"
                      "<text:list text:style-name=\"V\"><text:list-item><text:p>d</text:p></text:list-item></text:list>")
        << QByteArray("<style:style style:name=\"P\" style:family=\"paragraph\"><style:paragraph-properties fo:margin-left=\"2in\"/></style:style>"
                      "<text:list-style style:name=\"L\"><text:list-level-style-number text:level=\"1\" style:num-suffix=\".\" style:num-format=\"1\">"
                      "<style:list-level-properties text:list-level-position-and-space-mode=\"label-alignment\"><style:list-level-label-alignment "
                      "text:label-followed-by=\"listtab\" fo:text-indent=\"-0.25in\" fo:margin-left=\"0.5in\"/></style:list-level-properties>"
                      "</text:list-level-style-number><text:list-level-style-number text:level=\"2\" style:num-suffix=\".\" style:num-format=\"1\" "
                      "text:display-levels=\"2\"><style:list-level-properties text:list-level-position-and-space-mode=\"label-alignment\">"
                      "<style:list-level-label-alignment fo:text-indent=\"-0.5in\" fo:margin-left=\"1.5in\"/></style:list-level-properties>"
                      "</text:list-level-style-number></text:list-style>"
                      "<text:list-style style:name=\"V\"><text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"-\">"
                      "<style:list-level-properties text:space-before=\"0.25in\" text:min-label-width=\"0.25in\"/></text:list-level-style-bullet></text:list-style>")
        << QByteArray() << "1.\\t{720 0 -360 0 0}a|1.1.\\t{2160 0 -720 0 0}b|2.\\t{2880 0 -360 0 0}c|-\\t{720 0 -360 0 0}d";
    QTest::newRow("tables, sections, fields, links")
        << QByteArray("<text:section><table:table><table:table-column/><table:table-row><table:table-cell><text:p>a1</text:p></table:table-cell>"
                      "<table:table-cell table:number-columns-spanned=\"2\"><text:p>bc1</text:p></table:table-cell><table:covered-table-cell/></table:table-row>"
                      "<table:table-header-rows><table:table-row><table:table-cell><text:p>h</text:p></table:table-cell></table:table-row></table:table-header-rows>"
                      "</table:table></text:section><text:p>pag. <text:page-number>3</text:page-number> di <text:a xlink:href=\"https://example.org\">esempio</text:a></text:p>")
        << QByteArray() << QByteArray() << "a1|bc1|h|pag. [page]3[] di [u,#000080,link https://example.org]esempio";
    QTest::newRow("the page's number and count left empty show 1 until printed")
        << QByteArray("<text:p>pag. <text:page-number/> di <text:page-count text:select-page=\"current\"></text:page-count></text:p>")
        << QByteArray() << QByteArray() << "pag. [page]1[] di [pages]1";
    QTest::newRow("tracked changes accepted, comments and notes no text, text boxes after their paragraph")
        << QByteArray("<text:tracked-changes><text:changed-region text:id=\"c1\"><text:deletion><text:p>cancellato</text:p></text:deletion></text:changed-region>"
                      "</text:tracked-changes><text:p>Il <text:change text:change-id=\"c1\"/>testo<office:annotation><text:p>commento</text:p></office:annotation>"
                      "<text:note><text:note-citation>1</text:note-citation><text:note-body><text:p>nota</text:p></text:note-body></text:note>"
                      "<draw:frame><draw:text-box><text:p>riquadro</text:p></draw:text-box></draw:frame> fine</text:p>")
        << QByteArray() << QByteArray() << "Il testo{F sup: {#sup}[]nota}[] fine|riquadro";
}

void tst_formats_reader::odtStories()
{
    // Notes with their own text, numbered or with a label of their own;
    // the first master page's headers and footers for every page, left
    // pages and the first page; one not shown, a later master page's and a
    // note inside a header are not kept.
    const QByteArray body = "<text:p>a<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation><text:note-body>"
                            "<text:p>nota</text:p><text:p>seguito</text:p></text:note-body></text:note>b<text:note text:note-class=\"endnote\">"
                            "<text:note-citation>i</text:note-citation><text:note-body><text:p>finale</text:p></text:note-body></text:note>"
                            "<text:note><text:note-citation text:label=\"*\">*</text:note-citation><text:note-body><text:p>stella</text:p>"
                            "</text:note-body></text:note></text:p>";
    const QByteArray master =
        "<office:master-styles><style:master-page style:name=\"Standard\"><style:header><text:p text:style-name=\"C\">Scuola"
        "<text:note><text:note-citation>2</text:note-citation><text:note-body><text:p>x</text:p></text:note-body></text:note></text:p>"
        "</style:header><style:header-left><text:p>Sinistra</text:p></style:header-left><style:footer style:display=\"false\"><text:p>no</text:p>"
        "</style:footer><style:footer-first><text:p>Prima</text:p></style:footer-first></style:master-page>"
        "<style:master-page style:name=\"Altra\"><style:header><text:p>Altra</text:p></style:header></style:master-page></office:master-styles>";
    const QByteArray automatic = "<style:style style:name=\"C\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"center\"/>"
                                 "</style:style>";
    packages::Entries e = packages::odtEntries(body);
    e[1].second = "<office:document-styles " + QByteArray(packages::odfNamespaces()) + "><office:automatic-styles>" + automatic
                  + "</office:automatic-styles>" + master + "</office:document-styles>";
    QByteArray flat = packages::fodt(body, automatic);
    flat.replace("<office:body>", master + "<office:body>");
    for (const QByteArray &data : {packages::zip(e), flat}) {
        const ReadResult r = read(data);
        QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
        const model::Document &d = r.document;
        QCOMPARE(render(d), QStringLiteral("a{F sup: {#sup}[]nota|seguito}[]b{E sup: {#sup}[]finale}[sup]*{F own mark sup: stella}"));
        QCOMPARE(d.plainText(), QStringLiteral("ab*"));
        QCOMPARE(int(d.furniture.size()), 3);
        QVERIFY(d.facingPages);
        QVERIFY(d.titlePage);
        QVERIFY(d.story(model::FurnitureKind::Header, model::FurniturePages::All));
        QCOMPARE(render(*d.story(model::FurnitureKind::Header, model::FurniturePages::All)), QStringLiteral("<C>Scuola"));
        QVERIFY(d.story(model::FurnitureKind::Header, model::FurniturePages::Left));
        QCOMPARE(render(*d.story(model::FurnitureKind::Header, model::FurniturePages::Left)), QStringLiteral("Sinistra"));
        QVERIFY(d.story(model::FurnitureKind::Footer, model::FurniturePages::First));
        QCOMPARE(render(*d.story(model::FurnitureKind::Footer, model::FurniturePages::First)), QStringLiteral("Prima"));
        QCOMPARE(r.notKept.value(NotKept::Footnotes), 1);
    }
}

void tst_formats_reader::odtFirstPageStyle_data()
{
    QTest::addColumn<QByteArray>("body");
    const QByteArray later = "<text:p text:style-name=\"S\">stessa</text:p><text:p text:style-name=\"A\">altra</text:p>";
    QTest::newRow("the first paragraph names the page style") << "<text:p text:style-name=\"P\">uno</text:p>" + later;
    QTest::newRow("the first table names it") << "<table:table table:style-name=\"T\"><table:table-row><table:table-cell><text:p>uno</text:p>"
                                                 "</table:table-cell></table:table-row></table:table>" + later;
}

void tst_formats_reader::odtFirstPageStyle()
{
    // A page style for the first page only, whose next style is the
    // default one: its header is the first page's, the next one's are the
    // other pages', and the page is its layout. A later page style's other
    // header is not kept; one with the same header loses nothing.
    QFETCH(QByteArray, body);
    const QByteArray ns = packages::odfNamespaces();
    const QByteArray automatic = "<style:style style:name=\"P\" style:family=\"paragraph\" style:master-page-name=\"Prima\"/>"
                                 "<style:style style:name=\"T\" style:family=\"table\" style:master-page-name=\"Prima\"/>"
                                 "<style:style style:name=\"S\" style:family=\"paragraph\" style:master-page-name=\"Stessa\"/>"
                                 "<style:style style:name=\"A\" style:family=\"paragraph\" style:master-page-name=\"Altra\"/>";
    packages::Entries e = packages::odtEntries(body, automatic);
    e[1].second = "<office:document-styles " + ns + "><office:automatic-styles>"
        "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"21cm\" fo:page-height=\"29.7cm\"/></style:page-layout>"
        "<style:page-layout style:name=\"pm2\"><style:page-layout-properties fo:page-width=\"8.5in\" fo:page-height=\"11in\"/></style:page-layout>"
        "</office:automatic-styles><office:master-styles>"
        "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm2\"><style:header><text:p>Ogni</text:p></style:header>"
        "<style:header-left><text:p>Sinistra</text:p></style:header-left><style:footer><text:p>Piede</text:p></style:footer></style:master-page>"
        "<style:master-page style:name=\"Prima\" style:page-layout-name=\"pm1\" style:next-style-name=\"Standard\">"
        "<style:header><text:p>Prima</text:p></style:header><style:header-left><text:p>mai</text:p></style:header-left></style:master-page>"
        "<style:master-page style:name=\"Stessa\" style:page-layout-name=\"pm2\"><style:header><text:p>Ogni</text:p></style:header></style:master-page>"
        "<style:master-page style:name=\"Altra\" style:page-layout-name=\"pm2\"><style:header><text:p>Altra</text:p></style:header></style:master-page>"
        "</office:master-styles></office:document-styles>";
    const ReadResult r = read(packages::zip(e));
    QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
    const model::Document &d = r.document;
    QVERIFY(d.page);
    QCOMPARE(d.page->width, 11906);
    QVERIFY(d.titlePage);
    QVERIFY(d.facingPages);
    auto text = [&](model::FurnitureKind kind, int page) {
        const model::Document *story = d.furnitureFor(kind, page);
        return story ? story->plainText() : QStringLiteral("-");
    };
    QCOMPARE(text(model::FurnitureKind::Header, 1), QStringLiteral("Prima"));
    QCOMPARE(text(model::FurnitureKind::Header, 2), QStringLiteral("Sinistra"));
    QCOMPARE(text(model::FurnitureKind::Header, 3), QStringLiteral("Ogni"));
    QCOMPARE(text(model::FurnitureKind::Footer, 1), QStringLiteral("-"));
    QCOMPARE(text(model::FurnitureKind::Footer, 3), QStringLiteral("Piede"));
    QCOMPARE(r.notKept.value(NotKept::Headers), 1);
    QCOMPARE(r.notKept.value(NotKept::Footers), 0);
}

void tst_formats_reader::odt()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, automatic);
    QFETCH(QByteArray, styles);
    QFETCH(QString, expected);
    const ReadResult packaged = readOpenDocumentText(packages::odt(body, automatic, styles));
    QVERIFY2(!packaged.error, qPrintable(packaged.error.value_or(QString())));
    QCOMPARE(render(packaged.document), expected);
    const ReadResult flat = readFlatOpenDocumentText(packages::fodt(body, automatic, styles));
    QVERIFY2(!flat.error, qPrintable(flat.error.value_or(QString())));
    QCOMPARE(render(flat.document), expected);
}

// A level that shows no label (LibreOffice's outline numbering of headings:
// no number format, no text) makes no list item, which the editor would
// show with a bullet; one with a fixed text keeps it as its label.
void tst_formats_reader::levelWithoutLabelMakesNoItem()
{
    const auto items = [](const model::Document &d) {
        QString out;
        for (const model::Paragraph &p : d.paragraphs)
            out += d.formatOf(p).list >= 0 ? u'L' : u'-';
        return out;
    };
    const auto item = [](const QByteArray &text, int num) {
        return para(run(text), "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"" + QByteArray::number(num) + "\"/></w:numPr>");
    };
    const ReadResult docx = readWordprocessingML(packages::docx(
        item("Titolo", 1) + item("b", 2), QByteArray(),
        "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"none\"/><w:suff w:val=\"nothing\"/>"
        "<w:lvlText w:val=\"\"/></w:lvl></w:abstractNum><w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\">"
        "<w:numFmt w:val=\"none\"/><w:lvlText w:val=\"-\"/></w:lvl></w:abstractNum>"
        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\"><w:abstractNumId w:val=\"1\"/></w:num>"));
    QVERIFY(!docx.error);
    QCOMPARE(items(docx.document), QStringLiteral("-L"));
    QCOMPARE(render(docx.document), QStringLiteral("Titolo|-\\tb"));

    const ReadResult odt = readOpenDocumentText(packages::odt(
        "<text:list text:style-name=\"N\"><text:list-item><text:p>a</text:p></text:list-item></text:list>"
        "<text:list text:style-name=\"S\"><text:list-item><text:p>b</text:p></text:list-item></text:list>",
        "<text:list-style style:name=\"N\"><text:list-level-style-number text:level=\"1\" style:num-format=\"\"/></text:list-style>"
        "<text:list-style style:name=\"S\"><text:list-level-style-number text:level=\"1\" style:num-format=\"\" style:num-suffix=\")\"/></text:list-style>",
        QByteArray()));
    QVERIFY(!odt.error);
    QCOMPARE(items(odt.document), QStringLiteral("-L"));
    QCOMPARE(render(odt.document), QStringLiteral("a|)\\tb"));
}

// A document's tables: per table its rows, per row "left/align:" and its
// cells as right edge, merge across and down (- none, F first, C
// continue), first paragraph and paragraph count, shading, borders
// [top/left/bottom/right] when any.
QString renderTables(const model::Document &d)
{
    QStringList tables;
    for (const model::Table &t : d.tables) {
        QStringList rows;
        for (const model::TableRow &r : t.rows) {
            QStringList cells;
            for (const model::TableCell &c : r.cells)
                cells << QStringLiteral("%1%2%3@%4+%5%6").arg(c.right).arg("-FC"[int(c.horizontal)]).arg("-FC"[int(c.vertical)])
                             .arg(c.firstParagraph).arg(c.paragraphCount)
                             .arg(c.shading ? QStringLiteral("#%1").arg(*c.shading, 6, 16, QChar(u'0')) : QString())
                         + (c.borders == std::array<int, 4>{} ? QString()
                                : QStringLiteral("[%1/%2/%3/%4]").arg(c.borders[0]).arg(c.borders[1]).arg(c.borders[2]).arg(c.borders[3]));
            rows << QStringLiteral("%1/%2:").arg(r.left).arg(r.align) + cells.join(u' ');
        }
        tables << rows.join(QStringLiteral(" | "));
    }
    return tables.join(QStringLiteral(" || "));
}

void tst_formats_reader::tables_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    auto cell = [](const QByteArray &tcPr, const QByteArray &content) {
        return "<w:tc>" + (tcPr.isEmpty() ? QByteArray() : "<w:tcPr>" + tcPr + "</w:tcPr>") + content + "</w:tc>";
    };
    QTest::newRow("docx: grid widths, a cell across two columns, cells merged down, shading")
        << packages::docx(para(run("prima")) + "<w:tbl><w:tblPr><w:jc w:val=\"center\"/><w:tblInd w:w=\"100\"/></w:tblPr>"
                          "<w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"1000\"/></w:tblGrid>"
                          "<w:tr>" + cell("<w:vMerge w:val=\"restart\"/>", para(run("a1"))) + cell("<w:gridSpan w:val=\"2\"/><w:shd w:fill=\"FFFF00\"/>", para(run("bc1")) + para(run("bc1'")))
                          + "</w:tr><w:tr>" + cell("<w:vMerge/>", para({})) + cell({}, para(run("b2"))) + cell("<w:vAlign w:val=\"bottom\"/>", {}) + "</w:tr></w:tbl>" + para(run("dopo")))
        << "prima\r\na1\r\nbc1\r\nbc1'\r\n\r\nb2\r\n\r\ndopo" << "100/1:2100-F@1+1 6100--@2+2#ffff00 | 100/1:2100-C@4+1 5100--@5+1 6100--@6+1";
    const QByteArray gridStyle =
        "<w:style w:type=\"table\" w:styleId=\"Base\"><w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"4\"/><w:left w:val=\"single\" w:sz=\"4\"/>"
        "<w:bottom w:val=\"single\" w:sz=\"4\"/><w:right w:val=\"single\" w:sz=\"4\"/><w:insideH w:val=\"single\" w:sz=\"2\"/></w:tblBorders></w:tblPr>"
        "<w:tcPr><w:shd w:val=\"clear\" w:fill=\"EEEEEE\"/></w:tcPr></w:style>"
        "<w:style w:type=\"table\" w:styleId=\"Grid\"><w:basedOn w:val=\"Base\"/><w:tblPr><w:tblBorders><w:insideV w:val=\"single\" w:sz=\"2\"/>"
        "</w:tblBorders></w:tblPr></w:style>";
    const QByteArray twoByTwo = "<w:tblGrid><w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"1000\"/></w:tblGrid><w:tr>" + cell({}, para(run("a")))
        + cell("<w:tcBorders><w:top w:val=\"double\" w:sz=\"12\"/><w:right w:val=\"nil\"/></w:tcBorders><w:shd w:fill=\"auto\"/>", para(run("b")))
        + "</w:tr><w:tr>" + cell("<w:shd w:fill=\"FF0000\"/>", para(run("c"))) + cell({}, para(run("d"))) + "</w:tr></w:tbl>";
    QTest::newRow("docx: borders from the table's style and its parent, the outer sides and the lines inside; a cell's own win")
        << packages::docx("<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/></w:tblPr>" + twoByTwo, gridStyle)
        << "a\r\nb\r\nc\r\nd" << "0/0:1000--@0+1#eeeeee[10/10/5/5] 2000--@1+1[30/5/5/0] | 0/0:1000--@2+1#ff0000[5/10/10/5] 2000--@3+1#eeeeee[5/5/10/10]";
    QTest::newRow("docx: the table's own borders over its style's, none for a line that is none")
        << packages::docx("<w:tbl><w:tblPr><w:tblStyle w:val=\"Grid\"/><w:tblBorders><w:top w:val=\"none\"/><w:insideV w:val=\"single\"/></w:tblBorders>"
                          "<w:shd w:fill=\"00FF00\"/></w:tblPr>" + twoByTwo, gridStyle)
        << "a\r\nb\r\nc\r\nd" << "0/0:1000--@0+1#00ff00[0/10/5/15] 2000--@1+1[30/15/5/0] | 0/0:1000--@2+1#ff0000[5/10/10/15] 2000--@3+1#00ff00[5/15/10/10]";
    const QByteArray bands = "<w:style w:type=\"table\" w:styleId=\"Bande\"><w:tblStylePr w:type=\"band1Horz\"><w:tcPr><w:shd w:fill=\"AAAAAA\"/>"
                             "</w:tcPr></w:tblStylePr><w:tblStylePr w:type=\"band2Horz\"><w:tcPr><w:shd w:fill=\"BBBBBB\"/></w:tcPr></w:tblStylePr></w:style>"
                             "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"Pred\"><w:tcPr><w:shd w:fill=\"CCCCCC\"/></w:tcPr></w:style>";
    QByteArray banded = "<w:tbl><w:tblPr><w:tblStyle w:val=\"Bande\"/><w:tblStyleRowBandSize w:val=\"2\"/><w:tblLook w:val=\"0000\"/></w:tblPr>";
    for (const char *text : {"1", "2", "3", "4", "5"})
        banded += "<w:tr>" + cell({}, para(run(text))) + "</w:tr>";
    QTest::newRow("docx: row bands two rows high as the table states; a table without properties in the default table style")
        << packages::docx(banded + "</w:tbl><w:tbl><w:tr>" + cell({}, para(run("6"))) + "</w:tr></w:tbl>", bands)
        << "1\r\n2\r\n3\r\n4\r\n5\r\n6"
        << "0/0:1440--@0+1#aaaaaa | 0/0:1440--@1+1#aaaaaa | 0/0:1440--@2+1#bbbbbb | 0/0:1440--@3+1#bbbbbb | 0/0:1440--@4+1#aaaaaa"
           " || 0/0:1440--@5+1#cccccc";
    QTest::newRow("docx: a table inside a cell gives its text to the cell")
        << packages::docx("<w:tbl><w:tr>" + cell({}, para(run("fuori")) + "<w:tbl><w:tr>" + cell({}, para(run("dentro"))) + "</w:tr></w:tbl>") + "</w:tr></w:tbl>")
        << "fuori\r\ndentro" << "0/0:1440--@0+2";
}

void tst_formats_reader::odtTables()
{
    // Cell styles: a border on every side, each side of its own, none, a
    // double line as wide as one of its lines, shading; a covered cell under
    // a merged one has its own part's style.
    const QByteArray automatic =
        "<style:style style:name=\"A\" style:family=\"table-cell\"><style:table-cell-properties fo:border=\"0.5pt solid #000000\" "
        "fo:background-color=\"#ffff00\"/></style:style>"
        "<style:style style:name=\"B\" style:family=\"table-cell\"><style:table-cell-properties fo:border-top=\"none\" fo:border-left=\"0.06pt solid #000000\" "
        "fo:border-bottom=\"2pt dotted #ff0000\" fo:border-right=\"thin solid\" fo:background-color=\"transparent\"/></style:style>"
        "<style:style style:name=\"C\" style:family=\"table-cell\"><style:table-cell-properties fo:border=\"0.75pt double #808080\" "
        "style:border-line-width=\"0.0035in 0.0035in 0.0035in\" fo:border-top=\"none\"/></style:style>";
    const QByteArray body =
        "<table:table><table:table-column table:number-columns-repeated=\"2\"/><table:table-row>"
        "<table:table-cell table:style-name=\"A\"><text:p>a</text:p></table:table-cell>"
        "<table:table-cell table:style-name=\"B\" table:number-rows-spanned=\"2\"><text:p>b</text:p></table:table-cell></table:table-row>"
        "<table:table-row><table:table-cell><text:p>c</text:p></table:table-cell><table:covered-table-cell table:style-name=\"C\"/>"
        "</table:table-row></table:table>";
    for (const QByteArray &data : {packages::odt(body, automatic), packages::fodt(body, automatic)}) {
        const ReadResult r = read(data);
        QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
        QCOMPARE(renderTables(r.document), QStringLiteral("0/0:1440--@0+1#ffff00[10/10/10/10] 2880-F@1+1[0/1/40/15] | 0/0:1440--@2+1 2880-C@3+1[0/5/5/5]"));
    }
}

void tst_formats_reader::tableStyleParts_data()
{
    QTest::addColumn<QByteArray>("look");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tables");
    // Each part of the style marks the text of its cells its own way and
    // shades them or draws a line.
    QTest::newRow("every part shown, by the attributes: bands, first and last row and column, corners, in Word's order")
        << QByteArray("<w:tblLook w:firstRow=\"1\" w:lastRow=\"1\" w:firstColumn=\"1\" w:lastColumn=\"1\" w:noHBand=\"0\" w:noVBand=\"0\"/>")
        << "{0 0 0 0 160}[b,s,10]a|{0 0 0 0 160}[b]b|{0 0 0 0 160}[b,#00ff00]c|{0 0 0 0 160}[s]d|{0 0 0 0 160}e|{0 0 0 0 160}[#00ff00]f|{0 0 0 0 160}[i,s]g|{0 0 0 0 160}[i]h|{0 0 0 0 160}[i,#ff0000]i|x|{0 0 0 0 100}y"
        << "0/0:1000--@0+1#000080[10/10/10/10] 2000--@1+1#000080[10/10/10/10] 3000--@2+1#000080[10/10/10/10] | "
           "0/0:1000--@3+1#eeeeee[10/10/10/10] 2000--@4+1#eeeeee[10/10/10/10] 3000--@5+1#eeeeee[10/10/10/10] | "
           "0/0:1000--@6+1[30/10/10/10] 2000--@7+1#dddddd[30/10/10/10] 3000--@8+1[30/10/10/10] || 0/0:1440--@9+1#ffff00 | 0/0:1440--@10+1";
    QTest::newRow("none of the parts, by the older bit mask: the whole table's")
        << QByteArray("<w:tblLook w:val=\"0600\"/>") << "{0 0 0 0 160}a|{0 0 0 0 160}b|{0 0 0 0 160}c|{0 0 0 0 160}d|{0 0 0 0 160}e|{0 0 0 0 160}f|{0 0 0 0 160}g|{0 0 0 0 160}h|{0 0 0 0 160}i|x|{0 0 0 0 100}y"
        << "0/0:1000--@0+1[10/10/10/10] 2000--@1+1[10/10/10/10] 3000--@2+1[10/10/10/10] | "
           "0/0:1000--@3+1[10/10/10/10] 2000--@4+1[10/10/10/10] 3000--@5+1[10/10/10/10] | "
           "0/0:1000--@6+1[10/10/10/10] 2000--@7+1[10/10/10/10] 3000--@8+1[10/10/10/10] || 0/0:1440--@9+1#ffff00 | 0/0:1440--@10+1";
    QTest::newRow("no look: the first row and column and the row bands")
        << QByteArray() << "{0 0 0 0 160}[b,s,10]a|{0 0 0 0 160}[b]b|{0 0 0 0 160}[b]c|{0 0 0 0 160}[s]d|{0 0 0 0 160}e|{0 0 0 0 160}f|{0 0 0 0 160}[s]g|{0 0 0 0 160}h|{0 0 0 0 160}i|x|{0 0 0 0 100}y"
        << "0/0:1000--@0+1#000080[10/10/10/10] 2000--@1+1#000080[10/10/10/10] 3000--@2+1#000080[10/10/10/10] | "
           "0/0:1000--@3+1#eeeeee[10/10/10/10] 2000--@4+1#eeeeee[10/10/10/10] 3000--@5+1#eeeeee[10/10/10/10] | "
           "0/0:1000--@6+1[10/10/10/10] 2000--@7+1[10/10/10/10] 3000--@8+1[10/10/10/10] || 0/0:1440--@9+1#ffff00 | 0/0:1440--@10+1";
}

void tst_formats_reader::tableStyleParts()
{
    // A table in a style with a part for every kind of cell, as the
    // table's look shows them (its paragraphs keep the default paragraph
    // style's spacing, which the style does not change); a table naming no
    // style has the document's default table style, whose paragraph spacing
    // comes after the default paragraph style's and before another
    // paragraph style's.
    QFETCH(QByteArray, look);
    QFETCH(QString, text);
    QFETCH(QString, tables);
    auto part = [](const char *type, const QByteArray &rPr, const QByteArray &tcPr = {}) {
        return "<w:tblStylePr w:type=\"" + QByteArray(type) + "\">" + (rPr.isEmpty() ? QByteArray() : "<w:rPr>" + rPr + "</w:rPr>")
            + (tcPr.isEmpty() ? QByteArray() : "<w:tcPr>" + tcPr + "</w:tcPr>") + "</w:tblStylePr>";
    };
    const QByteArray line = "w:val=\"single\" w:sz=\"4\"/>";
    const QByteArray styles =
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:pPr><w:spacing w:after=\"160\"/></w:pPr></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Citazione\"><w:basedOn w:val=\"Normal\"/><w:pPr><w:spacing w:after=\"100\"/></w:pPr></w:style>"
        "<w:style w:type=\"table\" w:styleId=\"Base\"><w:tblPr><w:tblBorders><w:top " + line + "<w:left " + line + "<w:bottom " + line
        + "<w:right " + line + "<w:insideH " + line + "<w:insideV " + line + "</w:tblBorders></w:tblPr>" + part("firstRow", "<w:b/>")
        + "</w:style><w:style w:type=\"table\" w:styleId=\"Parti\"><w:basedOn w:val=\"Base\"/><w:tblPr><w:tblStyleRowBandSize w:val=\"1\"/>"
        "<w:tblStyleColBandSize w:val=\"1\"/></w:tblPr>"
        + part("firstRow", {}, "<w:shd w:val=\"clear\" w:fill=\"000080\"/>")
        + part("lastRow", "<w:i/>", "<w:tcBorders><w:top w:val=\"double\" w:sz=\"12\"/></w:tcBorders>") + part("firstCol", "<w:strike/>")
        + part("lastCol", "<w:color w:val=\"00FF00\"/>") + part("band1Horz", {}, "<w:shd w:val=\"clear\" w:fill=\"EEEEEE\"/>")
        + part("band1Vert", {}, "<w:shd w:val=\"clear\" w:fill=\"DDDDDD\"/>") + part("nwCell", "<w:sz w:val=\"20\"/>")
        + part("seCell", "<w:color w:val=\"FF0000\"/>") + "</w:style>"
        "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"Predefinita\"><w:pPr><w:spacing w:after=\"0\"/></w:pPr>"
        + part("firstRow", {}, "<w:shd w:val=\"clear\" w:fill=\"FFFF00\"/>") + "</w:style>";
    auto cell = [](const QByteArray &text, const QByteArray &pPr = {}) {
        return "<w:tc>" + para(run(text), pPr) + "</w:tc>";
    };
    QByteArray body = "<w:tbl><w:tblPr><w:tblStyle w:val=\"Parti\"/>" + look + "</w:tblPr><w:tblGrid><w:gridCol w:w=\"1000\"/>"
                      "<w:gridCol w:w=\"1000\"/><w:gridCol w:w=\"1000\"/></w:tblGrid>";
    for (const char *row : {"abc", "def", "ghi"})
        body += "<w:tr>" + cell(QByteArray(1, row[0])) + cell(QByteArray(1, row[1])) + cell(QByteArray(1, row[2])) + "</w:tr>";
    body += "</w:tbl><w:tbl><w:tblPr><w:tblLook w:val=\"0020\"/></w:tblPr><w:tr>" + cell("x") + "</w:tr><w:tr>"
            + cell("y", "<w:pStyle w:val=\"Citazione\"/>") + "</w:tr></w:tbl>";
    const ReadResult r = read(packages::docx(body, styles));
    QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
    QCOMPARE(render(r.document), text);
    QCOMPARE(renderTables(r.document), tables);
}

void tst_formats_reader::tables()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const ReadResult r = read(data);
    QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
    QCOMPARE(r.document.plainText(), text);
    QCOMPARE(renderTables(r.document), expected);
}

void tst_formats_reader::pictures_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("problem");
    const QByteArray inlineDrawing = "<w:drawing><wp:inline><wp:extent cx=\"914400\" cy=\"457200\"/><a:graphic><a:graphicData>"
                                     "<a:blip r:embed=\"p\"/></a:graphicData></a:graphic></wp:inline></w:drawing>";
    QTest::newRow("docx: a PNG at its drawing's size") << docxWithPicture(Png, inlineDrawing) << "a{picture 0 1440x720, 32 bytes}[]b" << "";
    QTest::newRow("docx: a JPEG in VML") << docxWithPicture(Jpeg, "<w:pict><v:shape style=\"width:36pt;height:18pt\"><v:imagedata r:id=\"p\"/></v:shape></w:pict>")
                                         << "a{picture 1 720x360, 24 bytes}[]b" << "";
    QTest::newRow("docx: a GIF that does not decode") << docxWithPicture(Gif, inlineDrawing) << "ab" << "pictures not kept: 1";
    const QByteArray linked = "<w:drawing><wp:inline><wp:extent cx=\"914400\" cy=\"457200\"/><a:graphic><a:graphicData>"
                              "<a:blip r:link=\"l\"/></a:graphicData></a:graphic></wp:inline></w:drawing>";
    const QString linkedPicture = QStringLiteral("a picture linked to a file outside the document is not read: \"file:///C:/Immagini/foto.png\"");
    QTest::newRow("docx: a picture linked to a file outside the package is never fetched") << docxWithPicture(Png, linked) << "ab" << linkedPicture;
    QTest::newRow("docx: a picture in VML linked outside the package") << docxWithPicture(Png, "<w:pict><v:shape><v:imagedata r:id=\"l\"/></v:shape></w:pict>")
                                                                        << "ab" << linkedPicture;
    QByteArray both = linked;
    both.replace("r:link=\"l\"", "r:embed=\"p\" r:link=\"l\"");
    QTest::newRow("docx: a linked picture with its copy in the package: the copy") << docxWithPicture(Png, both) << "a{picture 0 1440x720, 32 bytes}[]b" << "";
    packages::Entries odt = packages::odtEntries("<text:p>a<draw:frame svg:width=\"1in\" svg:height=\"0.5in\"><draw:image xlink:href=\"Pictures/1.jpg\"/>"
                                                 "</draw:frame>b</text:p>");
    odt.append({QStringLiteral("Pictures/1.jpg"), Jpeg});
    QTest::newRow("odt: a JPEG at its frame's size") << packages::zip(odt) << "a{picture 1 1440x720, 24 bytes}[]b" << "";
    QTest::newRow("odt: a picture linked to a file outside the package is never fetched")
        << packages::odt("<text:p>a<draw:frame><draw:image xlink:href=\"../foto.png\"/></draw:frame>b</text:p>") << "ab"
        << "a picture linked to a file outside the document is not read: \"../foto.png\"";
    QTest::newRow("fodt: a picture linked to a file beside it is never fetched")
        << packages::fodt("<text:p>a<draw:frame><draw:image xlink:href=\"file:///C:/Immagini/foto.png\"/></draw:frame>b</text:p>") << "ab"
        << "a picture linked to a file outside the document is not read: \"file:///C:/Immagini/foto.png\"";
    QTest::newRow("fodt: a linked picture with its copy beside the link: the copy")
        << packages::fodt("<text:p>a<draw:frame svg:width=\"2in\" svg:height=\"1in\"><draw:image xlink:href=\"foto.png\"><office:binary-data>"
                          + Png.toBase64() + "</office:binary-data></draw:image></draw:frame>b</text:p>")
        << "a{picture 0 2880x1440, 32 bytes}[]b" << "";
    QTest::newRow("odt: a frame's picture whose other copy is missing: the one there, nothing lost")
        << [&] {
               packages::Entries e = packages::odtEntries("<text:p>a<draw:frame svg:width=\"1in\" svg:height=\"0.5in\"><draw:image xlink:href=\"Pictures/1.svg\"/>"
                                                          "<draw:image xlink:href=\"Pictures/1.jpg\"/></draw:frame>b</text:p>");
               e.append({QStringLiteral("Pictures/1.jpg"), Jpeg});
               return packages::zip(e);
           }()
        << "a{picture 1 1440x720, 24 bytes}[]b" << "a picture's data is missing: \"Pictures/1.svg\"";
    QTest::newRow("fodt: a PNG inline") << packages::fodt("<text:p>a<draw:frame svg:width=\"2in\" svg:height=\"1in\"><draw:image><office:binary-data>"
                                                          + Png.toBase64() + "</office:binary-data></draw:image></draw:frame>b</text:p>")
                                        << "a{picture 0 2880x1440, 32 bytes}[]b" << "";
}

void tst_formats_reader::pictures()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);
    QFETCH(QString, problem);
    const ReadResult r = read(data);
    QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
    QCOMPARE(render(r.document), expected);
    QCOMPARE(r.document.plainText(), QStringLiteral("ab"));
    // What is not kept is named when the document is opened.
    QCOMPARE(r.notKept.value(NotKept::Pictures), expected.contains(QLatin1String("{picture")) ? 0 : 1);
    if (!problem.isEmpty())
        QVERIFY2(r.problems.contains(problem), qPrintable(r.problems.join(u'\n')));
}

void tst_formats_reader::svgDrawnAtItsShownSize()
{
    // An SVG without a picture of it beside it is drawn at twice its shown
    // size (an inch: 192 pixels) and kept as that PNG.
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\"><rect width=\"40\" height=\"20\" fill=\"#ff0000\"/></svg>";
    const ReadResult r = read(packages::fodt("<text:p>a<draw:frame svg:width=\"1in\" svg:height=\"0.5in\"><draw:image><office:binary-data>"
                                             + svg.toBase64() + "</office:binary-data></draw:image></draw:frame>b</text:p>"));
    QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
    QCOMPARE(r.document.pictures.size(), 1);
    const model::Picture &p = r.document.pictures.first();
    QCOMPARE(int(p.kind), int(model::PictureKind::Png));
    QCOMPARE(p.goalWidth, 1440);
    QCOMPARE(p.goalHeight, 720);
    const QImage image = QImage::fromData(p.data, "PNG");
    QCOMPARE(image.size(), QSize(192, 96));
    QCOMPARE(image.pixelColor(96, 48), QColor(Qt::red));
    QVERIFY(r.notKept.isEmpty());
}

void tst_formats_reader::page_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected"); // width height left right top bottom landscape; empty: no page
    QTest::newRow("docx: A4 landscape, its margins")
        << packages::docx(para(run("a")) + "<w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"
                          "<w:pgMar w:top=\"1134\" w:right=\"1000\" w:bottom=\"1134\" w:left=\"1417\" w:header=\"708\"/></w:sectPr>")
        << "16838 11906 1417 1000 1134 1134 1";
    QTest::newRow("docx: no section properties") << packages::docx(para(run("a"))) << "";
    QTest::newRow("docx: the first section's page, which the first page shows, not the last one's")
        << packages::docx(para(run("a"), "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" w:right=\"1134\" "
                                         "w:bottom=\"1133\" w:left=\"1417\"/></w:sectPr>")
                          + para(run("b")) + "<w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"
                          "<w:pgMar w:top=\"850\" w:right=\"567\" w:bottom=\"567\" w:left=\"567\"/></w:sectPr>")
        << "11906 16838 1417 1134 1417 1133 0";
    packages::Entries odt = packages::odtEntries("<text:p>a</text:p>");
    odt[1].second = "<office:document-styles " + QByteArray(packages::odfNamespaces()) + "><office:automatic-styles><style:page-layout style:name=\"pm1\">"
                    "<style:page-layout-properties fo:page-width=\"21cm\" fo:page-height=\"29.7cm\" fo:margin-top=\"2cm\" fo:margin-bottom=\"2cm\" "
                    "fo:margin-left=\"2.5cm\" fo:margin-right=\"1in\"/></style:page-layout></office:automatic-styles><office:master-styles>"
                    "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"/></office:master-styles></office:document-styles>";
    QTest::newRow("odt: A4 portrait from the first master page's layout") << packages::zip(odt) << "11906 16838 1417 1440 1134 1134 0";
}

void tst_formats_reader::page()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);
    const ReadResult r = read(data);
    QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
    QCOMPARE(r.document.page.has_value(), !expected.isEmpty());
    if (const auto &p = r.document.page)
        QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5 %6 %7").arg(p->width).arg(p->height).arg(p->marginLeft).arg(p->marginRight)
                     .arg(p->marginTop).arg(p->marginBottom).arg(int(p->landscape)),
                 expected);
}

void tst_formats_reader::openingTellsWhatIsNotKept()
{
    // The file layer's read gives the kinds of content left out, which Open
    // names to the teacher as it does for RTF.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lettera.docx"));
    QVERIFY(testfiles::writeBytes(file, packages::docx(para(run("a") + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>"
                                                            "<w:r><w:commentReference w:id=\"0\"/></w:r>")
                                                       + "<w:sectPr><w:headerReference r:id=\"h\"/><w:footerReference r:id=\"f\"/></w:sectPr>")));
    docfile::ReadNotes notes;
    const docfile::Content content = docfile::ReadFile(file, &notes);
    QVERIFY(std::holds_alternative<rtf::Document>(content));
    QCOMPARE(notes.dropped[rtf::Dropped::Footnotes], 1);
    QCOMPARE(notes.dropped[rtf::Dropped::Annotations], 1);
    QCOMPARE(notes.dropped[rtf::Dropped::HeadersFooters], 2);
    QCOMPARE(notes.dropped[rtf::Dropped::Pictures], 0);
}

void tst_formats_reader::reportsWhatIsNotKept_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("problem");
    QTest::newRow("docx: a circular style") << packages::docx(para(run("a"), "<w:pStyle w:val=\"A\"/>"),
        "<w:style w:type=\"paragraph\" w:styleId=\"A\"><w:basedOn w:val=\"A\"/></w:style>") << "styles: \"A\" is based on itself";
    QTest::newRow("docx: a missing style") << packages::docx(para(run("a"), "<w:pStyle w:val=\"X\"/>"), "<w:style w:type=\"paragraph\" w:styleId=\"A\"/>")
                                           << "styles: no style \"X\"";
    QTest::newRow("docx: a table inside a table")
        << packages::docx("<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc>" + para(run("a")) + "</w:tc></w:tr></w:tbl></w:tc></w:tr></w:tbl>")
        << "tables inside tables or text boxes not kept: 1";
    QTest::newRow("docx: a footnote whose text is missing") << packages::docx(para("<w:r><w:footnoteReference w:id=\"1\"/></w:r>")) << "footnotes not kept: 1";
    QTest::newRow("docx: a picture whose data is missing")
        << packages::docx(para("<w:r><w:drawing><a:blip r:embed=\"rId9\"/></w:drawing></w:r>")) << "a picture's data is missing: \"rId9\"";
    QTest::newRow("odt: a circular style") << packages::odt("<text:p text:style-name=\"A\">a</text:p>",
        "<style:style style:name=\"A\" style:family=\"paragraph\" style:parent-style-name=\"A\"/>") << "styles: \"A\" is its own parent";
    QTest::newRow("odt: a missing style") << packages::odt("<text:p text:style-name=\"X\">a</text:p>") << "styles: no paragraph style \"X\"";
    QTest::newRow("odt: a comment") << packages::odt("<text:p>a<office:annotation><text:p>c</text:p></office:annotation></text:p>") << "comments not kept: 1";
    QTest::newRow("odt: a picture whose data is missing")
        << packages::odt("<text:p><draw:frame><draw:image xlink:href=\"Pictures/none.png\"/></draw:frame></text:p>")
        << "a picture's data is missing: \"Pictures/none.png\"";
}

void tst_formats_reader::reportsWhatIsNotKept()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, problem);
    const ReadResult r = read(data);
    QVERIFY2(!r.error, qPrintable(r.error.value_or(QString())));
    QVERIFY2(r.problems.contains(problem), qPrintable(r.problems.join(u'\n')));
}

QTEST_GUILESS_MAIN(tst_formats_reader)
#include "tst_formats_reader.moc"
