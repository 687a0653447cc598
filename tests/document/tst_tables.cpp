// Tables in the editor: a file's table is a QTextTable that takes typing,
// Tab moves from cell to cell, Text gives each cell's text, the grid with
// its widths, merges, borders and shading comes back on save, and
// assigning Text drops it.
#include "document/RichTextBox.h"
#include "docfile/DocumentFile.h"
#include "docfile/RtfAdapter.h"
#include "rtf/Rtf.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextTable>

namespace {

const QByteArray kSheet =
    "{\\rtf1\\ansi{\\colortbl;\\red255\\green255\\blue0;}Scheda\\par"
    "\\trowd\\trleft0\\clbrdrt\\brdrs\\brdrw15\\clcbpat1\\cellx2000\\clmgf\\cellx4000\\clmrg\\cellx6000"
    "\\pard\\intbl Nome\\cell Classe\\cell\\cell\\row"
    "\\trowd\\trleft0\\clvmgf\\clvertalc\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl a\\cell b\\cell c\\cell\\row"
    "\\trowd\\trleft0\\clvmrg\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl\\cell d\\cell e\\cell\\row"
    "\\pard Fine\\par}";

QTextTable *firstTable(QTextDocument *doc)
{
    for (QTextFrame *f : doc->rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f))
            return t;
    return nullptr;
}

} // namespace

class tst_Tables : public QObject {
    Q_OBJECT
private slots:
    void shownAsTable();
    void savedBack();
    void tabMovesBetweenCells();
    void assigningTextDropsTable();
    void tableAtStartOrEnd_data();
    void tableAtStartOrEnd();
    void openSaveIsFixedPoint_data() { tableAtStartOrEnd_data(); }
    void openSaveIsFixedPoint();
};

void tst_Tables::shownAsTable()
{
    RichTextBox box;
    docfile::SetModel(*box.document(), rtf::read(kSheet).document);
    QTextTable *t = firstTable(box.document());
    QVERIFY(t);
    QCOMPARE(t->rows(), 3);
    QCOMPARE(t->columns(), 3);
    QCOMPARE(t->cellAt(0, 1).columnSpan(), 2);
    QCOMPARE(t->cellAt(1, 0).rowSpan(), 2);
    QCOMPARE(t->cellAt(0, 0).format().background().color(), QColor(255, 255, 0));
    QCOMPARE(t->cellAt(1, 0).format().verticalAlignment(), QTextCharFormat::AlignMiddle);
    QCOMPARE(t->format().columnWidthConstraints().at(0).rawValue(), 2000 / 15.0);
    // The merged cell holds the first cell's paragraphs; the empty one of
    // the cell it covers is no text.
    QCOMPARE(box.Text(), QStringLiteral("Scheda\r\nNome\r\nClasse\r\na\r\nb\r\nc\r\nd\r\ne\r\nFine"));
}

void tst_Tables::savedBack()
{
    RichTextBox box;
    const rtf::Document in = rtf::read(kSheet).document;
    docfile::SetModel(*box.document(), in);
    const rtf::ReadResult back = rtf::read(docfile::ToRtf(*box.document()));
    QCOMPARE(back.problems.size(), 0);
    QCOMPARE(back.document.tables.size(), 1);
    const model::Table &t = back.document.tables.first();
    QCOMPARE(t.rows.size(), 3);
    QCOMPARE(t.rows[0].cells.size(), 2); // the merged cell is one, as wide as both
    QCOMPARE(t.rows[0].cells[1].right, 6000);
    QCOMPARE(t.rows[0].cells[0].shading, std::optional<quint32>(0xFFFF00));
    QCOMPARE(t.rows[0].cells[0].borders[model::Top], 15);
    QCOMPARE(t.rows[1].cells[0].vertical, model::Merge::First);
    QCOMPARE(t.rows[2].cells[0].vertical, model::Merge::Continue);
    QCOMPARE(back.document.plainText(), QStringLiteral("Scheda\r\nNome\r\nClasse\r\na\r\nb\r\nc\r\n\r\nd\r\ne\r\nFine"));
    // And again: what was saved is saved the same.
    RichTextBox again;
    docfile::SetModel(*again.document(), back.document);
    QCOMPARE(rtf::read(docfile::ToRtf(*again.document())).document, back.document);
}

