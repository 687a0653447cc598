// The reader on small hand-written documents: text, formatting, code pages,
// destinations and damaged input.
#include "rtf/Rtf.h"

#include <QtTest>

using namespace rtf;

Q_DECLARE_METATYPE(rtf::Alignment)

class tst_rtf_reader : public QObject {
    Q_OBJECT
private slots:
    void plainText_data();
    void plainText();
    void plainTextWithBytesToSpare_data();
    void plainTextWithBytesToSpare();
    void formatting_data();
    void formatting();
    void alignment_data();
    void alignment();
    void paragraphFormats_data();
    void paragraphFormats();
    void styles_data();
    void styles();
    void lists_data();
    void lists();
    void hyperlinks_data();
    void hyperlinks();
    void page_data();
    void page();
    void fontsSizesColours();
    void mergesAdjacentRuns();
    void colourTableReplaced_data();
    void colourTableReplaced();
    void fontDefinedAfterText_data();
    void fontDefinedAfterText();
    void problems_data();
    void problems();
    void groupsNotClosed_data();
    void groupsNotClosed();
    void looksLikeRtf_data();
    void looksLikeRtf();
    void hostileInput_data();
    void hostileInput();
    void endOfInput_data();
    void endOfInput();
    void droppedContent_data();
    void droppedContent();
    void pictureShape_data();
    void pictureShape();
    void pictureHex_data();
    void pictureHex();
};

static QString readText(const QByteArray &rtf)
{
    return read(rtf).document.plainText();
}

void tst_rtf_reader::plainText_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    const QString crlf = QStringLiteral("\r\n");
    QTest::newRow("two paragraphs") << QByteArray("{\\rtf1 one\\par two\\par}") << "one" + crlf + "two";
    QTest::newRow("text after last par is a paragraph") << QByteArray("{\\rtf1 one\\par two}") << "one" + crlf + "two";
    QTest::newRow("empty last paragraph kept") << QByteArray("{\\rtf1 a\\par\\par}") << "a" + crlf;
    QTest::newRow("source line breaks ignored") << QByteArray("{\\rtf1 a\r\nb\nc}") << QStringLiteral("abc");
    QTest::newRow("delimiting space eaten, second kept") << QByteArray("{\\rtf1 \\b  x}") << QStringLiteral(" x");
    QTest::newRow("escaped braces and backslash") << QByteArray("{\\rtf1 \\{a\\}\\\\b}") << QStringLiteral("{a}\\b");
    QTest::newRow("hex in 1252") << QByteArray("{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80}") << QStringLiteral("café €");
    QTest::newRow("hex in 1250") << QByteArray("{\\rtf1\\ansi\\ansicpg1250 \\'9a\\'e8}") << QStringLiteral("šč");
    QTest::newRow("hex in font charset 204") << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}\\f1 \\'e4\\'e0}") << QStringLiteral("да");
    QTest::newRow("double-byte pair in hex") << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'82\\'a2}") << QStringLiteral("あい");
    QTest::newRow("double-byte lead hex, trail literal") << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'95\\\\}") << QStringLiteral("表");
    QTest::newRow("big5 via charset 136") << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset136 MingLiU;}}\\f0 \\'a4\\'a4}") << QStringLiteral("中");
    QTest::newRow("unicode with fallback skipped") << QByteArray("{\\rtf1\\uc1 \\u8364?x}") << QStringLiteral("€x");
    QTest::newRow("unicode negative") << QByteArray("{\\rtf1\\u-3913?}") << QString(QChar(0xF0B7));
    QTest::newRow("uc2 skips two hex bytes") << QByteArray("{\\rtf1\\ansicpg932\\uc2\\u12354\\'82\\'a0x}") << QStringLiteral("あx");
    QTest::newRow("a tab after u is content, not fallback") << QByteArray("{\\rtf1{\\listtext\\tab \\u8226 \\tab}x}") << QStringLiteral("\t\u2022\tx");
    QTest::newRow("a special-character word can be the fallback") << QByteArray("{\\rtf1\\u8220\\ldblquote x}") << QStringLiteral("\u201Cx");
    QTest::newRow("uc0 skips nothing") << QByteArray("{\\rtf1\\uc0\\u233 x}") << QStringLiteral("éx");
    QTest::newRow("uc is group scoped") << QByteArray("{\\rtf1{\\uc0 a}\\u233 ?b}") << QStringLiteral("aéb");
    QTest::newRow("surrogate pair") << QByteArray("{\\rtf1\\uc1\\u-10179?\\u-9047?}") << QString::fromUtf8("\xF0\x9F\x92\xA9");
    QTest::newRow("surrogate pair with hex fallback") << QByteArray("{\\rtf1\\u55357\\'20\\u56542 ?}") << QString::fromUtf8("\xF0\x9F\x93\x9E");
    QTest::newRow("lone high surrogate replaced") << QByteArray("{\\rtf1\\u55357?x}") << QStringLiteral("\uFFFDx");
    QTest::newRow("lone low surrogate replaced") << QByteArray("{\\rtf1 a\\u56542?}") << QStringLiteral("a\uFFFD");
    QTest::newRow("paragraph separator is a line break") << QByteArray("{\\rtf1 a\\u8233?b\\par}") << "a" + crlf + "b";
    QTest::newRow("tab and line") << QByteArray("{\\rtf1 a\\tab b\\line c}") << "a\tb" + crlf + "c";
    QTest::newRow("special characters") << QByteArray("{\\rtf1\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet\\~}")
                                        << QStringLiteral("\u2014\u2013\u2018\u2019\u201C\u201D\u2022\u00A0");
    QTest::newRow("optional hyphen dropped") << QByteArray("{\\rtf1 ab\\-cd}") << QStringLiteral("abcd");
    QTest::newRow("starred destination skipped") << QByteArray("{\\rtf1 a{\\*\\unknownthing b{c}}d}") << QStringLiteral("ad");
    QTest::newRow("font and colour tables not text") << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}x}") << QStringLiteral("x");
    QTest::newRow("stylesheet and info skipped") << QByteArray("{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}x}") << QStringLiteral("x");
    QTest::newRow("header footer footnote skipped") << QByteArray("{\\rtf1{\\header H}{\\footer F}a{\\footnote N}b\\par}") << QStringLiteral("ab");
    QTest::newRow("picture with hex skipped") << QByteArray("{\\rtf1 a{\\pict\\pngblip 89504e47}b}") << QStringLiteral("ab");
    QTest::newRow("bin data skipped, braces inside") << QByteArray("{\\rtf1 a{\\pict\\bin4 }{\\}}b}") << QStringLiteral("ab");
    QTest::newRow("field gives its result") << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}.}") << QStringLiteral("link.");
    QTest::newRow("list text kept") << QByteArray("{\\rtf1{\\listtext 1.\\tab}item\\par}") << QStringLiteral("1.\titem");
    QTest::newRow("pntext dropped, the pn understood") << QByteArray("{\\rtf1{\\pntext 2)\\tab}{\\*\\pn\\pnlvlbody{\\pntxta )}}x\\par}") << QStringLiteral("x");
    QTest::newRow("table cells are paragraphs") << QByteArray("{\\rtf1\\trowd\\cellx100\\cellx200 a\\cell b\\cell\\row after\\par}")
                                                << "a" + crlf + "b" + crlf + "after";
    QTest::newRow("page break after par adds no paragraph") << QByteArray("{\\rtf1 a\\par\\page b\\par}") << "a" + crlf + "b";
    QTest::newRow("page break inside a paragraph ends it") << QByteArray("{\\rtf1 a\\page b\\par}") << "a" + crlf + "b";
    QTest::newRow("section end after par adds no paragraph") << QByteArray("{\\rtf1 a\\par\\sect\\sectd b}") << "a" + crlf + "b";
    QTest::newRow("upr reads the unicode part") << QByteArray("{\\rtf1{\\upr{x}{\\*\\ud{\\u233 ?}}}}") << QStringLiteral("é");
    QTest::newRow("hidden text dropped") << QByteArray("{\\rtf1 a{\\v hidden}b\\v c\\v0 d}") << QStringLiteral("abd");
    QTest::newRow("backslash newline is a paragraph") << QByteArray("{\\rtf1 a\\\nb}") << "a" + crlf + "b";
    QTest::newRow("control characters dropped") << QByteArray("{\\rtf1 a\x01\x02 b\\'00c}") << QStringLiteral("a bc");
    QTest::newRow("text after the document ignored") << QByteArray("{\\rtf1 a}junk") << QStringLiteral("a");
    QTest::newRow("control symbol after pending text keeps its place") << QByteArray("{\\rtf1 Ma\\u382 ?vydo 49A\\_12}") << QStringLiteral("Mažvydo 49A\u201112");
    QTest::newRow("fcharset0 is Western in a Cyrillic document") << QByteArray("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}{\\f2\\fcharset0 Arial;}}\\'c0{\\f2\\'a8}}") << QStringLiteral("А¨");
    QTest::newRow("text inside nested table properties is read") << QByteArray("{\\rtf1{\\*\\nesttableprops\\trowd\\cellx100 cell\\nestcell\\nestrow}x}") << "cell\r\nx";
    QTest::newRow("legacy list number text skipped") << QByteArray("{\\rtf1{*\\pnseclvl1{\\pntxta .}}x}") << QStringLiteral("*x");
    QTest::newRow("mac roman") << QByteArray("{\\rtf1\\mac \\'8e}") << QStringLiteral("é");
    QTest::newRow("unicode fallbacks in running text") << QByteArray("{\\rtf1 a\\u233?b\\u233\\'e9c\\u233 ?d\\u-3913?e\\uc1\\u232\\'e8f}")
                                                       << QStringLiteral("aébécéd\uF0B7eèf");
    QTest::newRow("uc2 in running text") << QByteArray("{\\rtf1\\uc2 a\\u233??b\\u233\\'e9\\'e9c}") << QStringLiteral("aébéc");
    QTest::newRow("fallback after a line end") << QByteArray("{\\rtf1 a\\u233\r\n?b}") << QStringLiteral("aéb");
    QTest::newRow("no fallback before a group") << QByteArray("{\\rtf1 a\\u233{\\b b}c}") << QStringLiteral("aébc");
    QTest::newRow("unicode last in the document") << QByteArray("{\\rtf1 a\\u233}") << QStringLiteral("aé");
    QTest::newRow("uc12 is not uc1") << QByteArray("{\\rtf1 a\\uc12\\u233 bcdefghijklmn}") << QStringLiteral("aén");
    QTest::newRow("starred groups side by side") << QByteArray("{\\rtf1 a{\\*\\x 1}{\\*\\y{2}}b}") << QStringLiteral("ab");
    QTest::newRow("bin data in a starred group") << QByteArray("{\\rtf1 a{\\*\\x\\bin3 }}}}b}") << QStringLiteral("ab");
    QTest::newRow("unicode part inside a starred group of upr") << QByteArray("{\\rtf1{\\upr{\\*\\foo{\\*\\ud z}}}}") << QStringLiteral("z");
}

