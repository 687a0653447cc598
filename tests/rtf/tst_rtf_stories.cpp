// Headers, footers and notes: read where word processors put them, kept
// with their formatting, written back where they were, and no part of the
// document's plain text.
#include "rtf/Rtf.h"

#include <QtTest>

using namespace rtf;

namespace {

// A story's text with its marks: [b] bold, [^] superscript, {PAGE} {NUMPAGES}
// and {#} fields, each paragraph ending in '|'.
QString described(const Document &d)
{
    QString out;
    for (const Paragraph &p : d.paragraphs) {
        for (const Run &r : d.runsOf(p)) {
            const CharFormat &f = d.formatOf(r);
            QString text = d.textOf(r).toString();
            switch (f.field) {
            case model::Field::Page: text = QStringLiteral("{PAGE}"); break;
            case model::Field::NumPages: text = QStringLiteral("{NUMPAGES}"); break;
            case model::Field::NoteNumber: text = QStringLiteral("{#}"); break;
            case model::Field::SectionPages: text = QStringLiteral("{SECTIONPAGES:%1}").arg(text); break;
            case model::Field::None: break;
            }
            if (f.note >= 0)
                text = QStringLiteral("{note%1}").arg(f.note);
            if (f.vertical == model::VerticalAlign::Super)
                text.prepend(QLatin1String("[^]"));
            if (f.bold)
                text.prepend(QLatin1String("[b]"));
            out += text;
        }
        out += u'|';
    }
    return out;
}

// The groups that open with a destination, each with its braces.
QList<QByteArray> groupsOf(const QByteArray &rtf, const QByteArray &destination)
{
    QList<QByteArray> out;
    for (qsizetype from = rtf.indexOf("{" + destination); from >= 0; from = rtf.indexOf("{" + destination, from + 1)) {
        int depth = 0;
        for (qsizetype i = from; i < rtf.size(); ++i) {
            if (rtf[i] == '\\')
                ++i;
            else if (rtf[i] == '{')
                ++depth;
            else if (rtf[i] == '}' && --depth == 0) {
                out << rtf.mid(from, i + 1 - from);
                break;
            }
        }
    }
    return out;
}

} // namespace

class tst_rtf_stories : public QObject {
    Q_OBJECT
private slots:
    void furniture_data();
    void furniture();
    void notes_data();
    void notes();
    void noteNumbering_data();
    void noteNumbering();
    void furnitureForPages_data();
    void furnitureForPages();
};

void tst_rtf_stories::furniture_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("stories"); // "header all: text", in the file's order
    QTest::addColumn<bool>("titlePage");
    QTest::addColumn<bool>("facingPages");
    QTest::addColumn<QString>("text");
    QTest::newRow("header and footer with page fields, as Word writes them")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\sectd{\\header\\pard\\plain\\qc Scuola {\\b Media}\\par}"
                      "{\\footer\\pard\\plain Pagina {\\field{\\*\\fldinst {PAGE }}{\\fldrslt {3}}} di "
                      "{\\field{\\*\\fldinst NUMPAGES \\\\* MERGEFORMAT}{\\fldrslt 9}}\\par}\\pard Testo\\par}")
        << QStringList{"header all: Scuola [b]Media|", "footer all: Pagina {PAGE} di {NUMPAGES}|"} << false << false
        << "Testo";
    QTest::newRow("a section's count of pages, and page fields whose results are empty")
        << QByteArray("{\\rtf1{\\footer\\pard {\\field{\\*\\fldinst SECTIONPAGES \\\\* MERGEFORMAT}{\\fldrslt 4}} "
                      "{\\field{\\*\\fldinst{\\b PAGE}}{\\fldrslt }} {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt{}}} "
                      "{\\field{\\*\\fldinst SECTIONPAGES}}\\par}x}")
        << QStringList{"footer all: {SECTIONPAGES:4} {PAGE} {NUMPAGES} {SECTIONPAGES:1}|"} << false << false << "x";
    QTest::newRow("the page number as older writers give it")
        << QByteArray("{\\rtf1{\\footer\\pard\\plain Pagina {\\i\\chpgn}\\par}x}") << QStringList{"footer all: Pagina {PAGE}|"}
        << false << false << "x";
    QTest::newRow("first page and facing pages")
        << QByteArray("{\\rtf1\\facingp\\sectd\\titlepg{\\headerl L\\par}{\\headerr R\\par}{\\headerf F\\par}"
                      "{\\footerf\\pard G\\par}A\\par B}")
        << QStringList{"header left: L|", "header right: R|", "header first: F|", "footer first: G|"} << true
        << true << "A\r\nB";
    QTest::newRow("the page styles' copies are not read, the section's are")
        << QByteArray("{\\rtf1{\\*\\pgdsctbl{\\pgdsc0{\\header P\\par}}}\\sectd{\\header S\\par}x}")
        << QStringList{"header all: S|"} << false << false << "x";
    QTest::newRow("a story without its closing brace")
        << QByteArray("{\\rtf1 x{\\footer y") << QStringList{"footer all: y|"} << false << false << "x";
    QTest::newRow("a table and a picture in a header")
        << QByteArray("{\\rtf1{\\header\\trowd\\cellx2000\\cellx4000\\intbl a\\cell b\\cell\\row"
                      "{\\pict\\pngblip\\picw1\\pich1 89504e47}\\par}x}")
        << QStringList{"header all: a|b|\uFFFC|"} << false << false << "x";
}

