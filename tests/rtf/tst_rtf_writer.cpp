// The writer: what it puts in the file, and that the reader gets the same
// model back from it.
#include "rtf/Rtf.h"

#include <QtTest>

using namespace rtf;

Q_DECLARE_METATYPE(rtf::Document)

class tst_rtf_writer : public QObject {
    Q_OBJECT
private slots:
    void header();
    void textEncoding_data();
    void textEncoding();
    void roundTrip_data();
    void roundTrip();
    void defaults();
    void listLevelIndents();
};

static Document oneRun(const QString &text, CharFormat f = {}, Alignment a = Alignment::Left)
{
    Document d;
    d.addParagraph(a, {{text, f}});
    return d;
}

void tst_rtf_writer::header()
{
    const QByteArray out = write(oneRun(QStringLiteral("x")));
    QVERIFY(out.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0"));
    QVERIFY(out.contains("\\uc1"));
    QVERIFY(out.contains("{\\fonttbl"));
    QVERIFY(out.contains("{\\colortbl;"));
    QVERIFY(out.trimmed().endsWith('}'));
    QVERIFY(looksLikeRtf(out));
}

void tst_rtf_writer::textEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("ascii as itself") << QStringLiteral("abc 1") << QByteArray(" abc 1}");
    QTest::newRow("braces and backslash escaped") << QStringLiteral("{\\}") << QByteArray(" \\{\\\\\\}}");
    QTest::newRow("1252 letters as hex") << QStringLiteral("è€") << QByteArray(" \\'e8\\'80}");
    QTest::newRow("others as unicode") << QStringLiteral("ж") << QByteArray(" \\u1078?}");
    QTest::newRow("high units negative") << QStringLiteral("\uF0B7") << QByteArray(" \\u-3913?}");
    QTest::newRow("tab and line") << QStringLiteral("a\tb\u2028c") << QByteArray(" a\\tab b\\line c}");
}

void tst_rtf_writer::textEncoding()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    CharFormat bold;
    bold.bold = true;
    const QByteArray out = write(oneRun(text, bold));
    QVERIFY2(out.contains("{\\b" + expected), out.constData());
}

void tst_rtf_writer::roundTrip_data()
{
    QTest::addColumn<Document>("doc");
    CharFormat all;
    all.bold = all.italic = true;
    all.underline = model::Underline::Double;
    all.strike = true;
    all.vertical = model::VerticalAlign::Super;
    all.caps = model::Caps::Small;
    all.background = 0xFFFF00;
    all.font = QStringLiteral("Times New Roman");
    all.sizePt = 10.5;
    all.color = 0x123456;
    CharFormat arial;
    arial.font = QStringLiteral("Arial");
    arial.sizePt = 12;
    QTest::newRow("empty document") << Document();
    Document oneEmpty;
    oneEmpty.addParagraph();
    QTest::newRow("one empty paragraph") << oneEmpty;
    Document emptyLast;
    emptyLast.addParagraph(Alignment::Left, {{u"a", {}}});
    emptyLast.addParagraph();
    QTest::newRow("empty last paragraph") << emptyLast;
    QTest::newRow("every attribute") << oneRun(QStringLiteral("x"), all, Alignment::Justify);
    QTest::newRow("Arial 12") << oneRun(QStringLiteral("x"), arial);
    for (const auto u : {model::Underline::Single, model::Underline::Thick, model::Underline::Dotted,
                         model::Underline::Dash, model::Underline::DashDot, model::Underline::DashDotDot,
                         model::Underline::Wave, model::Underline::Words}) {
        CharFormat f = arial;
        f.underline = u;
        QTest::addRow("underline %d", int(u)) << oneRun(QStringLiteral("x"), f);
    }
    CharFormat sub = arial;
    sub.vertical = model::VerticalAlign::Sub;
    sub.caps = model::Caps::All;
    QTest::newRow("subscript all caps") << oneRun(QStringLiteral("x"), sub);
    CharFormat hidden = arial;
    hidden.hidden = true;
    Document withHidden;
    withHidden.addParagraph(Alignment::Left, {{u"shown ", arial}, {u"hidden", hidden}, {u" shown", arial}});
    QTest::newRow("hidden text") << withHidden;
    model::ParagraphFormat para;
    para.leftIndent = 1440;
    para.rightIndent = 720;
    para.firstLineIndent = -360;
    para.spaceBefore = 120;
    para.spaceAfter = 240;
    para.lineRule = model::LineRule::Multiple;
    para.lineSpacing = 360;
    para.tabs = {{1000, model::TabKind::Left, model::TabLeader::None},
                 {3000, model::TabKind::Center, model::TabLeader::Hyphens},
                 {4000, model::TabKind::Decimal, model::TabLeader::Underline},
                 {9000, model::TabKind::Right, model::TabLeader::Dots}};
    para.pageBreakBefore = para.keepWithNext = para.keepTogether = true;
    model::ParagraphFormat exact;
    exact.lineRule = model::LineRule::Exactly;
    exact.lineSpacing = 280;
    model::ParagraphFormat atLeast;
    atLeast.lineRule = model::LineRule::AtLeast;
    atLeast.lineSpacing = 300;
    Document paragraphs;
    paragraphs.addParagraph(Alignment::Center, para);
    paragraphs.addText(u"a\tb", arial);
    paragraphs.addParagraph(Alignment::Left, exact);
    paragraphs.addText(u"c", arial);
    paragraphs.addParagraph(Alignment::Left, atLeast);
    paragraphs.addParagraph();
    paragraphs.addText(u"d", arial);
    QTest::newRow("paragraph formats") << paragraphs;
    QTest::newRow("emoji and symbols") << oneRun(QString::fromUtf8("a😀 ≤ ½ € ß ж 中"));
    Document mixed;
    mixed.addParagraph(Alignment::Center, {{u"plain ", {}}, {u"all", all}, {u" arial", arial}});
    mixed.addParagraph(Alignment::Right, {{u"{\\}", all}});
    QTest::newRow("mixed runs and paragraphs") << mixed;
}