void tst_rtf_reader::plainText()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QCOMPARE(readText(rtf), text);
}

// The same documents with white space after them: the reader reads text,
// \u escapes and skipped groups ahead when it has bytes to spare, and must
// give what it gives without them.
void tst_rtf_reader::plainTextWithBytesToSpare_data()
{
    plainText_data();
}

void tst_rtf_reader::plainTextWithBytesToSpare()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    const QByteArray spare = rtf + QByteArray(32, ' ');
    QCOMPARE(readText(spare), text);
    QCOMPARE(read(spare).problems.size(), read(rtf).problems.size());
}

void tst_rtf_reader::formatting_data()
{
    QTest::addColumn<QByteArray>("rtf");
    // Per run: b bold, i italic, u underline, s strike, ^ superscript, _
    // subscript, c small caps, C all caps, h hidden, k highlight; '-' for none.
    QTest::addColumn<QString>("pattern");
    QTest::newRow("bold on and off") << QByteArray("{\\rtf1 a\\b b\\b0 c}") << "-|b|-";
    QTest::newRow("italic and underline") << QByteArray("{\\rtf1\\i a\\ul b\\ulnone c\\i0 d}") << "i|iu|i|-";
    QTest::newRow("ul0 switches off") << QByteArray("{\\rtf1\\ul a\\ul0 b}") << "u|-";
    QTest::newRow("underline styles are underline") << QByteArray("{\\rtf1\\uldb a\\ulnone b\\ulwave c}") << "u|-|u";
    QTest::newRow("group scoping") << QByteArray("{\\rtf1 a{\\b b{\\i c}d}e}") << "-|b|bi|b|-";
    QTest::newRow("plain resets") << QByteArray("{\\rtf1\\b\\i\\ul a\\plain b}") << "biu|-";
    QTest::newRow("underline colour is not underline") << QByteArray("{\\rtf1\\ulc2 a}") << "-";
    QTest::newRow("strike, and double strike") << QByteArray("{\\rtf1\\strike a\\strike0 b\\striked1 c\\striked0 d}") << "s|-|s|-";
    QTest::newRow("H2O and 1st") << QByteArray("{\\rtf1 H{\\sub 2}O 1{\\super st}}") << "-|_|-|^";
    QTest::newRow("nosupersub and super0") << QByteArray("{\\rtf1\\super a\\nosupersub b\\sub c\\super0 d\\sub0 e}") << "^|-|_|-";
    QTest::newRow("up and dn") << QByteArray("{\\rtf1\\up6 a\\up0 b\\dn4 c\\dn0 d\\up e}") << "^|-|_|-|^";
    QTest::newRow("small caps and caps") << QByteArray("{\\rtf1\\scaps a\\scaps0\\caps b\\caps0 c}") << "c|C|-";
    QTest::newRow("hidden text kept") << QByteArray("{\\rtf1 a{\\v b}\\v c\\v0 d}") << "-|h|-";
    QTest::newRow("highlight, shading, cb")
        << QByteArray("{\\rtf1{\\colortbl;\\red255\\green255\\blue0;}a\\highlight1 b\\highlight0 c\\chcbpat1 d\\chcbpat0\\cb1 e}")
        << "-|k|-|k";
    QTest::newRow("highlight of an automatic entry is none")
        << QByteArray("{\\rtf1{\\colortbl;\\red255\\green255\\blue0;}\\highlight0 a\\highlight7 b}") << "-";
    QTest::newRow("plain resets all")
        << QByteArray("{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\\strike\\super\\scaps\\v\\highlight1 a\\plain b}") << "s^chk|-";
}

void tst_rtf_reader::formatting()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, pattern);
    const ReadResult r = read(rtf);
    QCOMPARE(r.document.paragraphs.size(), 1);
    QStringList got;
    for (const Run &run : r.document.runsOf(r.document.paragraphs.first())) {
        const CharFormat &f = r.document.formatOf(run);
        QString p;
        if (f.bold)
            p += 'b';
        if (f.italic)
            p += 'i';
        if (f.underline != model::Underline::None)
            p += 'u';
        if (f.strike)
            p += 's';
        if (f.vertical == model::VerticalAlign::Super)
            p += '^';
        if (f.vertical == model::VerticalAlign::Sub)
            p += '_';
        if (f.caps == model::Caps::Small)
            p += 'c';
        if (f.caps == model::Caps::All)
            p += 'C';
        if (f.hidden)
            p += 'h';
        if (f.background)
            p += 'k';
        got << (p.isEmpty() ? QStringLiteral("-") : p);
    }
    QCOMPARE(got.join('|'), pattern);
}

