// Reading in pieces gives exactly what reading in one go gives: the same
// text, formats in the same order, the same runs, paragraphs and problems.
// Tiny pieces put a piece's start at nearly every '{', so that each way a
// guess about the state there can be wrong is met. Writing in parts gives
// the same bytes as writing in one go.
#include "rtf/RtfModel.h"
#include "rtf/RtfPieces.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QtTest>

using namespace rtf;

namespace {

// Everything the reader gives, storage layout included, as text to compare.
QString dump(const ReadResult &r)
{
    const Document &d = r.document;
    QString out;
    QTextStream s(&out);
    for (const CharFormat &f : d.formats)
        s << "F " << f.bold << f.italic << f.underline << ' ' << f.font << ' ' << f.sizePt << ' '
          << (f.color ? qint64(*f.color) : -1) << '\n';
    for (const Run &run : d.runs)
        s << "R " << run.start << ' ' << run.length << ' ' << run.format << '\n';
    for (const Paragraph &p : d.paragraphs)
        s << "P " << int(p.alignment) << ' ' << p.firstRun << ' ' << p.runCount << '\n';
    for (const Problem &p : r.problems)
        s << "! " << p.position << ' ' << p.message << '\n';
    s << "T " << d.text << '\n';
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A long document in the ways real writers lay theirs out: a header, then
// paragraphs of runs in groups, some formats set outside the groups, escapes,
// fields, list labels, tables and skipped destinations.
QByteArray bigDocument(int paragraphs)
{
    QRandomGenerator rng(20261223);
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                     "{\\f1\\froman\\fcharset0 Times New Roman;}}{\\colortbl;\\red255\\green0\\blue0;"
                     "\\red0\\green0\\blue255;}{\\*\\generator test;}\\uc1\n";
    const char *words[] = {"casa", "perch\\'e9", "citt\\u224\\'e0", "\\{graffe\\}", "caff\\u232?", "\\\\", "mare",
                           "\\tab", "\\~", "\\u8364\\'80", "scuola", "\\emdash"};
    const char *formats[] = {"\\b", "\\i", "\\ul", "\\b0", "\\plain", "\\f1", "\\fs28", "\\cf1", "\\cf2", "\\i\\b", ""};
    const char *aligns[] = {"\\ql", "\\qc", "\\qr", "\\qj", ""};
    for (int p = 0; p < paragraphs; ++p) {
        const int kind = int(rng.bounded(10));
        out += "\\pard\\plain ";
        out += aligns[rng.bounded(5)];
        if (kind == 0)
            out += "\\b "; // a format set outside the run groups
        if (kind == 1)
            out += "{\\listtext 1.\\tab}";
        if (kind == 2)
            out += "\\trowd\\cellx1000\\cellx2000 {a\\cell}{b\\cell}\\row ";
        const int runs = 1 + int(rng.bounded(8));
        for (int r = 0; r < runs; ++r) {
            out += '{';
            out += formats[rng.bounded(11)];
            if (rng.bounded(4) == 0)
                out += "{\\*\\listtag0}";
            out += ' ';
            const int n = 1 + int(rng.bounded(12));
            for (int w = 0; w < n; ++w) {
                out += words[rng.bounded(12)];
                out += ' ';
            }
            if (rng.bounded(6) == 0)
                out += "{\\i nested {\\b deeper} back}";
            if (rng.bounded(20) == 0)
                out += "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}";
            out += '}';
        }
        if (kind == 3)
            out += "{\\qc centred\\par}"; // a paragraph that ends inside a group
        out += "\\par\n";
    }
    out += "}";
    return out;
}

} // namespace

class tst_rtf_pieces : public QObject {
    Q_OBJECT
private slots:
    void sameAsInOrder_data();
    void sameAsInOrder();
    void fixturesAndCorpus_data();
    void fixturesAndCorpus();
    void bigDocument_data();
    void bigDocument();
    void writeInParts_data();
    void writeInParts();
};

void tst_rtf_pieces::sameAsInOrder_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<bool>("taken"); // some piece must be taken, not read again
    const QByteArray head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times;}}"
                            "{\\colortbl;\\red255\\green0\\blue0;}";
    QTest::newRow("bold set outside the groups") << head + "\\b outer {a}{\\i b}{\\b0 c}{\\plain d} tail\\par}" << true;
    QTest::newRow("alignment from the outer group") << head + "\\qc {x\\par}{y}\\par \\pard {z}\\par}" << true;
    QTest::newRow("groups closed into outer ones") << head + "{\\b {\\i {x} y} z} w {q}{\\ul {r}{s}} t}" << true;
    QTest::newRow("font, size and colour inherited")
        << head + "\\f1\\fs40\\cf1 {x}{\\f0 y}{\\fs0 z}{\\cf0 w}{\\plain v} u}" << true;
    QTest::newRow("bad size keeps the outer one") << head + "\\fs30 {\\fs99999 a}{b}}" << true;
    QTest::newRow("hidden outside the groups") << head + "\\v {h}{i}\\v0 {j}{k}}" << false;
    QTest::newRow("two fallback characters outside") << head + "\\uc2 {\\u233 xxa}{\\u232 yyb}{c}}" << false;
    QTest::newRow("skipped group over several pieces")
        << head + "{\\*\\generator {a}{b}{c}{d}{e}} text {f}{g}{h}}" << true;
    QTest::newRow("binary data with braces") << head + "{a}\\bin6 {{{{{{ b {c}{d}}" << false;
    QTest::newRow("font table later") << head + "{a}{\\fonttbl{\\f2\\fcharset204 Cyr;}}{\\f2 \\'e4}{b}{c}}" << false;
    QTest::newRow("colour table later") << head + "{\\cf1 a}{\\colortbl;\\red0\\green9\\blue0;}{\\cf1 b}{c}}" << false;
    QTest::newRow("default font later") << head + "{\\f1 a}{\\deff1}{\\f1 b}{c}{d}}" << false;
    QTest::newRow("document closed early") << head + "{a}{b}}{c}{d}" << false;
    QTest::newRow("more closed than opened") << head + "{a}}}{b}}" << false;
    QTest::newRow("groups never closed") << head + "{a{b{c{d" << false;
    QTest::newRow("high surrogate before a brace") << head + "\\u-10179 {\\u-8704 x}{y}{z}}" << false;
    QTest::newRow("fallback pending at a brace") << head + "\\u233{x}{y}{z}}" << true;
    QTest::newRow("user properties") << head + "{\\upr{a}{\\*\\ud{\\u233 b}}}{c}{d}}" << true;
    QTest::newRow("double-byte document") << QByteArray("{\\rtf1\\ansi\\ansicpg932 {\\'82\\'a0}{x}{\\'95\\\\}{y}}") << true;
    const QByteArray cyrillic = "{\\rtf1\\ansi{\\fonttbl{\\f0 A;}{\\f1\\fcharset204 C;}}";
    QTest::newRow("font with its own code page, set in the groups")
        << cyrillic + "{\\f1 \\'e4}{x}{\\f1 \\'e0}{y\\'e0}}" << true;
    QTest::newRow("outer group in a font with its own code page") << cyrillic + "\\f1 {\\'e4}{\\'e0}{x}}" << false;
    QTest::newRow("default font with its own code page")
        << QByteArray("{\\rtf1\\ansi\\deff1{\\fonttbl{\\f0 A;}{\\f1\\fcharset204 C;}}{\\'e4}{\\'e0}{\\f0 \\'e0}}") << true;
    QTest::newRow("fonts read after the pieces began")
        << cyrillic.left(cyrillic.size() - 1) + "{\\f2\\fcharset238 E;}{\\f3\\fcharset161 G;}}{\\f2 \\'e4}{\\f3 \\'e0}{x}}" << false;
    QTest::newRow("fields and list labels")
        << head + "{\\field{\\*\\fldinst HYPERLINK}{\\fldrslt {link}}}{\\listtext 1.\\tab}{x}\\par}" << true;
    QTest::newRow("tables") << head + "\\trowd {a\\cell}{b\\cell}\\row {\\nestcell c}{\\nestrow}{d}\\par}" << true;
    QTest::newRow("sections, pages, empty paragraphs") << head + "{a}\\par\\par{\\sect}{b\\page}{\\par}{c}}" << true;
    QByteArray many = head;
    for (int i = 0; i < 300; ++i)
        many += "{\\fs99999 x}";
    QTest::newRow("more problems than are listed") << many + "}" << true;
    QByteArray deep = head;
    for (int i = 0; i < 1100; ++i)
        deep += "{x";
    for (int i = 0; i < 1100; ++i)
        deep += "}";
    QTest::newRow("deeper than the limit") << deep + "}" << false;
    QTest::newRow("text after the document") << head + "{a}{b}{c}}junk" << true;
}

