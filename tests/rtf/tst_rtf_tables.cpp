// Tables through the reader and the writer: rows and cells over the
// paragraphs, widths, position, merges, borders, shading and vertical
// alignment; nested tables' text kept in the outer cell; bounds on junk.
#include "rtf/Rtf.h"

#include <QtTest>

using namespace rtf;

namespace {

// The table as text: rows by "|", cells by "," each "right:text".
QString shape(const Document &d, const model::Table &t)
{
    QStringList rows;
    for (const model::TableRow &r : t.rows) {
        QStringList cells;
        for (const model::TableCell &c : r.cells) {
            QStringList paras;
            for (qsizetype i = c.firstParagraph; i < c.firstParagraph + c.paragraphCount; ++i) {
                QString text;
                for (const Run &run : d.runsOf(d.paragraphs.at(i)))
                    text += d.textOf(run);
                paras << text;
            }
            cells << QStringLiteral("%1:%2").arg(c.right).arg(paras.join(u'/'));
        }
        rows << cells.join(u',');
    }
    return rows.join(u'|');
}

QString shapes(const Document &d)
{
    QStringList out;
    for (const model::Table &t : d.tables)
        out << shape(d, t);
    return out.join(QStringLiteral(" ## "));
}

} // namespace

class tst_rtf_tables : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void cellProperties();
    void roundTrip();
};

void tst_rtf_tables::read_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("tables");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("problem");
    QTest::newRow("two rows")
        << QByteArray("{\\rtf1 Prima\\par\\trowd\\cellx1000\\cellx3000\\pard\\intbl Nome\\cell Classe\\cell\\row"
                      "\\trowd\\cellx1000\\cellx3000\\pard\\intbl a\\par b\\cell c\\cell\\row\\pard Dopo\\par}")
        << QStringLiteral("1000:Nome,3000:Classe|1000:a/b,3000:c") << QStringLiteral("Prima\r\nNome\r\nClasse\r\na\r\nb\r\nc\r\nDopo")
        << false;
    QTest::newRow("definition after the cells, in groups")
        << QByteArray("{\\rtf1{\\pard\\intbl x\\cell y\\cell}{\\trowd\\cellx500\\cellx900\\row}}") << QStringLiteral("500:x,900:y")
        << QStringLiteral("x\r\ny") << false;
    QTest::newRow("two tables apart")
        << QByteArray("{\\rtf1\\trowd\\cellx500\\intbl a\\cell\\row\\pard mezzo\\par\\trowd\\cellx700\\intbl b\\cell\\row}")
        << QStringLiteral("500:a ## 700:b") << QStringLiteral("a\r\nmezzo\r\nb") << false;
    QTest::newRow("more cells than defined")
        << QByteArray("{\\rtf1\\trowd\\trleft100\\cellx500\\intbl a\\cell b\\cell\\row}") << QStringLiteral("500:a,1940:b")
        << QStringLiteral("a\r\nb") << false;
    QTest::newRow("cells without a row end")
        << QByteArray("{\\rtf1\\trowd\\cellx500\\intbl a\\cell}") << QStringLiteral("500:a") << QStringLiteral("a") << false;
    QTest::newRow("negative and backward positions")
        << QByteArray("{\\rtf1\\trowd\\cellx-99999999\\cellx-5\\intbl a\\cell b\\cell\\row}")
        << QStringLiteral("15:a,30:b") << QStringLiteral("a\r\nb") << true;
    QTest::newRow("nested table: text in the outer cell")
        << QByteArray("{\\rtf1\\trowd\\cellx3000\\pard\\intbl\\itap1 fuori\\par\\pard\\intbl\\itap2 dentro\\nestcell"
                      "{\\*\\nesttableprops\\trowd\\cellx900\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1 ancora\\cell"
                      "\\trowd\\cellx3000\\row}")
        << QStringLiteral("3000:fuori/dentro/ancora") << QStringLiteral("fuori\r\ndentro\r\nancora") << false;
}

void tst_rtf_tables::read()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, tables);
    QFETCH(QString, text);
    QFETCH(bool, problem);
    const ReadResult r = rtf::read(rtf);
    QCOMPARE(shapes(r.document), tables);
    QCOMPARE(r.document.plainText(), text);
    QCOMPARE(!r.problems.isEmpty(), problem);
    QCOMPARE(rtf::read(rtf::write(r.document)).document, r.document);
}