void tst_rtf_reader::alignment_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QList<int>>("aligns");
    const int L = int(Alignment::Left), R = int(Alignment::Right), C = int(Alignment::Center), J = int(Alignment::Justify);
    QTest::newRow("each kind") << QByteArray("{\\rtf1\\ql a\\par\\qr b\\par\\qc c\\par\\qj d\\par}") << QList<int>{L, R, C, J};
    QTest::newRow("pard resets") << QByteArray("{\\rtf1\\qc a\\par\\pard b\\par}") << QList<int>{C, L};
    QTest::newRow("alignment carries to next paragraph") << QByteArray("{\\rtf1\\qr a\\par b\\par}") << QList<int>{R, R};
    QTest::newRow("last paragraph without par") << QByteArray("{\\rtf1\\qc a}") << QList<int>{C};
    QTest::newRow("set at the end of the paragraph counts") << QByteArray("{\\rtf1 a\\qc\\par}") << QList<int>{C};
    QTest::newRow("empty paragraph keeps alignment") << QByteArray("{\\rtf1\\qj\\par}") << QList<int>{J};
}

void tst_rtf_reader::alignment()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QList<int>, aligns);
    const ReadResult r = read(rtf);
    QList<int> got;
    for (const Paragraph &p : r.document.paragraphs)
        got << int(p.alignment);
    QCOMPARE(got, aligns);
}

// A paragraph format in short: li, ri, fi, sb, sa as read; sl with its rule
// (>= at least, = exactly, x multiple); tabs as kind (L C R D), position and
// leader (. - _ = ~ :); pb page break before, kn keep with next, kt keep together.
static QString describe(const model::ParagraphFormat &f)
{
    QStringList out;
    const auto length = [&](const char *name, int v) {
        if (v)
            out << QStringLiteral("%1%2").arg(QLatin1String(name)).arg(v);
    };
    length("li", f.leftIndent);
    length("ri", f.rightIndent);
    length("fi", f.firstLineIndent);
    length("sb", f.spaceBefore);
    length("sa", f.spaceAfter);
    const char *rules[] = {"", ">=", "=", "x"};
    if (f.lineRule != model::LineRule::Auto)
        out << QStringLiteral("sl%1%2").arg(QLatin1String(rules[int(f.lineRule)])).arg(f.lineSpacing);
    for (const model::TabStop &t : f.tabs)
        out << QStringLiteral("%1%2%3").arg(QChar("LCRD"[int(t.kind)])).arg(t.position).arg(QString(" .-_=~:")[int(t.leader)]).trimmed();
    if (f.pageBreakBefore)
        out << QStringLiteral("pb");
    if (f.keepWithNext)
        out << QStringLiteral("kn");
    if (f.keepTogether)
        out << QStringLiteral("kt");
    return out.join(' ');
}

void tst_rtf_reader::paragraphFormats_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("formats"); // per paragraph, as describe() gives them
    QTest::addColumn<QList<qint64>>("problems"); // the positions of the problems
    QTest::newRow("none") << QByteArray("{\\rtf1 a\\par}") << QStringList{""} << QList<qint64>{};
    QTest::newRow("indents") << QByteArray("{\\rtf1\\li720\\ri360\\fi-360 a\\par}")
                             << QStringList{"li720 ri360 fi-360"} << QList<qint64>{};
    QTest::newRow("lin and rin") << QByteArray("{\\rtf1\\lin1440\\rin720 a\\par}") << QStringList{"li1440 ri720"}
                                 << QList<qint64>{};
    QTest::newRow("spacing") << QByteArray("{\\rtf1\\sb120\\sa240 a\\par}") << QStringList{"sb120 sa240"} << QList<qint64>{};
    QTest::newRow("line spacing kinds")
        << QByteArray("{\\rtf1\\sl360\\slmult1 a\\par\\pard\\sl300 b\\par\\pard\\sl-280 c\\par\\pard\\sl240\\slmult1 d\\par\\pard\\sl0 e\\par}")
        << QStringList{"slx360", "sl>=300", "sl=280", "", ""} << QList<qint64>{};
    QTest::newRow("tab stops, kinds and leaders")
        << QByteArray("{\\rtf1\\tqr\\tldot\\tx5000\\tx1000\\tqc\\tlhyph\\tx3000\\tqdec\\tx4000 a\\par}")
        << QStringList{"L1000 C3000- D4000 R5000."} << QList<qint64>{};
    QTest::newRow("a second stop at one position replaces the first")
        << QByteArray("{\\rtf1\\tx1000\\tqr\\tx1000 a\\par}") << QStringList{"R1000"} << QList<qint64>{};
    QTest::newRow("pard resets") << QByteArray("{\\rtf1\\li720\\tx100\\keepn a\\par\\pard b\\par}")
                                 << QStringList{"li720 L100 kn", ""} << QList<qint64>{};
    QTest::newRow("page break before, keep") << QByteArray("{\\rtf1\\pagebb\\keep\\keepn a\\par}")
                                             << QStringList{"pb kn kt"} << QList<qint64>{};
    QTest::newRow("page breaks the next paragraph") << QByteArray("{\\rtf1 a\\page b\\par\\page\\par c}")
                                                    << QStringList{"", "pb", "pb"} << QList<qint64>{};
    QTest::newRow("an empty paragraph after the break's stays")
        << QByteArray("{\\rtf1 a\\par\\page\\par\\par c\\par}") << QStringList{"", "pb", ""} << QList<qint64>{};
    QTest::newRow("a group keeps its own") << QByteArray("{\\rtf1{\\li720 a\\par}b\\par}")
                                           << QStringList{"li720", ""} << QList<qint64>{};
    QTest::newRow("values beyond a page clamped")
        << QByteArray("{\\rtf1\\li99999\\sb-5\\sl-40000\\tx2000000000 a\\par}")
        << QStringList{"li31680 sl=31680 L31680"} << QList<qint64>{6, 14, 19, 28};
    QByteArray many = "{\\rtf1";
    QStringList stops;
    QList<qint64> tooMany;
    for (int i = 1; i <= 70; ++i) {
        if (i <= 64)
            stops << QStringLiteral("L%1").arg(i * 10);
        else
            tooMany << many.size();
        many += "\\tx" + QByteArray::number(i * 10);
    }
    QTest::newRow("at most 64 tab stops") << many + " a\\par}" << QStringList{stops.join(' ')} << tooMany;
}

void tst_rtf_reader::paragraphFormats()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, formats);
    QFETCH(QList<qint64>, problems);
    const ReadResult r = read(rtf);
    QStringList got;
    for (const Paragraph &p : r.document.paragraphs)
        got << describe(r.document.formatOf(p));
    QCOMPARE(got, formats);
    QList<qint64> at;
    for (const Problem &p : r.problems)
        at << p.position;
    QCOMPARE(at, problems);
}