void tst_rtf_stories::furniture()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, stories);
    QFETCH(bool, titlePage);
    QFETCH(bool, facingPages);
    QFETCH(QString, text);
    const ReadResult r = read(rtf);
    QVERIFY(!r.dropped.any());
    static const char *const kinds[] = {"header", "footer"};
    static const char *const pages[] = {"all", "left", "right", "first"};
    QStringList got;
    for (const model::Furniture &f : r.document.furniture)
        got << QStringLiteral("%1 %2: %3").arg(kinds[int(f.kind)], pages[int(f.pages)], described(f.story));
    QCOMPARE(got, stories);
    QCOMPARE(r.document.titlePage, titlePage);
    QCOMPARE(r.document.facingPages, facingPages);
    QCOMPARE(r.document.plainText(), text);
    // Written where they were and read back the same.
    const Document again = read(write(r.document)).document;
    QVERIFY(again == r.document);
    if (rtf.contains("trowd"))
        QCOMPARE(r.document.furniture.front().story.tables.size(), 1);
}

void tst_rtf_stories::notes_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("notes"); // "footnote 1: text" with the note's number
    QTest::addColumn<QString>("text");
    QTest::newRow("footnote as Word writes it")
        << QByteArray("{\\rtf1 Il gatto{\\cs15\\super\\chftn}{\\footnote\\pard\\plain{\\cs15\\super\\chftn} Un "
                      "{\\b felino}.} dorme.\\par}")
        << "Il gatto[^]{note0} dorme.|" << QStringList{"footnote 1: [^]{#} Un [b]felino.|"} << "Il gatto dorme.";
    QTest::newRow("footnote inside the mark's group, as LibreOffice writes it")
        << QByteArray("{\\rtf1 A{{\\super \\chftn{\\*\\footnote \\chftn\\pard\\plain Nota}}} B\\par}")
        << "A[^]{note0} B|" << QStringList{"footnote 1: [^]{#}Nota|"} << "A B";
    QTest::newRow("endnotes and footnotes numbered apart")
        << QByteArray("{\\rtf1 a{\\super\\chftn}{\\footnote\\ftnalt x}b{\\super\\chftn}{\\footnote y}"
                      "c{\\super\\chftn}{\\footnote\\ftnalt z}\\par}")
        << "a[^]{note0}b[^]{note1}c[^]{note2}|" << QStringList{"endnote 1: x|", "footnote 1: y|", "endnote 2: z|"}
        << "abc";
    QTest::newRow("a mark of the file's own")
        << QByteArray("{\\rtf1 a{\\super *}{\\footnote {\\super *} n}\\par}") << "a[^]*{note0}|"
        << QStringList{"footnote 0: [^]* n|"} << "a*";
    QTest::newRow("a note in a table's cell")
        << QByteArray("{\\rtf1\\trowd\\cellx3000\\intbl c{\\super\\chftn}{\\footnote n}\\cell\\row}")
        << "c[^]{note0}|" << QStringList{"footnote 1: n|"} << "c";
    QTest::newRow("a number, a list item's label, the note")
        << QByteArray("{\\rtf1{\\pn\\pnlvlbody\\pndec}\\chftn{\\pntext 1.\\tab}{\\footnote x} a\\par}") << "{note0} a|"
        << QStringList{"footnote 1: x|"} << " a";
    QTest::newRow("a number, a label kept as text, the note")
        << QByteArray("{\\rtf1{{\\pn}\\chftn{\\pntext2t}\\footnote x} a\\par}") << "t{note0} a|"
        << QStringList{"footnote 1: x|"} << "t a";
    QTest::newRow("a note inside a note is dropped, its text not read")
        << QByteArray("{\\rtf1 a\\chftn{\\footnote b{\\footnote c}}\\par}") << "a{note0}|"
        << QStringList{"footnote 1: b|"} << "a";
}

