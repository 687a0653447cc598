#include "docfile/Tables.h"

#include "docfile/RtfAdapter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>

namespace {

constexpr double kTwipsPerPixel = 15.0;    // at 96 pixels per inch
constexpr int kTextWidth = 9638;           // twips: an A4 page's text, for tables without widths
constexpr int kMaxColumns = 256;
constexpr int kCellBorders = QTextFormat::UserProperty + 30; // QList<int>, twips by model::Side
constexpr int kTableLeft = QTextFormat::UserProperty + 31;   // QList<int>: each row's left edge, twips
constexpr int kGridLeft = QTextFormat::UserProperty + 33;    // the first column's left edge, twips
constexpr int kRowAligns = QTextFormat::UserProperty + 34;   // QList<int>: each row's alignment
constexpr int kCellOfRow = QTextFormat::UserProperty + 32;   // a cell the row defines; others only fill the grid
// On a cell merged down: what each row below defined of the cells it covers,
// which a merged QTextTableCell no longer has. One entry a row below, each
// {QList<int> borders by side, shading or -1, vertical alignment;
// QVariantList of the block formats of its empty paragraphs}, or none.
constexpr int kCoveredCells = QTextFormat::UserProperty + 35;

// The right edges of all the rows' cells, sorted, at most kMaxColumns.
QList<int> columnEdges(const model::Table &t)
{
    QList<int> edges;
    for (const model::TableRow &r : t.rows)
        for (const model::TableCell &c : r.cells)
            edges.append(c.right);
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    while (edges.size() > kMaxColumns)
        edges.removeAt(edges.size() / 2); // fewer, wider columns; every cell still has one
    return edges;
}

// The first column whose right edge is past x, bounded to the grid.
int columnAfter(const QList<int> &edges, int x)
{
    const auto it = std::upper_bound(edges.cbegin(), edges.cend(), x);
    return int(std::min<qsizetype>(it - edges.cbegin(), edges.size() - 1));
}

// The column that ends at x (or the first one beyond it).
int columnEndingAt(const QList<int> &edges, int x)
{
    const auto it = std::lower_bound(edges.cbegin(), edges.cend(), x);
    return int(std::min<qsizetype>(it - edges.cbegin(), edges.size() - 1));
}

QTextTableCellFormat cellFormat(const model::TableCell &c)
{
    QTextTableCellFormat f;
    const double widths[4] = {c.borders[model::Top] / kTwipsPerPixel, c.borders[model::Left] / kTwipsPerPixel,
                              c.borders[model::Bottom] / kTwipsPerPixel, c.borders[model::Right] / kTwipsPerPixel};
    const auto px = [](double w) { return w > 0 ? std::max(1.0, w) : 0.0; };
    f.setTopBorder(px(widths[0]));
    f.setLeftBorder(px(widths[1]));
    f.setBottomBorder(px(widths[2]));
    f.setRightBorder(px(widths[3]));
    for (const QTextFrameFormat::BorderStyle s : {QTextFrameFormat::BorderStyle_Solid}) {
        f.setTopBorderStyle(s);
        f.setLeftBorderStyle(s);
        f.setBottomBorderStyle(s);
        f.setRightBorderStyle(s);
    }
    f.setBorderBrush(Qt::black);
    f.setProperty(kCellBorders, QVariant::fromValue(QList<int>(c.borders.begin(), c.borders.end())));
    f.setPadding(2);
    if (c.shading)
        f.setBackground(QColor(QRgb(*c.shading)));
    if (c.align == model::CellAlign::Center)
        f.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    else if (c.align == model::CellAlign::Bottom)
        f.setVerticalAlignment(QTextCharFormat::AlignBottom);
    return f;
}

bool hasText(const rtf::Document &d, const model::TableCell &c)
{
    for (qsizetype i = c.firstParagraph; i < c.firstParagraph + c.paragraphCount; ++i)
        if (d.paragraphs.at(i).runCount > 0)
            return true;
    return false;
}

// What a cell covered by the one above keeps of itself (kCoveredCells).
QVariant coveredCell(const rtf::Document &d, const model::TableCell &c)
{
    QList<int> cell(c.borders.begin(), c.borders.end());
    cell << (c.shading ? int(*c.shading & 0xFFFFFF) : -1) << int(c.align);
    QVariantList paragraphs;
    for (qsizetype i = c.firstParagraph; i < c.firstParagraph + c.paragraphCount; ++i) {
        const rtf::Paragraph &p = d.paragraphs.at(i);
        paragraphs.append(QVariant::fromValue<QTextFormat>(QtBlockFormat(p.alignment, d.formatOf(p))));
    }
    return QVariantList{QVariant::fromValue(cell), paragraphs};
}

// What the row defined of the cell that a cell merged down covers in it.
QVariant coveredCellAt(const QTextTableCell &cell, int row)
{
    return cell.format().property(kCoveredCells).toList().value(row - cell.row() - 1);
}

} // namespace