// Styles: a paragraph takes its style's alignment, line spacing, keeps and
// tabs, as LibreOffice shows them; its indents and spaces, and character
// formats, only from its own words.
void tst_rtf_reader::styles_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("formats"); // per paragraph: alignment (L R C J), then describe()
    QTest::addColumn<bool>("bold");           // any run is bold
    const QByteArray sheet = "{\\rtf1{\\stylesheet{\\ql\\sl360\\slmult1 Normal;}"
                             "{\\s1\\qc\\sl480\\slmult1\\keepn\\tx720\\li720\\sa240\\b\\fs40\\sbasedon0 Heading;}"
                             "{\\s2\\qr\\sbasedon1 Sub;}{\\s3\\sbasedon4 A;}{\\s4\\qj\\sbasedon3 B;}"
                             "{\\*\\cs10\\b\\qc Strong;}{\\*\\ts11\\qr Table;}}";
    QTest::newRow("style gives alignment, line spacing, keep, tabs; not indents, spaces, bold")
        << sheet + "\\pard\\s1 a\\par}" << QStringList{"C slx480 L720 kn"} << false;
    QTest::newRow("style 0 after a pard without a style")
        << sheet + "\\pard a\\par\\pard\\s1 b\\par\\pard c\\par}" << QStringList{"L slx360", "C slx480 L720 kn", "L slx360"} << false;
    QTest::newRow("based on: the base's formats under the style's")
        << sheet + "\\pard\\s2 a\\par}" << QStringList{"R slx480 L720 kn"} << false;
    QTest::newRow("explicit words after the style go over it")
        << sheet + "\\pard\\s1\\ql\\sl300\\slmult1\\li100\\b a\\par}" << QStringList{"L li100 slx300 L720 kn"} << true;
    QTest::newRow("plain after the style: the default character format")
        << sheet + "\\pard\\s1\\plain a\\par}" << QStringList{"C slx480 L720 kn"} << false;
    QTest::newRow("a style cycle is cut") << sheet + "\\pard\\s3 a\\par\\pard\\s4 b\\par}" << QStringList{"J", "J"} << false;
    QTest::newRow("a missing style changes nothing") << sheet + "\\pard\\s9\\qc a\\par}" << QStringList{"C slx360"} << false;
    QTest::newRow("character and table styles are no paragraph styles")
        << sheet + "\\pard\\s10 a\\par\\pard\\s11 b\\par\\pard{\\cs10 c}\\par}" << QStringList{"L slx360", "L slx360", "L slx360"} << false;
    QTest::newRow("no stylesheet") << QByteArray("{\\rtf1\\pard\\s1 a\\par}") << QStringList{"L"} << false;
    QTest::newRow("a style's text is not the document's")
        << QByteArray("{\\rtf1{\\stylesheet{\\s1\\qc{\\*\\keycode x}Title;}}\\s1 a\\par}") << QStringList{"C"} << false;
    QTest::newRow("entries after a stylesheet's group do not count")
        << QByteArray("{\\rtf1{\\stylesheet{\\s1\\qc A;}}{\\s1\\qr B\\par}\\pard\\s1 a\\par}") << QStringList{"R", "C"} << false;
    QTest::newRow("a header's paragraph takes the document's styles")
        << QByteArray("{\\rtf1{\\stylesheet{\\s1\\qc A;}}{\\header\\pard\\s1 h\\par}a\\par}") << QStringList{"L"} << false;
}

void tst_rtf_reader::styles()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, formats);
    QFETCH(bool, bold);
    const ReadResult r = read(rtf);
    QStringList got;
    bool anyBold = false;
    for (const Paragraph &p : r.document.paragraphs) {
        got << (QString(QChar("LRCJ"[int(p.alignment)])) + ' ' + describe(r.document.formatOf(p))).trimmed();
        for (const Run &run : r.document.runsOf(p))
            anyBold = anyBold || r.document.formatOf(run).bold;
    }
    QCOMPARE(got, formats);
    QCOMPARE(anyBold, bold);
    QVERIFY(r.problems.isEmpty());
}

void tst_rtf_reader::lists_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");   // the plain text
    QTest::addColumn<QStringList>("items"); // per paragraph: list.level and the label a word processor shows
    QTest::addColumn<int>("problems");
    const QByteArray tables =
        "{\\*\\listtable{\\list\\listtemplateid7{\\listlevel\\levelnfc0\\levelstartat3{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}\\fi-360\\li720}{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}}"
        "\\listid11}{\\list{\\listlevel\\levelnfc4{\\leveltext\\'03(\\'00);}}{\\listlevel\\levelnfc255{\\leveltext\\'00;}}"
        "\\listid12}}{\\*\\listoverridetable{\\listoverride\\listid11\\listoverridecount0\\ls1}"
        "{\\listoverride\\listid12\\listoverridecount0\\ls2}}";
    QTest::newRow("numbered from 3, a bullet level below")
        << "{\\rtf1" + tables + "{\\listtext 3.\\tab}\\ls1 uno\\par{\\listtext 4.\\tab}due\\par"
                                "{\\listtext\\'95\\tab}\\pard\\ls1\\ilvl1 sotto\\par\\pard fuori\\par}"
        << "uno\r\ndue\r\nsotto\r\nfuori" << QStringList{"0.0 3.", "0.0 4.", "0.1 \u2022", ""} << 0;
    QTest::newRow("letters in parentheses") << "{\\rtf1" + tables + "{\\listtext (a)\\tab}\\ls2 a\\par b\\par}"
                                            << "a\r\nb" << QStringList{"0.0 (a)", "0.0 (b)"} << 0;
    QTest::newRow("a level without a label: the label text dropped, no list")
        << "{\\rtf1" + tables + "{\\listtext\\pard\\plain \\tab}\\ls2\\ilvl1 Titolo\\par}" << "Titolo"
        << QStringList{""} << 0;
    QTest::newRow("an override numbered 0, as OpenOffice writes it")
        << QByteArray("{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}\\listid5}}"
                      "{\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls0}}"
                      "{\\listtext 1.\\tab}\\ls0 uno\\par{\\listtext 2.\\tab}due\\par}")
        << "uno\r\ndue" << QStringList{"0.0 1.", "0.0 2."} << 0;
    QTest::newRow("a list we cannot tell keeps its label")
        << QByteArray("{\\rtf1{\\listtext 1.\\tab}\\ls9 uno\\par}") << "1.\tuno" << QStringList{""} << 0;
    QTest::newRow("a label without a list stays text")
        << QByteArray("{\\rtf1{\\listtext \\u8226 \\tab}x\\par}") << "\u2022\tx" << QStringList{""} << 0;
    QTest::newRow("older bullets")
        << QByteArray("{\\rtf1{\\fonttbl{\\f1\\fnil\\fcharset2 Symbol;}}{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}a\\par"
                      "{\\pntext\\f1\\'b7\\tab}b\\par\\pard c\\par}")
        << "a\r\nb\r\nc" << QStringList{"0.0 \u2022", "0.0 \u2022", ""} << 0;
    QTest::newRow("older numbers, after a paragraph a new list")
        << QByteArray("{\\rtf1{\\pntext 5)\\tab}{\\pn\\pnlvlbody\\pndec\\pnstart5{\\pntxta )}}a\\par\\pard x\\par"
                      "{\\pntext 1.\\tab}{\\*\\pn\\pnlvl2\\pnucrm{\\pntxta .}}b\\par}")
        << "a\r\nx\r\nb" << QStringList{"0.0 5)", "", "1.1 I."} << 0;
    const QByteArray outline =
        "{\\*\\listtable{\\list{\\listlevel\\levelnfc1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
        "{\\listlevel\\levelnfc0{\\leveltext \\'04\\'00.\\'01.;}{\\levelnumbers\\'01\\'03;}}"
        "{\\listlevel\\levelnfc4\\levellegal1{\\leveltext \\'07(\\'00.\\'01.\\'02);}{\\levelnumbers\\'02\\'04\\'06;}}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}";
    // \\levellegal: the numbers of the levels above in decimal.
    QTest::newRow("labels with the numbers of the levels above, each level restarting after a shallower item")
        << "{\\rtf1" + outline + "\\ls1\\ilvl0 a\\par\\ilvl1 b\\par\\ilvl2 c\\par d\\par\\ilvl1 e\\par\\ilvl0 f\\par\\ilvl2 g\\par}"
        << "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng"
        << QStringList{"0.0 I.", "0.1 I.1.", "0.2 (1.1.a)", "0.2 (1.1.b)", "0.1 I.2.", "0.0 II.", "0.2 (2.1.a)"} << 0;
    QTest::newRow("a level that numbers on after an item above it")
        << QByteArray("{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
                      "{\\listlevel\\levelnfc4\\levelnorestart{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}}\\listid3}}"
                      "{\\*\\listoverridetable{\\listoverride\\listid3\\listoverridecount0\\ls3}}"
                      "\\ls3\\ilvl0 a\\par\\ilvl1 b\\par\\ilvl0 c\\par\\ilvl1 d\\par}")
        << "a\r\nb\r\nc\r\nd" << QStringList{"0.0 1.", "0.1 a.", "0.0 2.", "0.1 b."} << 0;
    QTest::newRow("a level's own number before another's: that one is left out")
        << QByteArray("{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
                      "{\\listlevel\\levelnfc0{\\leveltext\\'04\\'01.\\'00.;}{\\levelnumbers\\'01\\'03;}}\\listid2}}"
                      "{\\*\\listoverridetable{\\listoverride\\listid2\\listoverridecount0\\ls2}}\\ls2\\ilvl0 a\\par\\ilvl1 b\\par}") << "a\r\nb" << QStringList{"0.0 1.", "0.1 1.."} << 1;
    QTest::newRow("levels and starts out of range")
        << QByteArray("{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat999999{\\leveltext\\'01\\'00;}}\\listid1}}"
                      "{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}\\ls1\\ilvl12 a\\par\\ls70000 b\\par}")
        << "a\r\nb" << QStringList{"0.8 \u2022", "0.8 \u2022"} << 3; // level 8 is not defined: a bullet
}