void tst_rtf_stories::notes()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, body);
    QFETCH(QStringList, notes);
    QFETCH(QString, text);
    const ReadResult r = read(rtf);
    QCOMPARE(described(r.document), body);
    const QList<int> numbers = r.document.noteNumbers();
    QStringList got;
    for (size_t i = 0; i < r.document.notes.size(); ++i) {
        const model::Note &n = r.document.notes[i];
        got << QStringLiteral("%1 %2: %3")
                   .arg(n.kind == model::NoteKind::Endnote ? "endnote" : "footnote")
                   .arg(numbers.at(qsizetype(i)))
                   .arg(described(n.story));
    }
    QCOMPARE(got, notes);
    QCOMPARE(r.document.plainText(), text);
    QCOMPARE(r.dropped[Dropped::Footnotes], rtf.count("\\footnote") - qsizetype(r.document.notes.size()));
    const Document again = read(write(r.document)).document;
    QVERIFY(again == r.document);
    // A note's last paragraph with text ends with its group: a \par more
    // would give it an empty paragraph in other word processors.
    const QList<QByteArray> groups = groupsOf(write(r.document), "\\footnote");
    QCOMPARE(groups.size(), qsizetype(r.document.notes.size()));
    for (size_t i = 0; i < r.document.notes.size(); ++i) {
        const Document &story = r.document.notes[i].story;
        const bool lastHasText = !story.paragraphs.isEmpty() && story.paragraphs.last().runCount > 0;
        QCOMPARE(groups[qsizetype(i)].endsWith("\\par\n}"), !lastHasText);
    }
}

void tst_rtf_stories::noteNumbering_data()
{
    QTest::addColumn<QByteArray>("words"); // before the text: a footnote, an endnote, a footnote
    QTest::addColumn<QStringList>("marks");
    QTest::newRow("Word's and LibreOffice's defaults") << QByteArray() << QStringList{"1", "i", "2"};
    QTest::newRow("the defaults, said") << QByteArray("\\ftnnar\\aftnnrlc") << QStringList{"1", "i", "2"};
    QTest::newRow("letters and a start") << QByteArray("\\ftnnalc\\ftnstart3\\aftnnar") << QStringList{"c", "1", "d"};
    QTest::newRow("capitals") << QByteArray("\\ftnnruc\\aftnnauc\\aftnstart26") << QStringList{"I", "Z", "II"};
    QTest::newRow("Chicago's symbols")
        << QByteArray("\\ftnnchi\\ftnstart4\\aftnnchi") << QStringList{"\u00a7", "*", "**"};
    QTest::newRow("a section's numbering is the document's")
        << QByteArray("\\ftnnar\\sectd\\sftnnauc\\saftnnar\\saftnstart5") << QStringList{"A", "5", "B"};
    QTest::newRow("starts out of range bounded")
        << QByteArray("\\ftnstart0\\aftnnar\\aftnstart99999") << QStringList{"1", "32767", "2"};
    QTest::newRow("a note's own words are not the document's")
        << QByteArray("\\chftn{\\footnote\\ftnnauc\\aftnnar\\ftnstart9 n}") << QStringList{"1", "2", "i", "3"};
}

// Read, shown in the marks, written back and read again the same.
void tst_rtf_stories::noteNumbering()
{
    QFETCH(QByteArray, words);
    QFETCH(QStringList, marks);
    const ReadResult r = read("{\\rtf1" + words + " a\\chftn{\\footnote x}b\\chftn{\\footnote\\ftnalt y}c\\chftn{\\footnote z}\\par}");
    QCOMPARE(r.document.noteMarks(), marks);
    QCOMPARE(r.problems.isEmpty(), !words.contains("99999"));
    const ReadResult again = read(write(r.document));
    QVERIFY(again.problems.isEmpty());
    QVERIFY(again.document == r.document);
    QCOMPARE(again.document.noteMarks(), marks);
}

void tst_rtf_stories::furnitureForPages_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("pages"); // the header's text on pages 1 to 4
    QTest::newRow("one header") << QByteArray("{\\rtf1{\\header H}x}") << "HHHH";
    QTest::newRow("first page") << QByteArray("{\\rtf1\\titlepg{\\header H}{\\headerf F}x}") << "FHHH";
    QTest::newRow("first page without its own: none")
        << QByteArray("{\\rtf1\\titlepg{\\header H}x}") << "-HHH";
    QTest::newRow("first page only when asked") << QByteArray("{\\rtf1{\\header H}{\\headerf F}x}") << "HHHH";
    QTest::newRow("left and right") << QByteArray("{\\rtf1\\facingp{\\headerl L}{\\headerr R}x}") << "RLRL";
    QTest::newRow("left and the default")
        << QByteArray("{\\rtf1\\facingp{\\header H}{\\headerl L}x}") << "HLHL";
    QTest::newRow("all three") << QByteArray("{\\rtf1\\facingp\\titlepg{\\headerl L}{\\headerr R}{\\headerf F}x}")
                               << "FLRL";
    QTest::newRow("only a right one without facing pages") << QByteArray("{\\rtf1{\\headerr R}x}") << "RRRR";
}

void tst_rtf_stories::furnitureForPages()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, pages);
    const Document d = read(rtf).document;
    QString got;
    for (int page = 1; page <= 4; ++page) {
        const Document *h = d.furnitureFor(model::FurnitureKind::Header, page);
        got += h ? h->plainText() : QStringLiteral("-");
    }
    QCOMPARE(got, pages);
    QVERIFY(!d.furnitureFor(model::FurnitureKind::Footer, 1));
}

QTEST_GUILESS_MAIN(tst_rtf_stories)
#include "tst_rtf_stories.moc"