rtf::Document ParagraphsOf(const rtf::Document &model, qsizetype first, qsizetype count)
{
    rtf::Document d = model;
    d.paragraphs = model.paragraphs.mid(first, count);
    d.tables.clear();
    return d;
}

void InsertTable(QTextCursor &cursor, const rtf::Document &model, const model::Table &t,
                 const std::function<void(QTextCursor &, const rtf::Document &)> &insert)
{
    const QList<int> edges = columnEdges(t);
    if (edges.isEmpty() || t.rows.isEmpty())
        return;
    int left = t.rows.first().left;
    for (const model::TableRow &r : t.rows)
        left = std::min(left, r.left);
    left = std::min(left, edges.first() - model::kMinCellWidth);
    QTextTableFormat tf;
    tf.setBorder(0);
    tf.setCellSpacing(0);
    tf.setCellPadding(2);
    tf.setBorderCollapse(true);
    QList<int> lefts;
    for (const model::TableRow &r : t.rows)
        lefts.append(r.left);
    tf.setProperty(kTableLeft, QVariant::fromValue(lefts));
    tf.setProperty(kGridLeft, left);
    QList<int> aligns;
    for (const model::TableRow &r : t.rows)
        aligns.append(r.align);
    tf.setProperty(kRowAligns, QVariant::fromValue(aligns));
    tf.setLeftMargin(std::max(0.0, left / kTwipsPerPixel));
    if (t.rows.first().align == 1)
        tf.setAlignment(Qt::AlignHCenter);
    else if (t.rows.first().align == 2)
        tf.setAlignment(Qt::AlignRight);
    QList<QTextLength> widths;
    int previous = left;
    for (int e : edges) {
        widths.append(QTextLength(QTextLength::FixedLength, (e - previous) / kTwipsPerPixel));
        previous = e;
    }
    tf.setColumnWidthConstraints(widths);
    const int rows = int(t.rows.size());
    const int cols = int(edges.size());
    QTextTable *table = cursor.insertTable(rows, cols, tf);

    struct Span {
        int row, column, rows, columns;
        QList<const model::TableCell *> cells; // the cells whose paragraphs it shows
        QVariantList covered;                  // kCoveredCells
    };
    QList<Span> spans;
    QList<int> above(cols, -1); // the span that a vertical merge in this column continues
    for (int r = 0; r < rows; ++r) {
        const model::TableRow &row = t.rows.at(r);
        int cellLeft = row.left;
        int origin = -1; // the span a horizontal merge continues
        for (const model::TableCell &c : row.cells) {
            const int first = columnAfter(edges, cellLeft);
            const int last = std::max(first, columnEndingAt(edges, c.right));
            cellLeft = c.right;
            // The cell that takes this one's text and place.
            int into = -1;
            if (c.horizontal == model::Merge::Continue && origin >= 0)
                into = origin;
            else if (c.vertical == model::Merge::Continue && above[first] >= 0 && !hasText(model, c))
                into = above[first]; // with text of its own it stays a cell, so that no text moves
            if (into >= 0) {
                Span &s = spans[into];
                s.columns = std::max(s.columns, last - s.column + 1);
                s.rows = std::max(s.rows, r - s.row + 1);
                if (hasText(model, c)) {
                    s.cells.append(&c);
                } else if (r > s.row) {
                    s.covered.resize(r - s.row);
                    s.covered.last() = coveredCell(model, c);
                }
                continue;
            }
            QTextTableCell cell = table->cellAt(r, first);
            QTextTableCellFormat cf = cellFormat(c);
            cf.setProperty(kCellOfRow, true);
            cell.setFormat(cf);
            spans.append(Span{r, first, 1, last - first + 1, {&c}, {}});
            origin = c.horizontal == model::Merge::First ? int(spans.size() - 1) : -1;
            if (c.vertical == model::Merge::First)
                above[first] = int(spans.size() - 1);
            else
                above[first] = -1;
        }
    }
    // Merged before they are filled: a merge gives the cell the paragraph
    // formats of the empty cells it joins.
    for (const Span &s : std::as_const(spans)) {
        if (!s.covered.isEmpty()) {
            QTextTableCell cell = table->cellAt(s.row, s.column);
            QTextCharFormat f = cell.format();
            f.setProperty(kCoveredCells, s.covered);
            cell.setFormat(f);
        }
        if (s.rows > 1 || s.columns > 1)
            table->mergeCells(s.row, s.column, s.rows, s.columns);
    }
    for (const Span &s : std::as_const(spans)) {
        const QTextTableCell cell = table->cellAt(s.row, s.column);
        for (qsizetype k = 0; k < s.cells.size(); ++k) {
            QTextCursor at = k == 0 ? cell.firstCursorPosition() : cell.lastCursorPosition();
            if (k > 0)
                at.insertBlock();
            insert(at, ParagraphsOf(model, s.cells.at(k)->firstParagraph, s.cells.at(k)->paragraphCount));
        }
    }
    cursor = table->lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
}