void tst_rtf_pieces::sameAsInOrder()
{
    QFETCH(QByteArray, rtf);
    QFETCH(bool, taken);
    const QString expected = dump(readInOrder(rtf));
    int tookAny = 0;
    // A header of a few bytes starts pieces before the tables are read, one
    // of 120 after them.
    for (const qint64 header : {1, 120}) {
        for (const qint64 pieceBytes : {1, 3, 8, 20}) {
            int took = 0;
            QCOMPARE(dump(readInPieces(rtf, pieceBytes, 16, &took, header)), expected);
            tookAny += took;
        }
    }
    if (taken)
        QVERIFY(tookAny > 0);
}

void tst_rtf_pieces::fixturesAndCorpus_data()
{
    QTest::addColumn<QString>("path");
    QStringList roots{QStringLiteral(MIRVO_TEST_DATA)};
    const QString corpus = QStringLiteral(MIRVO_SHARED_DIR) + QStringLiteral("/corpus/rtf");
    if (QFileInfo::exists(corpus))
        roots << corpus;
    else
        qWarning("the shared RTF corpus is not present: only the fixtures are read");
    for (const QString &root : std::as_const(roots)) {
        QDirIterator it(root, {QStringLiteral("*.rtf")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files << it.next();
        files.sort();
        for (const QString &f : std::as_const(files))
            QTest::newRow(qPrintable(QDir(root).dirName() + '/' + QDir(root).relativeFilePath(f))) << f;
    }
}

void tst_rtf_pieces::fixturesAndCorpus()
{
    QFETCH(QString, path);
    const QByteArray data = readAll(path);
    const QString expected = dump(readInOrder(data));
    for (const qint64 pieceBytes : {64, 1000, 20000})
        QCOMPARE(dump(readInPieces(data, pieceBytes, 16)), expected);
}

void tst_rtf_pieces::bigDocument_data()
{
    QTest::addColumn<int>("pieces");
    QTest::newRow("2 pieces") << 2;
    QTest::newRow("16 pieces") << 16;
}

void tst_rtf_pieces::bigDocument()
{
    QFETCH(int, pieces);
    const QByteArray data = ::bigDocument(6000);
    QVERIFY(data.size() > 1000000);
    const ReadResult inOrder = readInOrder(data);
    QVERIFY(inOrder.problems.isEmpty());
    QVERIFY(inOrder.document.paragraphs.size() > 6000);
    const QString expected = dump(inOrder);
    int taken = 0;
    QCOMPARE(dump(readInPieces(data, 64 * 1024, pieces, &taken)), expected);
    QCOMPARE(taken, pieces - 1); // every piece fits: none is read again
    QCOMPARE(dump(read(data)), expected); // the way read() picks for this machine
}

void tst_rtf_pieces::writeInParts_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::newRow("empty") << QByteArray("{\\rtf1}");
    QTest::newRow("one paragraph") << QByteArray("{\\rtf1 {\\b a}b\\par}");
    QTest::newRow("fewer paragraphs than parts") << QByteArray("{\\rtf1\\qc a\\par\\qr {\\i b}\\par\\par c}");
    QTest::newRow("long document") << ::bigDocument(3000);
}

void tst_rtf_pieces::writeInParts()
{
    QFETCH(QByteArray, rtf);
    const Document doc = readInOrder(rtf).document;
    const QByteArray inOneGo = rtf::writeInParts(doc, 1);
    for (const int parts : {2, 3, 7, 16})
        QCOMPARE(rtf::writeInParts(doc, parts), inOneGo);
    QCOMPARE(write(doc), inOneGo);
    const ReadResult back = read(inOneGo);
    QVERIFY(back.problems.isEmpty());
    QCOMPARE(back.document, normalized(doc));
}

QTEST_GUILESS_MAIN(tst_rtf_pieces)
#include "tst_rtf_pieces.moc"