void tst_rtf_reader::lists()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(QStringList, items);
    QFETCH(int, problems);
    const ReadResult r = read(rtf);
    QCOMPARE(r.document.plainText(), text);
    const QStringList labels = r.document.listLabels();
    QStringList got;
    for (qsizetype i = 0; i < r.document.paragraphs.size(); ++i) {
        const model::ParagraphFormat &f = r.document.formatOf(r.document.paragraphs.at(i));
        got << (f.list < 0 ? QString() : QStringLiteral("%1.%2 %3").arg(f.list).arg(f.listLevel).arg(labels.at(i)));
    }
    QCOMPARE(got, items);
    QCOMPARE(r.problems.size(), problems);
    // Through the writer the lists come back as they were.
    QCOMPARE(read(write(r.document)).document, r.document);
}

void tst_rtf_reader::hyperlinks_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("links"); // per run: its target, or "-"
    QTest::newRow("a HYPERLINK field")
        << QByteArray("{\\rtf1 vedi {\\field{\\*\\fldinst{HYPERLINK \"https://example.org/a?b=1\"}}{\\fldrslt{\\ul\\cf1 il sito}}} oggi}")
        << "vedi il sito oggi" << QStringList{"-", "https://example.org/a?b=1", "-"};
    QTest::newRow("a result in a starred fldrslt")
        << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"mailto:a@b.it\"}{\\*\\fldrslt scrivi}}}")
        << "scrivi" << QStringList{"mailto:a@b.it"};
    QTest::newRow("a place in the document, a tip")
        << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \\\\l \"capitolo\" \\\\o \"vai\"}{\\fldrslt qui}}}")
        << "qui" << QStringList{"#capitolo"};
    QTest::newRow("a place with letters beyond ASCII, as Word writes it")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\field{\\*\\fldinst HYPERLINK  \\\\l \"cap_\\u8230?_\\'e8\" }{\\fldrslt qui}}}")
        << "qui" << QStringList{QString::fromUtf16(u"#cap_\u2026_\u00e8")};
    QTest::newRow("a target and a place") << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"a.rtf\" \\\\l \"b\"}{\\fldrslt x}}}")
                                          << "x" << QStringList{"a.rtf#b"};
    QTest::newRow("a place without quotes") << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \\\\l _155 }{\\fldrslt x}}}")
                                            << "x" << QStringList{"#_155"};
    QTest::newRow("a switch without its place") << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \\\\l }{\\fldrslt x}}}")
                                                << "x" << QStringList{"-"};
    QTest::newRow("a target without quotes") << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK http://x.it }{\\fldrslt x}}}")
                                             << "x" << QStringList{"http://x.it"};
    QTest::newRow("another field keeps its result only")
        << QByteArray("{\\rtf1{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}}") << "3" << QStringList{"-"};
    QTest::newRow("a target too long is dropped")
        << "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"" + QByteArray(3000, 'a') + "\"}{\\fldrslt x}}}" << "x"
        << QStringList{"-"};
}

void tst_rtf_reader::hyperlinks()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(QStringList, links);
    const ReadResult r = read(rtf);
    QCOMPARE(r.document.plainText(), text);
    QStringList got;
    for (const Run &run : r.document.runs)
        got << (r.document.formatOf(run).link.isEmpty() ? QStringLiteral("-") : r.document.formatOf(run).link);
    QCOMPARE(got, links);
    const ReadResult back = read(write(r.document));
    QVERIFY(back.problems.isEmpty());
    QCOMPARE(back.document, r.document);
}

void tst_rtf_reader::page_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("page"); // w x h, margins l r t b, L for landscape; "-" for none
    QTest::addColumn<QList<qint64>>("problems");
    QTest::newRow("none") << QByteArray("{\\rtf1 a}") << "-" << QList<qint64>{};
    QTest::newRow("A4 with margins")
        << QByteArray("{\\rtf1\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1417\\margb1417 a}")
        << "11906x16838 1134 1134 1417 1417" << QList<qint64>{};
    QTest::newRow("landscape, defaults for the rest") << QByteArray("{\\rtf1\\paperw16838\\paperh11906\\landscape a}")
                                                      << "16838x11906 1800 1800 1440 1440 L" << QList<qint64>{};
    QTest::newRow("paper beyond what a page is") << QByteArray("{\\rtf1\\paperw99999\\paperh-5 a}")
                                                 << "31680x720 1800 1800 0 0" << QList<qint64>{6, 18, 18};
    QTest::newRow("the section's margins, as AbiWord writes them")
        << QByteArray("{\\rtf1\\margl1440\\sectd\\marglsxn1134\\pgwsxn11906\\lndscpsxn a}")
        << "11906x15840 1134 1800 1440 1440 L" << QList<qint64>{};
    QTest::newRow("the first section's page, which the first page shows; a later section's is not the document's")
        << QByteArray("{\\rtf1\\paperw12240\\sectd\\pgwsxn11906\\pghsxn16838\\marglsxn1417 a\\sect\\sectd\\lndscpsxn"
                      "\\pgwsxn16838\\pghsxn11906\\marglsxn567\\margrsxn567 b}")
        << "11906x16838 1417 1800 1440 1440" << QList<qint64>{};
    QTest::newRow("margins wider than the paper")
        << QByteArray("{\\rtf1\\paperw12240\\margl9000\\margr9000 a}") << "12240x15840 5760 5760 1440 1440"
        << QList<qint64>{28}; // at the last page word
}

void tst_rtf_reader::page()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, page);
    QFETCH(QList<qint64>, problems);
    const ReadResult r = read(rtf);
    const std::optional<model::Page> &p = r.document.page;
    QCOMPARE(p ? QStringLiteral("%1x%2 %3 %4 %5 %6%7")
                     .arg(p->width).arg(p->height).arg(p->marginLeft).arg(p->marginRight).arg(p->marginTop)
                     .arg(p->marginBottom).arg(p->landscape ? QStringLiteral(" L") : QString())
               : QStringLiteral("-"),
             page);
    QList<qint64> at;
    for (const Problem &problem : r.problems)
        at << problem.position;
    QCOMPARE(at, problems);
    QCOMPARE(read(write(r.document)).document, r.document);
}

void tst_rtf_reader::fontsSizesColours()
{
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}"
                           "{\\f2{\\*\\panose 02020603050405020304}Courier New;}}"
                           "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue255;}"
                           "a\\f1 b\\f2\\fs28 c\\cf1 d\\cf2 e\\cf0 f\\f0\\fs0 g}";
    const ReadResult r = read(rtf);
    QVERIFY2(r.problems.isEmpty(), qPrintable(r.problems.value(0).message));
    QCOMPARE(r.document.paragraphs.size(), 1);
    const auto runs = r.document.runsOf(r.document.paragraphs.first());
    const auto format = [&](int k) { return r.document.formatOf(runs[k]); };
    QCOMPARE(runs.size(), 7u);
    QCOMPARE(format(0).font, QStringLiteral("Arial")); // the \deff font, by name
    QCOMPARE(format(0).sizePt, 12.0); // RTF's default size
    QCOMPARE(format(1).font, QStringLiteral("Times New Roman"));
    QCOMPARE(format(2).font, QStringLiteral("Courier New"));
    QCOMPARE(format(2).sizePt, 14.0);
    QCOMPARE(format(2).color, std::nullopt);
    QCOMPARE(format(3).color, std::optional<quint32>(0xFF0000));
    QCOMPARE(format(4).color, std::optional<quint32>(0x0080FF));
    QCOMPARE(format(5).color, std::nullopt); // entry 0 is automatic
    CharFormat plain;
    plain.font = QStringLiteral("Arial");
    plain.sizePt = 12;
    QCOMPARE(format(6), plain);
}

