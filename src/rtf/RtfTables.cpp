// Tables: \trowd to \cellx define a row, \intbl paragraphs ended by \cell
// fill its cells, \row ends it. Rows that follow one another make a table.
// Nested tables (\itap above 1, \nestcell, \nestrow) keep their text in the
// outer cell, as paragraphs; their grid is counted as dropped.
#include "rtf/RtfReader.h"

namespace rtf {

namespace {

int *sideOf(std::array<int, 4> &borders, int side)
{
    return &borders[size_t(side)];
}

} // namespace

bool Reader::tableWordsIgnored()
{
    TableState &t = m_table;
    if (t.nestPropsDepth > 0 && m_b.depth() < t.nestPropsDepth)
        t.nestPropsDepth = 0;
    return t.nestPropsDepth > 0;
}

void Reader::tableFlag(TableWord w)
{
    if (tableWordsIgnored())
        return;
    TableState &t = m_table;
    using model::CellAlign;
    using model::Merge;
    switch (w) {
    case TableWord::Trowd:
        t.def = model::TableRow();
        t.cell = model::TableCell();
        t.rowBorders = {};
        t.cellShading = -1;
        t.shadings.clear();
        t.border = nullptr;
        break;
    case TableWord::Intbl:
        t.intbl = true;
        if (!t.inCell) {
            t.inCell = true;
            t.cellStart = m_b.paragraphCount();
        }
        break;
    case TableWord::Clmgf: t.cell.horizontal = Merge::First; break;
    case TableWord::Clmrg: t.cell.horizontal = Merge::Continue; break;
    case TableWord::Clvmgf: t.cell.vertical = Merge::First; break;
    case TableWord::Clvmrg: t.cell.vertical = Merge::Continue; break;
    case TableWord::Clvertalt: t.cell.align = CellAlign::Top; break;
    case TableWord::Clvertalc: t.cell.align = CellAlign::Center; break;
    case TableWord::Clvertalb: t.cell.align = CellAlign::Bottom; break;
    case TableWord::Trql: t.def.align = 0; break;
    case TableWord::Trqc: t.def.align = 1; break;
    case TableWord::Trqr: t.def.align = 2; break;
    case TableWord::ClbrdrT:
    case TableWord::ClbrdrL:
    case TableWord::ClbrdrB:
    case TableWord::ClbrdrR:
        t.border = sideOf(t.cell.borders, int(w) - int(TableWord::ClbrdrT));
        *t.border = 15; // a thin line until \brdrw says otherwise
        break;
    case TableWord::TrbrdrT:
    case TableWord::TrbrdrL:
    case TableWord::TrbrdrB:
    case TableWord::TrbrdrR:
        t.border = sideOf(t.rowBorders, int(w) - int(TableWord::TrbrdrT));
        *t.border = 15;
        break;
    case TableWord::BorderOn:
        if (t.border && *t.border == 0)
            *t.border = 15;
        break;
    case TableWord::BorderNone:
        if (t.border)
            *t.border = 0;
        break;
    }
}

void Reader::tableValue(Value v, const Token &tok)
{
    if (tableWordsIgnored())
        return;
    TableState &t = m_table;
    const int param = tok.hasParam ? tok.param : 0;
    switch (v) {
    case Value::Cellx:
        if (t.def.cells.size() >= model::kMaxCells) {
            m_b.problem(tok.position, QStringLiteral("more than %1 cells in a row").arg(model::kMaxCells));
            break;
        }
        t.cell.right = twips(tok, -model::kMaxTwips, 2 * model::kMaxTwips);
        t.def.cells.append(t.cell);
        t.shadings.append(t.cellShading);
        t.cell = model::TableCell();
        t.cellShading = -1;
        t.border = nullptr;
        break;
    case Value::RowLeft:
        t.def.left = twips(tok, -model::kMaxTwips, model::kMaxTwips);
        break;
    case Value::NestLevel:
        t.itap = qBound(0, param, 1000);
        if (t.itap >= 1)
            tableFlag(TableWord::Intbl);
        break;
    case Value::BorderWidth:
        if (t.border)
            *t.border = qBound(1, param, 255);
        break;
    case Value::CellShading:
        t.cellShading = param;
        break;
    default:
        break;
    }
}

void Reader::cellEnd(bool nested)
{
    TableState &t = m_table;
    if (nested || t.itap > 1)
        return; // a nested table's cell: its paragraph is one of the outer cell's
    if (!t.inCell)
        t.cellStart = m_b.paragraphCount() - 1;
    t.inCell = false;
    if (t.cellEnds.isEmpty())
        t.rowStart = t.cellStart;
    t.cellEnds.append(m_b.paragraphCount());
}

void Reader::rowEnd(bool nested, qint64 pos)
{
    TableState &t = m_table;
    if (nested || t.itap > 1) {
        ++m_b.dropped()[Dropped::Tables];
        return;
    }
    if (t.cellEnds.isEmpty())
        return;
    // The row's cells, each from the end of the one before.
    model::TableRow row = t.def;
    row.cells.resize(qMin<qsizetype>(row.cells.size(), t.cellEnds.size()));
    if (t.cellEnds.size() > model::kMaxCells) {
        m_b.problem(pos, QStringLiteral("more than %1 cells in a row").arg(model::kMaxCells));
        t.cellEnds.remove(model::kMaxCells - 1, t.cellEnds.size() - model::kMaxCells);
    }
    bool adjusted = false;
    int edge = row.left;
    qsizetype start = qMin(t.rowStart, t.cellEnds.first() - 1);
    for (qsizetype k = 0; k < t.cellEnds.size(); ++k) {
        if (k >= row.cells.size()) {
            model::TableCell c;
            c.right = edge + 1440;
            row.cells.append(c);
        }
        model::TableCell &c = row.cells[k];
        if (c.right < edge + model::kMinCellWidth) {
            c.right = edge + model::kMinCellWidth;
            adjusted = true;
        }
        edge = c.right;
        for (int s = 0; s < 4; ++s)
            if (c.borders[size_t(s)] == 0)
                c.borders[size_t(s)] = t.rowBorders[size_t(s)];
        if (k < t.shadings.size() && t.shadings.at(k) >= 0)
            c.shading = m_b.color(t.shadings.at(k));
        c.firstParagraph = start;
        c.paragraphCount = t.cellEnds.at(k) - start;
        start = t.cellEnds.at(k);
    }
    // Edges that their order pushed past the largest one come back inside it,
    // each a little left of the next.
    for (qsizetype k = row.cells.size() - 1, cap = 2 * model::kMaxTwips; k >= 0; --k, cap -= model::kMinCellWidth) {
        if (row.cells[k].right > cap) {
            row.cells[k].right = int(cap);
            adjusted = true;
        }
    }
    if (adjusted)
        m_b.problem(pos, QStringLiteral("cell edges out of order"));
    // Cells merged across are one cell as wide as all of them, with all their paragraphs.
    for (qsizetype k = 1; k < row.cells.size();) {
        model::TableCell &c = row.cells[k];
        if (c.horizontal != model::Merge::Continue) {
            ++k;
            continue;
        }
        // Its paragraphs join the first cell's, unless they are all empty:
        // word processors show the first cell's text alone.
        qsizetype joined = c.paragraphCount;
        if (m_b.removeEmptyParagraphs(c.firstParagraph, c.paragraphCount)) {
            for (qsizetype j = k + 1; j < row.cells.size(); ++j)
                row.cells[j].firstParagraph -= c.paragraphCount;
            joined = 0;
        }
        model::TableCell &before = row.cells[k - 1];
        before.right = c.right;
        before.paragraphCount += joined;
        row.cells.removeAt(k);
    }
    for (model::TableCell &c : row.cells)
        c.horizontal = model::Merge::None;
    t.cellEnds.clear();
    t.inCell = false;
    m_b.addTableRow(std::move(row));
}

} // namespace rtf

