// The writer: what it puts in the file, and that the reader gets the same
// model back from it.
#include "rtf/Rtf.h"

#include <QBuffer>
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
    void pictureHexLines();
    void picturesInPieces_data();
    void picturesInPieces();
    void deviceThatRefuses();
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

static model::Picture picture(qsizetype size, quint32 seed = 1)
{
    model::Picture p;
    p.kind = model::PictureKind::Png;
    p.width = 2;
    p.height = 1;
    QRandomGenerator random(seed);
    p.data.resize(size);
    for (char &c : p.data)
        c = char(random.bounded(256));
    return p;
}

// The whole RTF through the device, and whether it took it.
static std::pair<QByteArray, bool> writtenToDevice(const Document &d)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    const bool ok = write(d, buffer);
    return {out, ok};
}

// A picture's bytes in lines of 128 hex digits, each ended by a line end,
// every byte value as two lower-case digits; the same through a device.
void tst_rtf_writer::pictureHexLines()
{
    model::Picture p = picture(0);
    for (int i = 0; i < 266; ++i)
        p.data += char(i);
    Document d;
    d.addParagraph();
    d.addPicture(p, {});
    QByteArray expected = "{\\pict\\pngblip\\picw2\\pich1\n";
    for (qsizetype i = 0; i < p.data.size(); i += 64)
        expected += p.data.mid(i, 64).toHex() + '\n';
    expected += '}';
    const QByteArray out = write(d);
    QVERIFY2(out.contains(expected), out.constData());
    QCOMPARE(writtenToDevice(d), std::pair(out, true));
}

// Written to a device, a picture's hex goes in pieces of 2^20 bytes of the
// picture: whatever its size, and wherever it is (a header's and a note's,
// copied in place, besides the body's), the file is the one written whole.
void tst_rtf_writer::picturesInPieces_data()
{
    QTest::addColumn<Document>("doc");
    constexpr qsizetype piece = 1 << 20;
    for (qsizetype size : {qsizetype(0), qsizetype(1), qsizetype(63), qsizetype(64), qsizetype(65), piece - 1, piece,
                           piece + 1, 3 * piece + 65}) {
        Document d;
        d.addParagraph(Alignment::Left, {{u"prima ", {}}});
        d.addPicture(picture(size), {});
        d.addText(u" dopo", {});
        QTest::addRow("%lld bytes", static_cast<long long>(size)) << d;
    }
    Document stories;
    model::Furniture header;
    header.story.addParagraph();
    header.story.addPicture(picture(piece + 7, 2), {});
    stories.furniture.push_back(header);
    stories.addParagraph(Alignment::Center, {{u"a", {}}});
    model::Note note;
    note.story.addParagraph(Alignment::Left, {{u"nota ", {}}});
    note.story.addPicture(picture(100, 3), {});
    stories.addNote(note, {});
    stories.addPicture(picture(2 * piece, 4), {});
    stories.addNote(note, {});
    QTest::newRow("in a header, notes and the body") << stories;
}

void tst_rtf_writer::picturesInPieces()
{
    QFETCH(Document, doc);
    const QByteArray whole = write(doc);
    const auto [streamed, ok] = writtenToDevice(doc);
    QVERIFY(ok);
    QCOMPARE(streamed.size(), whole.size());
    QVERIFY(streamed == whole);
    QVERIFY(!whole.contains('\0'));
    const ReadResult back = read(streamed);
    QVERIFY(back.problems.isEmpty());
    QCOMPARE(back.document, normalized(doc));
}

void tst_rtf_writer::deviceThatRefuses()
{
    Document d;
    d.addParagraph();
    d.addPicture(picture(5000), {});
    QByteArray out;
    QBuffer readOnly(&out);
    readOnly.open(QIODevice::ReadOnly);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ReadOnly device"));
    QVERIFY(!write(d, readOnly));
}

QTEST_GUILESS_MAIN(tst_rtf_writer)
#include "tst_rtf_writer.moc"