void tst_Tables::tabMovesBetweenCells()
{
    RichTextBox box;
    docfile::SetModel(*box.document(), rtf::read(kSheet).document);
    QTextTable *t = firstTable(box.document());
    QTextCursor c = t->cellAt(1, 1).lastCursorPosition();
    box.setTextCursor(c);
    QTest::keyClick(&box, Qt::Key_Tab);
    QCOMPARE(t->cellAt(box.textCursor()).column(), 2);
    QTest::keyClicks(&box, QStringLiteral("x"));
    // Tab selects the next cell's text, as word processors do: typing replaces it.
    QCOMPARE(t->cellAt(1, 2).firstCursorPosition().block().text(), QStringLiteral("x"));
    QTest::keyClick(&box, Qt::Key_Backtab);
    QCOMPARE(t->cellAt(box.textCursor()).column(), 1);
}

void tst_Tables::assigningTextDropsTable()
{
    RichTextBox box;
    docfile::SetModel(*box.document(), rtf::read(kSheet).document);
    box.setText(box.Text());
    QVERIFY(!firstTable(box.document()));
    QVERIFY(rtf::read(docfile::ToRtf(*box.document())).document.tables.isEmpty());
}

void tst_Tables::tableAtStartOrEnd_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::newRow("table alone") << QByteArray("{\\rtf1\\trowd\\cellx1000\\cellx2000 a\\intbl\\cell b\\intbl\\cell\\row}");
    QTest::newRow("table at the end") << QByteArray("{\\rtf1 x\\par\\trowd\\cellx1000\\intbl a\\cell\\row}");
    QTest::newRow("table at the start") << QByteArray("{\\rtf1\\trowd\\cellx1000\\intbl a\\cell\\row y\\par}");
    QTest::newRow("two tables apart") << QByteArray("{\\rtf1\\trowd\\cellx1000\\intbl a\\cell\\row\\pard y\\par\\trowd\\cellx900\\intbl b\\cell\\row}");
    QTest::newRow("empty paragraph, then a table")
        << QByteArray("{\\rtf1\\ansi \\par \\trowd \\cellx10836 \\pard\\intbl A\\cell\\row\\pard B\\par}");
    QTest::newRow("table, then an empty paragraph")
        << QByteArray("{\\rtf1\\ansi A\\par\\trowd\\cellx10836\\pard\\intbl B\\cell\\row\\pard\\par}");
    QTest::newRow("empty paragraphs around a table alone")
        << QByteArray("{\\rtf1\\ansi\\pard\\qc\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row\\pard\\qr\\par}");
    QTest::newRow("empty paragraph, then a table alone")
        << QByteArray("{\\rtf1\\ansi\\par\\trowd\\cellx1000\\intbl a\\cell\\row}");
    QTest::newRow("table alone, then an empty paragraph")
        << QByteArray("{\\rtf1\\ansi\\trowd\\cellx1000\\intbl a\\cell\\row\\pard\\par}");
    QTest::newRow("two empty paragraphs before a table")
        << QByteArray("{\\rtf1\\ansi\\par\\par\\trowd\\cellx1000\\intbl a\\cell\\row}");
}

// The paragraph that QTextDocument keeps before a table at its start and
// after one at its end is no paragraph of the file: the model comes back as it was.
void tst_Tables::tableAtStartOrEnd()
{
    QFETCH(QByteArray, rtf);
    const rtf::Document in = rtf::read(rtf).document;
    QTextDocument doc;
    QTextCursor c(&doc);
    InsertModel(c, in);
    QCOMPARE(ToModel(doc), in);
}

// Opened and saved, then opened and saved again, a document with tables is
// the same file: no empty paragraph is added before or after a table, and
// none of the file's own is lost.
void tst_Tables::openSaveIsFixedPoint()
{
    QFETCH(QByteArray, rtf);
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("a.rtf"));
    const QString second = dir.filePath(QStringLiteral("b.mrv"));
    const QString third = dir.filePath(QStringLiteral("c.mrv"));
    {
        QFile f(first);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(rtf);
    }
    const auto openAndSave = [](const QString &from, const QString &to) {
        RichTextBox box;
        docfile::LoadFile(*box.document(), from);
        docfile::SaveFile(*box.document(), to);
    };
    openAndSave(first, second);
    openAndSave(second, third);
    const auto bytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QVERIFY(!bytes(second).isEmpty());
    QCOMPARE(bytes(third), bytes(second));
    const rtf::Document read = rtf::read(rtf).document;
    const rtf::Document saved = rtf::read(bytes(second)).document;
    QCOMPARE(saved.paragraphs.size(), read.paragraphs.size());
    QCOMPARE(saved.plainText(), read.plainText());
    QCOMPARE(saved.tables, read.tables);
}

QTEST_MAIN(tst_Tables)
#include "tst_tables.moc"