#include "model/Document.h"

namespace rtf {

namespace {

} // namespace

// A table is written only when its cells cover its paragraphs in order.
bool tableWellFormed(const model::Table &t, qsizetype paragraphCount, qsizetype from)
{
    qsizetype next = t.firstParagraph();
    if (next < from || t.rows.isEmpty())
        return false;
    for (const model::TableRow &r : t.rows) {
        if (r.cells.isEmpty() || r.cells.size() > model::kMaxCells)
            return false;
        for (const model::TableCell &c : r.cells) {
            if (c.firstParagraph != next || c.paragraphCount < 1)
                return false;
            next += c.paragraphCount;
        }
    }
    return next <= paragraphCount;
}

namespace {

QByteArray rowDefinition(const model::TableRow &r, const QHash<quint32, int> &colorIndex)
{
    using model::Merge;
    QByteArray o = "\\trowd\\trgaph108";
    o += "\\trleft" + QByteArray::number(r.left);
    if (r.align == 1)
        o += "\\trqc";
    else if (r.align == 2)
        o += "\\trqr";
    static const char *const sides[] = {"\\clbrdrt", "\\clbrdrl", "\\clbrdrb", "\\clbrdrr"};
    for (const model::TableCell &c : r.cells) {
        o += '\n';
        if (c.horizontal == Merge::First)
            o += "\\clmgf";
        else if (c.horizontal == Merge::Continue)
            o += "\\clmrg";
        if (c.vertical == Merge::First)
            o += "\\clvmgf";
        else if (c.vertical == Merge::Continue)
            o += "\\clvmrg";
        if (c.align == model::CellAlign::Center)
            o += "\\clvertalc";
        else if (c.align == model::CellAlign::Bottom)
            o += "\\clvertalb";
        for (int s = 0; s < 4; ++s) {
            if (c.borders[size_t(s)] > 0) {
                o += sides[s];
                o += "\\brdrs\\brdrw" + QByteArray::number(qBound(1, c.borders[size_t(s)], 255));
            }
        }
        if (c.shading)
            o += "\\clcbpat" + QByteArray::number(colorIndex.value(*c.shading & 0xFFFFFF));
        o += "\\cellx" + QByteArray::number(c.right);
    }
    o += '\n';
    return o;
}

} // namespace

TableLayout tableLayout(const model::Document &doc, const QHash<quint32, int> &colorIndex)
{
    TableLayout out;
    if (doc.tables.isEmpty())
        return out;
    out.paragraphs.resize(size_t(doc.paragraphs.size()));
    qsizetype from = 0;
    for (const model::Table &t : doc.tables) {
        if (!tableWellFormed(t, doc.paragraphs.size(), from))
            continue;
        from = t.endParagraph();
        for (const model::TableRow &r : t.rows) {
            out.paragraphs[size_t(r.cells.first().firstParagraph)].rowDefinition = qint32(out.rows.size());
            out.rows.append(rowDefinition(r, colorIndex));
            out.room += out.rows.last().size() + 16 * (r.cells.size() + 1);
            for (const model::TableCell &c : r.cells) {
                for (qsizetype i = c.firstParagraph; i < c.firstParagraph + c.paragraphCount; ++i)
                    out.paragraphs[size_t(i)].intbl = true;
                out.room += 8 * c.paragraphCount;
                out.paragraphs[size_t(c.firstParagraph + c.paragraphCount - 1)].end = 1;
            }
            const model::TableCell &last = r.cells.last();
            out.paragraphs[size_t(last.firstParagraph + last.paragraphCount - 1)].end = 2;
        }
    }
    return out;
}

model::Table cleanTable(model::Table t)
{
    for (model::TableRow &r : t.rows) {
        r.left = qBound(-model::kMaxTwips, r.left, model::kMaxTwips);
        if (r.align < 0 || r.align > 2)
            r.align = 0;
        int edge = r.left;
        for (qsizetype k = r.cells.size() - 1, cap = 2 * model::kMaxTwips; k >= 0; --k, cap -= model::kMinCellWidth)
            r.cells[k].right = int(qBound(qint64(-model::kMaxTwips), qint64(r.cells[k].right), qint64(cap)));
        for (model::TableCell &c : r.cells) {
            c.right = qMax(c.right, edge + model::kMinCellWidth);
            edge = c.right;
            for (int &b : c.borders)
                b = b <= 0 ? 0 : qMin(b, 255);
            if (c.shading)
                c.shading = *c.shading & 0xFFFFFF;
        }
    }
    return t;
}

} // namespace rtf