void tst_rtf_reader::mergesAdjacentRuns()
{
    const ReadResult r = read("{\\rtf1 a{\\b0 b}{c}\\i0 d{\\i e}}");
    QCOMPARE(r.document.paragraphs.size(), 1);
    const auto runs = r.document.runsOf(r.document.paragraphs.first());
    QCOMPARE(runs.size(), 2u);
    QCOMPARE(r.document.textOf(runs[0]), u"abcd");
    QCOMPARE(r.document.textOf(runs[1]), u"e");
}

void tst_rtf_reader::colourTableReplaced_data()
{
    QTest::addColumn<QByteArray>("table"); // the second colour table
    QTest::addColumn<std::optional<quint32>>("after"); // the colour of the text after it
    QTest::newRow("another colour in entry 1") << QByteArray("{\\colortbl;\\red0\\green0\\blue255;}") << std::optional<quint32>(0x0000FF);
    QTest::newRow("no entry 1 any more") << QByteArray("{\\colortbl;}") << std::optional<quint32>();
}

// Text read before a second colour table keeps the colour it was read with.
void tst_rtf_reader::colourTableReplaced()
{
    QFETCH(QByteArray, table);
    QFETCH(std::optional<quint32>, after);
    const ReadResult r = read("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 abc" + table + "def}");
    QCOMPARE(r.document.paragraphs.size(), 1);
    const auto runs = r.document.runsOf(r.document.paragraphs.first());
    QCOMPARE(runs.size(), 2u);
    QCOMPARE(r.document.textOf(runs[0]), u"abc");
    QCOMPARE(r.document.formatOf(runs[0]).color, std::optional<quint32>(0xFF0000));
    QCOMPARE(r.document.textOf(runs[1]), u"def");
    QCOMPARE(r.document.formatOf(runs[1]).color, after);
}

void tst_rtf_reader::fontDefinedAfterText_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("after"); // the font of "def"
    QTest::newRow("font table after text") << QByteArray("{\\rtf1\\f1 abc{\\fonttbl{\\f1 Times;}}def}") << QStringLiteral("Times");
    QTest::newRow("default font after text")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Times;}}abc\\deff1 def}") << QStringLiteral("Times");
}

// Text read before a font is defined (or made the default) keeps the font
// it was read with; only the text after it takes the new one.
void tst_rtf_reader::fontDefinedAfterText()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, after);
    const ReadResult r = read(rtf);
    QCOMPARE(r.document.paragraphs.size(), 1);
    const auto runs = r.document.runsOf(r.document.paragraphs.first());
    QCOMPARE(runs.size(), 2u);
    QCOMPARE(r.document.textOf(runs[0]), u"abc");
    QCOMPARE(r.document.textOf(runs[1]), u"def");
    QCOMPARE(r.document.formatOf(runs[1]).font, after);
    QVERIFY(r.document.formatOf(runs[0]).font != after);
}

void tst_rtf_reader::problems_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("position"); // of the first problem
    QTest::newRow("truncated") << QByteArray("{\\rtf1 abc") << QStringLiteral("abc") << qint64(10);
    QTest::newRow("unmatched close") << QByteArray("}{\\rtf1 a}") << QStringLiteral("a") << qint64(0);
    QTest::newRow("bad hex") << QByteArray("{\\rtf1 a\\'zzb}") << QStringLiteral("azzb") << qint64(8);
    QTest::newRow("bin beyond the end") << QByteArray("{\\rtf1 a\\bin999999 xyz}") << QStringLiteral("a") << qint64(8);
    QTest::newRow("number out of range") << QByteArray("{\\rtf1 a\\fs99999999999 b}") << QStringLiteral("ab") << qint64(8);
    QTest::newRow("u out of range") << QByteArray("{\\rtf1 \\u70000?}") << QStringLiteral("\uFFFD") << qint64(7);
    QTest::newRow("no header") << QByteArray("plain") << QStringLiteral("plain") << qint64(0);
    QTest::newRow("data after the end") << QByteArray("{\\rtf1 a}\r\nmore") << QStringLiteral("a") << qint64(9);
    QTest::newRow("backslash at the end") << QByteArray("{\\rtf1 a\\") << QStringLiteral("a") << qint64(8);
    QTest::newRow("starred group never closed") << QByteArray("{\\rtf1 a{\\*\\foo b                ") << QStringLiteral("a") << qint64(33);
}

void tst_rtf_reader::problems()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(qint64, position);
    const ReadResult r = read(rtf);
    QCOMPARE(r.document.plainText(), text);
    QVERIFY(!r.problems.isEmpty());
    QCOMPARE(r.problems.first().position, position);
    QVERIFY(!r.problems.first().message.isEmpty());
}

void tst_rtf_reader::groupsNotClosed_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("open");
    QTest::newRow("plain group") << QByteArray("{\\rtf1 a{\\b b") << 2;
    QTest::newRow("starred group") << QByteArray("{\\rtf1 a{\\*\\foo b") << 2;
    QTest::newRow("groups inside a starred group are skipped text") << QByteArray("{\\rtf1{\\*\\x{\\*\\y{z") << 2;
    QTest::newRow("skipped group") << QByteArray("{\\rtf1 a{\\info{\\title t") << 2;
}

// The problem at the end of a truncated file counts the groups left open,
// however the reader passed over them.
void tst_rtf_reader::groupsNotClosed()
{
    QFETCH(QByteArray, rtf);
    QFETCH(int, open);
    for (const QByteArray &data : {rtf, rtf + QByteArray(32, ' ')}) {
        const ReadResult r = read(data);
        QVERIFY(!r.problems.isEmpty());
        QCOMPARE(r.problems.last().message, QStringLiteral("unexpected end of input: %1 groups not closed").arg(open));
        QCOMPARE(r.problems.last().position, data.size());
    }
}

void tst_rtf_reader::looksLikeRtf_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("rtf");
    QTest::newRow("header") << QByteArray("{\\rtf1 x}") << true;
    QTest::newRow("leading white space") << QByteArray(" \r\n\t{\\rtf") << true;
    QTest::newRow("plain text") << QByteArray("hello") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("other control word") << QByteArray("{\\rtb1}") << false;
}

void tst_rtf_reader::looksLikeRtf()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, rtf);
    QCOMPARE(rtf::looksLikeRtf(data), rtf);
}

void tst_rtf_reader::hostileInput_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text"); // a null string: any text
    QTest::addColumn<bool>("problem");
    const QByteArray open(200000, '{'), close(200000, '}');
    QTest::newRow("200000 nested groups") << "{\\rtf1 a" + open + "x" + close + "b}" << QStringLiteral("axb") << true;
    QTest::newRow("100000 nested groups never closed") << "{\\rtf1" + QByteArray(100000, '{') + "x" << QStringLiteral("x") << true;
    QTest::newRow("100000 unmatched closing braces") << "{\\rtf1 x}" + QByteArray(100000, '}') << QStringLiteral("x") << true;
    QTest::newRow("bin count near the int limit") << QByteArray("{\\rtf1 a\\bin2147483647 b}") << QStringLiteral("a") << true;
    QTest::newRow("bin count beyond the int limit") << QByteArray("{\\rtf1 a\\bin99999999999999999999 b}") << QStringLiteral("a") << true;
    QTest::newRow("negative bin count") << QByteArray("{\\rtf1 a\\bin-5 b}") << QStringLiteral("ab") << true;
    QTest::newRow("ten thousand digits") << "{\\rtf1 a\\fs" + QByteArray(10000, '9') + " b}" << QStringLiteral("ab") << true;
    QTest::newRow("control word of 100000 letters") << "{\\rtf1 a\\" + QByteArray(100000, 'q') + " b}" << QStringLiteral("ab") << false;
    QTest::newRow("huge uc skips to the group end only") << QByteArray("{\\rtf1{\\uc255\\u233 abc}d}") << QStringLiteral("éd") << false;
    QTest::newRow("uc out of range ignored") << QByteArray("{\\rtf1\\uc-3\\u233 ab}") << QStringLiteral("éb") << true;
    QTest::newRow("u parameter out of range") << QByteArray("{\\rtf1\\u999999999 x}") << QStringLiteral("\uFFFD") << true;
    QTest::newRow("font and colour numbers out of range") << QByteArray("{\\rtf1\\f2147483647\\cf-9\\cf99999 x}") << QStringLiteral("x") << false;
    QByteArray badHex;
    for (int i = 0; i < 100000; ++i)
        badHex += "\\'zz";
    QTest::newRow("100000 bad escapes") << "{\\rtf1 " + badHex + "}" << QString() << true;
    QByteArray junk(1 << 20, Qt::Uninitialized);
    QRandomGenerator rnd(5);
    for (char &c : junk)
        c = char(rnd.bounded(256));
    QTest::newRow("a megabyte of random bytes") << junk << QString() << true;
    QTest::newRow("random bytes after a header") << "{\\rtf1\\ansi\\ansicpg932 " + junk << QString() << true;
    QTest::newRow("NUL bytes in text") << QByteArray("{\\rtf1 a\0b\0}\0\0", 12) << QStringLiteral("ab") << false;
}

