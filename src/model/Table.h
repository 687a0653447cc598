#pragma once
// Tables of a document: rows of cells over the document's paragraphs. A
// table's paragraphs are Document::paragraphs, contiguous and in order: its
// rows one after the other, each row's cells left to right, each cell's
// paragraphs (at least one). Lengths in twips.
#include <QList>
#include <array>
#include <optional>

namespace model {

enum class Alignment;

enum class Merge : quint8 { None, First, Continue };
enum class CellAlign : quint8 { Top, Center, Bottom };
enum Side : quint8 { Top, Left, Bottom, Right };

struct TableCell {
    int right = 0;                  // the right edge, from the text area's left edge
    Merge horizontal = Merge::None; // Continue: part of the cell to its left
    Merge vertical = Merge::None;   // Continue: part of the cell above
    CellAlign align = CellAlign::Top;
    std::array<int, 4> borders{};   // by Side; 0: none
    std::optional<quint32> shading; // 0xRRGGBB
    qsizetype firstParagraph = 0;
    qsizetype paragraphCount = 1;
    friend bool operator==(const TableCell &, const TableCell &) = default;
};

struct TableRow {
    int left = 0;                // the first cell's left edge
    int align = 0;               // 0 left, 1 centre, 2 right: the row on the page
    QList<TableCell> cells;
    friend bool operator==(const TableRow &, const TableRow &) = default;
};

struct Table {
    QList<TableRow> rows;
    qsizetype firstParagraph() const { return rows.isEmpty() || rows.first().cells.isEmpty() ? 0 : rows.first().cells.first().firstParagraph; }
    qsizetype endParagraph() const
    {
        if (rows.isEmpty() || rows.last().cells.isEmpty())
            return 0;
        const TableCell &c = rows.last().cells.last();
        return c.firstParagraph + c.paragraphCount;
    }
    friend bool operator==(const Table &, const Table &) = default;
};

constexpr int kMaxCells = 63;      // a row's, as word processors allow
constexpr int kMinCellWidth = 15;  // twips: a cell's right edge is past the one before by this

} // namespace model