void tst_rtf_writer::roundTrip()
{
    QFETCH(Document, doc);
    const ReadResult r = read(write(doc));
    QVERIFY2(r.problems.isEmpty(), qPrintable(r.problems.value(0).message));
    QCOMPARE(r.document, normalized(doc));
}

// A run without a font or size is written in the writer's default font and
// without \fs, so that it reads back as Arial 12.
void tst_rtf_writer::defaults()
{
    const ReadResult r = read(write(oneRun(QStringLiteral("x"))));
    const CharFormat &f = r.document.formats.value(0);
    QCOMPARE(f.font, QStringLiteral("Arial"));
    QCOMPARE(f.sizePt, 12.0);
}

// A list level takes the indents of its first item that has its own, so
// that readers which place items by their level (LibreOffice) place them
// as their paragraphs say; a level without such an item gets 720 twips a
// level, hanging by 360.
void tst_rtf_writer::listLevelIndents()
{
    Document d;
    d.lists = {model::List{QList<model::ListLevel>(model::kListLevels)}};
    model::ParagraphFormat first, second, plain;
    first.list = second.list = plain.list = 0;
    first.listLevel = plain.listLevel = 0;
    second.listLevel = 1;
    first.leftIndent = 1000;
    first.firstLineIndent = -250;
    second.leftIndent = 3000;
    d.addParagraph(Alignment::Left, plain);
    d.addText(u"senza", {});
    d.addParagraph(Alignment::Left, first);
    d.addText(u"primo", {});
    d.addParagraph(Alignment::Left, second);
    d.addText(u"secondo", {});
    const QByteArray rtf = write(d);
    const qsizetype table = rtf.indexOf("\\listtable");
    // Each level's words end with its indents: "...\\fi-360\\li720}".
    QStringList indents;
    for (const QByteArray &piece : rtf.mid(table, rtf.indexOf("\\listid", table) - table).split('{')) {
        const qsizetype fi = piece.indexOf("\\fi");
        if (fi >= 0)
            indents << QString::fromLatin1(piece.mid(fi, piece.indexOf('}', fi) - fi));
    }
    QCOMPARE(indents.mid(0, 3), (QStringList{"\\fi-250\\li1000", "\\fi0\\li3000", "\\fi-360\\li2160"}));
    QCOMPARE(read(rtf).document, normalized(d));
}

QTEST_GUILESS_MAIN(tst_rtf_writer)
#include "tst_rtf_writer.moc"