void tst_rtf_reader::hostileInput()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(bool, problem);
    const ReadResult r = read(rtf);
    if (!text.isNull())
        QCOMPARE(r.document.plainText(), text);
    QCOMPARE(!r.problems.isEmpty(), problem);
    QVERIFY(r.problems.size() <= 201); // the list stays short however bad the input
    qsizetype chars = 0;
    for (const Paragraph &p : r.document.paragraphs)
        for (const Run &run : r.document.runsOf(p))
            chars += run.length;
    QVERIFY(chars <= rtf.size());
    QVERIFY(r.document.paragraphs.size() <= rtf.size());
    QCOMPARE(normalized(r.document), r.document);
}

void tst_rtf_reader::endOfInput_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    // Text before the last token, so that it is far enough from the start
    // for the reader's quick paths, which read ahead.
    const QByteArray pad(40, ' ');
    const QString padText = QStringLiteral("x") + QString(40, u' ');
    QTest::newRow("long number") << "{\\rtf1 x\\fs" + QByteArray(40, '7') << QStringLiteral("x");
    QTest::newRow("short number") << "{\\rtf1 x" + pad + "\\fs12" << padText;
    QTest::newRow("word") << "{\\rtf1 x" + pad + "\\plain" << padText;
    QTest::newRow("u escape") << "{\\rtf1 x" + pad + "\\u233" << padText + u'\u00E9';
    QTest::newRow("skipped group") << "{\\rtf1 x{\\*\\generator" + QByteArray(40, '7') << QStringLiteral("x");
}

// The input is a view: what lies after it in memory (here a space that a
// control word would take as its delimiter, and more text) is never read.
void tst_rtf_reader::endOfInput()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    const QByteArray buffer = rtf + " y\\par z}";
    const ReadResult r = read(QByteArrayView(buffer).first(rtf.size()));
    QCOMPARE(r.document.plainText(), text);
    QVERIFY(!r.problems.isEmpty()); // the groups are not closed
    for (const Problem &p : r.problems)
        QVERIFY2(p.position >= 0 && p.position <= rtf.size(), qPrintable(p.message));
}

// The counts as "kind n" for each kind met, in the order of the enum.
static QString droppedList(const DroppedCounts &d)
{
    static const char *const names[] = {"pictures", "tables", "headers", "footnotes", "textboxes",
                                        "drawings", "objects", "annotations", "revisions", "formfields", "floating"};
    static_assert(std::size(names) == size_t(Dropped::Count));
    QStringList parts;
    for (size_t i = 0; i < std::size(names); ++i)
        if (d.counts[i] > 0)
            parts << QStringLiteral("%1 %2").arg(QLatin1String(names[i])).arg(d.counts[i]);
    return parts.join(u", ");
}

void tst_rtf_reader::droppedContent_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing lost") << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\generator x;}{\\info{\\title t}}\\insrsid1 a\\par}")
                                  << QString() << QStringLiteral("a");
    QTest::newRow("picture kept, its copy for old readers not counted")
        << QByteArray("{\\rtf1 a{\\*\\shppict{\\pict\\pngblip 89504e47}}{\\nonshppict{\\pict\\wmetafile8 0100}}b}")
        << QString() << QStringLiteral("ab");
    QTest::newRow("picture in a header, kept") << QByteArray("{\\rtf1{\\header{\\pict\\jpegblip ffd8}}b}")
                                               << QString() << QStringLiteral("b");
    QTest::newRow("footnote in a header") << QByteArray("{\\rtf1{\\header h{\\footnote n}}b}")
                                          << QStringLiteral("footnotes 1") << QStringLiteral("b");
    QTest::newRow("a later section's other header")
        << QByteArray("{\\rtf1{\\header h}a\\sect{\\header h}b\\sect{\\header k}c}") << QStringLiteral("headers 1")
        << QStringLiteral("a\r\nb\r\nc");
    QTest::newRow("picture bullet not counted")
        << QByteArray("{\\rtf1{\\*\\listpicture{\\pict\\pngblip 89}}a}") << QString() << QStringLiteral("a");
    QTest::newRow("table kept")
        << QByteArray("{\\rtf1\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row\\trowd\\cellx1000\\intbl c\\cell\\row}")
        << QString() << QStringLiteral("a\r\nb\r\nc");
    QTest::newRow("nested table's grid, text kept")
        << QByteArray("{\\rtf1\\trowd\\cellx3000\\pard\\intbl\\itap2 a\\nestcell{\\*\\nesttableprops\\trowd\\cellx900\\nestrow}"
                      "\\pard\\intbl\\itap1 b\\cell\\row}")
        << QStringLiteral("tables 1") << QStringLiteral("a\r\nb");
    QTest::newRow("headers and footers")
        << QByteArray("{\\rtf1{\\header h}{\\footerl f}{\\footerr g}a}") << QString() << QStringLiteral("a");
    QTest::newRow("footnote") << QByteArray("{\\rtf1 a{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} n}}")
                              << QString() << QStringLiteral("a");
    QTest::newRow("text box, its result not counted")
        << QByteArray("{\\rtf1{\\shp{\\*\\shpinst{\\shptxt t\\par}}{\\shprslt{\\*\\do\\dobxcolumn}}}a}")
        << QStringLiteral("textboxes 1") << QStringLiteral("a");
    QTest::newRow("shape without text and drawing")
        << QByteArray("{\\rtf1{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 20}}}}{\\*\\do\\dpline}a}")
        << QStringLiteral("drawings 2") << QStringLiteral("a");
    QTest::newRow("picture shape: its picture kept, its place not")
        << QByteArray("{\\rtf1{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2000\\shpbottom1500{\\sp{\\sn shapeType}{\\sv 75}}"
                      "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw40\\pich30 89504e47}}}}{\\shprslt{\\*\\do\\dobxcolumn}}}a}")
        << QStringLiteral("floating 1") << QStringLiteral("a");
    QTest::newRow("picture shape with its picture in its result only")
        << QByteArray("{\\rtf1{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 75}}}{\\shprslt\\par{\\pict\\wmetafile8 0100}\\par}}a}")
        << QStringLiteral("floating 1") << QStringLiteral("a");
    QTest::newRow("text box with a picture")
        << QByteArray("{\\rtf1{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv {\\pict\\pngblip 89}}}{\\shptxt t\\par}}}a}")
        << QStringLiteral("pictures 1, textboxes 1") << QStringLiteral("a");
    QTest::newRow("shape filled with a picture")
        << QByteArray("{\\rtf1{\\shp{\\*\\shpinst{\\sp{\\sn fillBlip}{\\sv {\\pict\\pngblip 89}}}}}a}")
        << QStringLiteral("pictures 1, drawings 1") << QStringLiteral("a");
    QTest::newRow("embedded object without result")
        << QByteArray("{\\rtf1{\\object\\objemb{\\*\\objdata 0105}}a}") << QStringLiteral("objects 1") << QStringLiteral("a");
    QTest::newRow("embedded object's result kept")
        << QByteArray("{\\rtf1{\\object\\objemb{\\*\\objdata 0105}{\\result r}}a}") << QString() << QStringLiteral("ra");
    QTest::newRow("annotation")
        << QByteArray("{\\rtf1 a{\\*\\atnid T}{\\*\\atnauthor T}\\chatn{\\*\\annotation{\\*\\atnref 1}\\pard n}}")
        << QStringLiteral("annotations 1") << QStringLiteral("a");
    QTest::newRow("revision marks") << QByteArray("{\\rtf1{\\deleted\\revauth1 x}{\\revised y}}")
                                    << QStringLiteral("revisions 2") << QStringLiteral("xy");
    QTest::newRow("form field")
        << QByteArray("{\\rtf1{\\field{\\*\\fldinst FORMTEXT {\\*\\formfield{\\fftype0}}}{\\fldrslt v}}}")
        << QStringLiteral("formfields 1") << QStringLiteral("v");
    QTest::newRow("word in binary data not counted")
        << QByteArray("{\\rtf1{\\*\\generator\\bin8 \\shp{\\do}a}") << QString() << QStringLiteral("a");
}