namespace rtf {

void canonicalMerges(model::Table &t, const model::Document &doc)
{
    using model::Merge;
    const auto leftOf = [](const model::TableRow &r, qsizetype k) { return k == 0 ? r.left : r.cells.at(k - 1).right; };
    const auto empty = [&doc](const model::TableCell &c) {
        for (qsizetype i = c.firstParagraph; i < c.firstParagraph + c.paragraphCount; ++i)
            if (i < doc.paragraphs.size() && doc.paragraphs.at(i).runCount > 0)
                return false;
        return true;
    };
    // The cell of the row with the same edges, or nullptr.
    const auto sameIn = [&](model::TableRow &r, int left, int right) -> model::TableCell * {
        for (qsizetype k = 0; k < r.cells.size(); ++k)
            if (leftOf(r, k) == left && r.cells[k].right == right)
                return &r.cells[k];
        return nullptr;
    };
    // A cell continues the one above only when that one has its edges, is
    // merged, and this one holds no text; a cell begins a merge only when
    // the one below continues it.
    for (qsizetype r = 0; r < t.rows.size(); ++r) {
        for (qsizetype k = 0; k < t.rows[r].cells.size(); ++k) {
            model::TableCell &c = t.rows[r].cells[k];
            if (c.vertical != Merge::Continue)
                continue;
            const model::TableCell *above = r > 0 ? sameIn(t.rows[r - 1], leftOf(t.rows[r], k), c.right) : nullptr;
            if (!above || above->vertical == Merge::None || !empty(c))
                c.vertical = Merge::None;
        }
    }
    for (qsizetype r = 0; r < t.rows.size(); ++r) {
        for (qsizetype k = 0; k < t.rows[r].cells.size(); ++k) {
            model::TableCell &c = t.rows[r].cells[k];
            if (c.vertical == Merge::None)
                continue;
            const model::TableCell *below
                = r + 1 < t.rows.size() ? sameIn(t.rows[r + 1], leftOf(t.rows[r], k), c.right) : nullptr;
            const bool continued = below && below->vertical == Merge::Continue;
            if (c.vertical == Merge::First && !continued)
                c.vertical = Merge::None;
        }
    }
}

} // namespace rtf
