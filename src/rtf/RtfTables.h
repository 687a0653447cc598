#pragma once
// What the reader keeps of the table being read (RtfTables.cpp): the row
// definition from \trowd to the last \cellx, the cells ended so far, and
// where the current cell began.
#include "model/Table.h"

#include <QList>
#include <optional>

namespace rtf {

// The table flags, ControlWord::arg of Flag::Table.
enum class TableWord : quint8 {
    Trowd, Intbl, Clmgf, Clmrg, Clvmgf, Clvmrg, Clvertalt, Clvertalc, Clvertalb, Trql, Trqc, Trqr,
    ClbrdrT, ClbrdrL, ClbrdrB, ClbrdrR, TrbrdrT, TrbrdrL, TrbrdrB, TrbrdrR,
    BorderOn, BorderNone,
};

struct TableState {
    // The row definition.
    model::TableRow def;
    model::TableCell cell;          // the cell being defined, until its \cellx
    std::array<int, 4> rowBorders{}; // \trbrdr*: for cells without their own
    int cellShading = -1;           // \clcbpat of the cell being defined
    QList<int> shadings;            // of the defined cells
    int *border = nullptr;          // the border that \brdrw sets
    // The content.
    bool intbl = false; // the paragraph being read is in a table
    int itap = 1;       // its nesting depth
    bool inCell = false;
    qsizetype cellStart = 0;
    qsizetype rowStart = 0;
    QList<qsizetype> cellEnds; // paragraph index after each ended cell of the row
    size_t nestPropsDepth = 0; // inside \*\nesttableprops opened at this depth: its words are not ours
};

} // namespace rtf

#include <QByteArray>
#include <QHash>
#include <vector>

namespace model {
struct Document;
}

namespace rtf {

// How the writer writes each paragraph of a table.
struct ParagraphInTable {
    qint32 rowDefinition = -1; // into TableLayout::rows: written before the paragraph
    quint8 end = 0;            // 0: \par; 1: \cell; 2: \cell and \row
    bool intbl = false;
};

struct TableLayout {
    std::vector<ParagraphInTable> paragraphs; // empty when the document has no table
    QList<QByteArray> rows;                   // each row's \trowd to its last \cellx
    qsizetype room = 0;                       // bytes of them all
};

// True when the table's cells cover its paragraphs in order, from no
// earlier than from, within the document's paragraphCount.
bool tableWellFormed(const model::Table &t, qsizetype paragraphCount, qsizetype from);
// Vertical merges as a grid can show them: a cell continues the one above
// only when that one has its edges and is merged and this one holds no
// text; a merge begins only where the cell below continues it.
void canonicalMerges(model::Table &t, const model::Document &doc);
// The table bounded as the reader bounds it.
model::Table cleanTable(model::Table t);

// The tables' words for the writer; colours are numbered by colorIndex.
TableLayout tableLayout(const model::Document &doc, const QHash<quint32, int> &colorIndex);

} // namespace rtf