// What the document does not keep is counted by kind; its neighbours and
// copies are not.
void tst_rtf_reader::droppedContent()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, dropped);
    QFETCH(QString, text);
    const ReadResult r = read(rtf);
    QCOMPARE(droppedList(r.dropped), dropped);
    QCOMPARE(r.dropped.any(), !dropped.isEmpty());
    QCOMPARE(r.document.plainText(), text);
}

// A picture shape's picture stands in the text where the shape is
// anchored, at the shape's size, with its own bytes; the writer writes it
// inline and it reads back the same.
void tst_rtf_reader::pictureShape_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("width"); // twips shown
    QTest::addColumn<int>("height");
    // As Word writes a floating picture: the picture as the pib property, a metafile copy in the result.
    QTest::newRow("pib, with a copy in the result")
        << QByteArray("{\\rtf1 a{\\shp{\\*\\shpinst\\shpleft100\\shptop0\\shpright2100\\shpbottom1500\\shpwr3"
                      "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv {\\pict\\picscalex50\\picw40\\pich30\\picwgoal600"
                      "\\pichgoal450\\pngblip{\\*\\blipuid 0011}89504e47}}}}{\\shprslt\\par{\\pict\\wmetafile8 0100}\\par}}b\\par}")
        << int(model::PictureKind::Png) << QByteArray("\x89PNG") << 2000 << 1500;
    // As LibreOffice writes one anchored to a paragraph: in a SHAPE field, the picture also as the fill.
    QTest::newRow("in a SHAPE field, the fill after the pib")
        << QByteArray("{\\rtf1 a{\\field{\\*\\fldinst SHAPE }{\\fldrslt{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2266"
                      "\\shpbottom1699\\shpwr3{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv {\\pict\\jpegblip\\picw40\\pich30 ffd8ff}}}"
                      "{\\sp{\\sn fillBlip}{\\sv {\\pict\\pngblip 89504e47}}}}}}}b\\par}")
        << int(model::PictureKind::Jpeg) << QByteArray("\xff\xd8\xff") << 2266 << 1699;
    QTest::newRow("result only, the picture's own size")
        << QByteArray("{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 75}}}{\\shprslt{\\pict\\emfblip\\picwgoal300\\pichgoal200 01000000}}}b\\par}")
        << int(model::PictureKind::Emf) << QByteArray("\x01\x00\x00\x00", 4) << 300 << 200;
}

void tst_rtf_reader::pictureShape()
{
    QFETCH(QByteArray, rtf);
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(int, width);
    QFETCH(int, height);
    const ReadResult r = read(rtf);
    QVERIFY(r.problems.isEmpty());
    QCOMPARE(r.dropped[Dropped::FloatingPictures], 1);
    QCOMPARE(r.dropped[Dropped::Pictures], 0);
    QCOMPARE(r.document.pictures.size(), 1);
    const model::Picture &p = r.document.pictures.first();
    QCOMPARE(int(p.kind), kind);
    QCOMPARE(p.data, bytes);
    QCOMPARE(qRound(p.goalWidth * p.scaleX / 100.0), width);
    QCOMPARE(qRound(p.goalHeight * p.scaleY / 100.0), height);
    // Between the text before and after the shape, in one paragraph.
    QCOMPARE(r.document.paragraphs.size(), 1);
    QCOMPARE(r.document.text, QStringLiteral("a\uFFFCb"));
    const ReadResult again = read(write(r.document));
    QVERIFY(again.problems.isEmpty());
    QCOMPARE(again.document, r.document);
    QVERIFY(!again.dropped.any());
}

// A picture's hex digits, however laid out, give the bytes they spell:
// lines of any length (the reader takes whole blocks of digits at once, and
// the rest one at a time), any case, white space and stray bytes between
// them; a last lone digit is dropped, \bin bytes and groups among the digits
// are taken as at any other place.
void tst_rtf_reader::pictureHex_data()
{
    QTest::addColumn<QByteArray>("data"); // the \pict group's content after its words
    QTest::addColumn<QByteArray>("bytes");
    QByteArray payload;
    QRandomGenerator random(19);
    for (int i = 0; i < 700; ++i)
        payload += char(random.bounded(256));
    const QByteArray digits = payload.toHex();
    const auto lines = [&digits](int width, const QByteArray &end) {
        QByteArray out;
        for (qsizetype i = 0; i < digits.size(); i += width)
            out += digits.mid(i, width) + end;
        return out;
    };
    QTest::newRow("lines of 128, as Mirvo writes them") << lines(128, "\n") << payload;
    for (int width : {1, 15, 16, 17, 31, 33, 127})
        QTest::addRow("lines of %d, CR LF", width) << lines(width, "\r\n") << payload;
    QTest::newRow("one line, upper case") << digits.toUpper() << payload;
    QByteArray mixed = digits;
    for (qsizetype i = 0; i < mixed.size(); i += 3)
        mixed[i] = QChar::toUpper(uchar(mixed[i]));
    QTest::newRow("mixed case") << mixed << payload;
    // Bytes next to the digits' ranges, and white space, even inside a pair.
    QByteArray stray;
    const QByteArray others = QByteArray(" \t/:@G`gz\x7f\xff", 12) + QByteArray(1, '\0');
    for (qsizetype i = 0; i < digits.size(); ++i) {
        stray += digits[i];
        if (i % 37 == 11)
            stray += others[(i / 37) % others.size()];
    }
    QTest::newRow("stray bytes and white space among the digits") << stray << payload;
    QTest::newRow("odd number of digits: the lone last one dropped") << digits + "a" << payload;
    QTest::newRow("lone digit after 16") << digits.left(33) << payload.left(16);
    QTest::newRow("bin between hex lines") << digits.left(64) + "\n\\bin3 {x}" + digits.mid(64) << payload.left(32) + "{x}" + payload.mid(32);
    QTest::newRow("hex right after bin bytes that look like digits")
        << "\\bin4 abcd" + digits.left(40) << "abcd" + payload.left(20);
    QTest::newRow("group inside the digits passed over")
        << digits.left(70) + "{\\*\\blipuid 00112233445566778899aabbccddeeff}" + digits.mid(70) << payload;
}

void tst_rtf_reader::pictureHex()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, bytes);
    for (const QByteArray &words : {QByteArray("\\pngblip "), QByteArray("\\jpegblip\\picw40\\pich30\n")}) {
        const ReadResult r = read("{\\rtf1 a{\\*\\shppict{\\pict" + words + data + "}}b}");
        QVERIFY(r.problems.isEmpty());
        QCOMPARE(r.document.pictures.size(), 1);
        QCOMPARE(r.document.pictures.first().data, bytes);
        QCOMPARE(r.document.plainText(), QStringLiteral("ab"));
    }
}

QTEST_GUILESS_MAIN(tst_rtf_reader)
#include "tst_rtf_reader.moc"