// Merges, vertical alignment, borders, shading and the row's place.
void tst_rtf_tables::cellProperties()
{
    const QByteArray in = "{\\rtf1{\\colortbl;\\red255\\green255\\blue0;}\\trowd\\trleft-100\\trqc"
                          "\\clmgf\\clvertalc\\clbrdrt\\brdrs\\brdrw30\\clbrdrl\\brdrs\\clcbpat1\\cellx1000"
                          "\\clmrg\\cellx2000\\clvmgf\\clvertalb\\cellx3000\\pard\\intbl a\\cell\\cell c\\cell\\row"
                          "\\trowd\\trleft-100\\trqc\\cellx2000\\clvmrg\\cellx3000\\pard\\intbl d\\cell\\cell\\row}";
    const ReadResult r = rtf::read(in);
    QCOMPARE(r.document.tables.size(), 1);
    const model::Table &t = r.document.tables.first();
    QCOMPARE(t.rows.size(), 2);
    const model::TableRow &row = t.rows.first();
    QCOMPARE(row.left, -100);
    QCOMPARE(row.align, 1);
    // Cells merged across are one cell as wide as both, without the
    // merged cell's empty paragraph.
    QCOMPARE(row.cells.size(), 2);
    QCOMPARE(row.cells[0].right, 2000);
    QCOMPARE(row.cells[0].paragraphCount, 1);
    QCOMPARE(row.cells[1].firstParagraph, 1);
    QCOMPARE(r.document.plainText(), QStringLiteral("a\r\nc\r\nd\r\n"));
    QCOMPARE(row.cells[0].horizontal, model::Merge::None);
    QCOMPARE(row.cells[0].align, model::CellAlign::Center);
    QCOMPARE(row.cells[0].borders, (std::array<int, 4>{30, 15, 0, 0}));
    QCOMPARE(row.cells[0].shading, std::optional<quint32>(0xFFFF00));
    QCOMPARE(row.cells[1].vertical, model::Merge::First);
    QCOMPARE(row.cells[1].align, model::CellAlign::Bottom);
    QCOMPARE(t.rows[1].cells[1].vertical, model::Merge::Continue);
    QCOMPARE(rtf::read(rtf::write(r.document)).document, r.document);
    // A merged cell's text is kept, in the first cell.
    const ReadResult withText = rtf::read("{\\rtf1\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000\\pard\\intbl a\\cell b\\cell c\\cell\\row}");
    QCOMPARE(withText.document.tables.first().rows.first().cells.first().paragraphCount, 2);
    QCOMPARE(withText.document.plainText(), QStringLiteral("a\r\nb\r\nc"));
}

// A model's table comes back from the writer as it was.
void tst_rtf_tables::roundTrip()
{
    Document d;
    for (const char *s : {"Titolo", "a", "b", "c", "d", "Fine"})
        d.addParagraph(Alignment::Left, {{QString::fromLatin1(s), CharFormat{.bold = true, .font = "Arial", .sizePt = 12}}});
    model::Table t;
    model::TableRow r1;
    r1.left = 50;
    r1.cells = {model::TableCell{.right = 2000, .firstParagraph = 1}, model::TableCell{.right = 4000, .firstParagraph = 2}};
    model::TableRow r2 = r1;
    r2.cells[0].firstParagraph = 3;
    r2.cells[1].firstParagraph = 4;
    r2.cells[1].shading = 0x00FF00;
    r2.cells[1].borders = {15, 15, 15, 15};
    t.rows = {r1, r2};
    d.tables = {t};
    QCOMPARE(normalized(d), d);
    const ReadResult back = rtf::read(rtf::write(d));
    QCOMPARE(back.problems.size(), 0);
    QCOMPARE(back.document, d);
    QCOMPARE(back.document.plainText(), QStringLiteral("Titolo\r\na\r\nb\r\nc\r\nd\r\nFine"));
}

QTEST_GUILESS_MAIN(tst_rtf_tables)
#include "tst_rtf_tables.moc"