QTextTable *WholeTableAt(const QTextBlock &block, int start, int end)
{
    QTextTable *table = QTextCursor(block).currentTable();
    if (!table || table->parentFrame() != block.document()->rootFrame())
        return nullptr;
    if (table->firstPosition() < start || table->lastPosition() > end)
        return nullptr;
    return table;
}

void AppendTable(rtf::Document &model, const QTextTable &table, const std::function<void(const QTextBlock &)> &appendBlock)
{
    const QTextTableFormat tf = table.format();
    const int rows = table.rows();
    const int cols = table.columns();
    // Rows added in the editor take the first row's left edge.
    const QList<int> lefts = tf.property(kTableLeft).value<QList<int>>();
    const int left = lefts.isEmpty() ? int(tf.leftMargin() * kTwipsPerPixel) : lefts.first();
    // Right edges from the column widths; widths the table does not fix share the page's text.
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    QList<int> edges;
    double x = tf.hasProperty(kGridLeft) ? tf.intProperty(kGridLeft) : left;
    for (int c = 0; c < cols; ++c) {
        const QTextLength w = c < widths.size() ? widths.at(c) : QTextLength();
        double twips = double(kTextWidth) / cols;
        if (w.type() == QTextLength::FixedLength)
            twips = w.rawValue() * kTwipsPerPixel;
        else if (w.type() == QTextLength::PercentageLength)
            twips = w.rawValue() / 100 * kTextWidth;
        x += std::max(1.0, twips); // the widths a model gave, however narrow
        edges.append(int(std::lround(x)));
    }
    model::Table out;
    for (int r = 0; r < rows; ++r) {
        model::TableRow row;
        row.left = r < lefts.size() ? lefts.at(r) : left;
        const QList<int> aligns = tf.property(kRowAligns).value<QList<int>>();
        row.align = r < aligns.size() ? aligns.at(r)
                                      : tf.alignment() & Qt::AlignHCenter ? 1 : tf.alignment() & Qt::AlignRight ? 2 : 0;
        // A row made from a model marks its cells; one added in the editor has no marks and keeps them all.
        bool rowDefines = false;
        for (int c = 0; c < cols && !rowDefines; ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            rowDefines = cell.row() == r ? cell.format().hasProperty(kCellOfRow)
                                         : coveredCellAt(cell, r).isValid();
        }
        for (int c = 0; c < cols;) {
            const QTextTableCell cell = table.cellAt(r, c);
            const int span = std::max(1, cell.columnSpan());
            model::TableCell mc;
            mc.right = edges.at(std::min(cols, c + span) - 1);
            const QTextTableCellFormat f = cell.format().toTableCellFormat();
            // A place of the grid that the row did not define, empty: no cell of the row.
            if (rowDefines && cell.row() == r && !f.hasProperty(kCellOfRow)
                && cell.firstCursorPosition() == cell.lastCursorPosition()) {
                // The row begins after it: where the model said, which may lie inside the column.
                if (row.cells.isEmpty() && r >= lefts.size())
                    row.left = edges.at(std::min(cols, c + span) - 1);
                c += span;
                continue;
            }
            const QList<int> borders = f.property(kCellBorders).value<QList<int>>();
            const double px[4] = {f.topBorder(), f.leftBorder(), f.bottomBorder(), f.rightBorder()};
            for (int s = 0; s < 4; ++s)
                mc.borders[size_t(s)] = borders.size() == 4 ? borders.at(s) : int(std::lround(px[s] * kTwipsPerPixel));
            if (f.background().style() != Qt::NoBrush)
                mc.shading = f.background().color().rgb() & 0xFFFFFF;
            if (f.verticalAlignment() == QTextCharFormat::AlignMiddle)
                mc.align = model::CellAlign::Center;
            else if (f.verticalAlignment() == QTextCharFormat::AlignBottom)
                mc.align = model::CellAlign::Bottom;
            mc.firstParagraph = model.paragraphs.size();
            if (cell.row() == r) {
                mc.vertical = cell.rowSpan() > 1 ? model::Merge::First : model::Merge::None;
                for (QTextBlock b = cell.firstCursorPosition().block(); b.isValid(); b = b.next()) {
                    appendBlock(b);
                    if (b.contains(cell.lastCursorPosition().position()))
                        break;
                }
            } else {
                // Covered by the cell above: an empty cell that continues it, as the row defined it.
                mc.vertical = model::Merge::Continue;
                const QVariantList covered = coveredCellAt(cell, r).toList();
                const QList<int> own = covered.value(0).value<QList<int>>();
                if (own.size() == 6) {
                    for (int s = 0; s < 4; ++s)
                        mc.borders[size_t(s)] = std::clamp(own.at(s), 0, 255);
                    mc.shading = own.at(4) >= 0 ? std::optional<quint32>(quint32(own.at(4))) : std::nullopt;
                    mc.align = model::CellAlign(std::clamp(own.at(5), 0, int(model::CellAlign::Bottom)));
                }
                const QVariantList paragraphs = covered.value(1).toList();
                for (const QVariant &v : paragraphs) {
                    const QTextBlockFormat bf = v.value<QTextFormat>().toBlockFormat();
                    model.paragraphs.append(rtf::Paragraph{ModelAlignment(bf.alignment()), model.runs.size(), 0,
                                                           model.formatIndex(ModelParagraphFormat(bf))});
                }
                if (paragraphs.isEmpty())
                    model.paragraphs.append(rtf::Paragraph{rtf::Alignment::Left, model.runs.size(), 0, -1});
            }
            mc.paragraphCount = model.paragraphs.size() - mc.firstParagraph;
            row.cells.append(mc);
            c += span;
        }
        out.rows.append(row);
    }
    model.tables.append(out);
}

bool MoveToNeighbourCell(QTextCursor &cursor, bool back)
{
    QTextTable *table = cursor.currentTable();
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(cursor);
    int row = cell.row();
    int column = cell.column() + (back ? -1 : std::max(1, cell.columnSpan()));
    if (column >= table->columns()) {
        column = 0;
        ++row;
    }
    if (column < 0) {
        if (row == 0)
            return true; // the first cell: Shift+Tab stays
        --row;
        column = table->columns() - 1;
    }
    if (row >= table->rows())
        table->appendRows(1);
    const QTextTableCell next = table->cellAt(row, column);
    cursor.setPosition(next.firstCursorPosition().position());
    cursor.setPosition(next.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return true;
}
