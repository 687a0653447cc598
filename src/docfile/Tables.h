#pragma once
// Tables between the model and QTextDocument: a model table becomes a
// QTextTable that the teacher types into, and back. Column edges are the
// rows' cell edges; merged cells are QTextTable's merged cells.
#include "rtf/Rtf.h"

#include <functional>

class QTextBlock;
class QTextCursor;
class QTextTable;

// The model with only the paragraphs [first, first + count), no tables:
// what one cell holds.
rtf::Document ParagraphsOf(const rtf::Document &model, qsizetype first, qsizetype count);

// Inserts the table at the cursor (at a paragraph's start) and leaves the
// cursor in the paragraph after it. insert puts a cell's paragraphs at a
// cursor in the cell.
void InsertTable(QTextCursor &cursor, const rtf::Document &model, const model::Table &table,
                 const std::function<void(QTextCursor &, const rtf::Document &)> &insert);

// The QTextTable that the block begins, when the whole of it lies in
// [start, end] and it is in no other table; else nullptr.
QTextTable *WholeTableAt(const QTextBlock &block, int start, int end);

// Appends the table to the model: each cell's blocks through appendBlock,
// which appends them as paragraphs, and the table over them.
void AppendTable(rtf::Document &model, const QTextTable &table, const std::function<void(const QTextBlock &)> &appendBlock);

// Tab in a table: the cursor selects the next cell's text (the previous
// one's when back); Tab in the last cell adds a row. False, with nothing
// done, outside a table.
bool MoveToNeighbourCell(QTextCursor &cursor, bool back);
