#pragma once
// Between the RTF model and QTextDocument: a document range becomes a model
// (for SelRTF and SaveFile), a model goes in at a cursor (for setSelRTF and
// LoadFile). Formats that the model does not hold (images, tables) are left out.
#include "docfile/Steps.h"
#include "rtf/Rtf.h"

#include <QFont>
#include <functional>
#include <optional>

class QTextBlockFormat;
class QTextCharFormat;
class QTextCursor;
class QTextDocument;
class QTextDocumentFragment;

// A paragraph's alignment in the model's terms; only the horizontal part
// of a Qt alignment counts. And back.
rtf::Alignment ModelAlignment(Qt::Alignment alignment);
Qt::Alignment QtAlignment(rtf::Alignment alignment);
// Bold as the model and the control count it: any weight above medium.
bool IsBold(const QTextCharFormat &format);

// A paragraph's alignment and format as the block format that shows them,
// every property set; and the paragraph format a block format shows (no list).
QTextBlockFormat QtBlockFormat(rtf::Alignment alignment, const model::ParagraphFormat &format);
model::ParagraphFormat ModelParagraphFormat(const QTextBlockFormat &format);

// The characters from start to end (document positions) with their
// formatting. Every run carries its font and size, resolved against the
// document's default font, so that the RTF stands on its own.
rtf::Document ToModel(const QTextDocument &doc, int start, int end);
// The whole document.
rtf::Document ToModel(const QTextDocument &doc);
// A fragment; fonts are resolved against defaultFont when one is given,
// otherwise runs without their own font or size leave them unset.
rtf::Document ToModel(const QTextDocumentFragment &fragment,
                      const std::optional<QFont> &defaultFont = std::nullopt);

// The page a document was read with (paper and margins), kept on the
// QTextDocument for its save and its print; none for one that gave none.
void SetPage(QTextDocument &doc, const std::optional<model::Page> &page);
std::optional<model::Page> PageOf(const QTextDocument &doc);
// The headers and footers a document was read with (and the flags that
// choose among them, and how its notes are numbered), kept the same way;
// the text is not edited in the window. FurnitureOf sets them on the model.
void SetFurniture(QTextDocument &doc, const rtf::Document &model);
void FurnitureOf(const QTextDocument &doc, rtf::Document &model);

// Inserts the model at the cursor, replacing its selection, and leaves the
// cursor after the inserted text. A paragraph break carries the alignment of
// the paragraph that it ends; the last paragraph's alignment is taken only
// when it lands in a paragraph that holds nothing else.
void InsertModel(QTextCursor &cursor, const rtf::Document &model);
// The same in steps: each ends after the paragraph in which `step`
// characters have gone in since the last, outside any edit block of its
// own. The cursor and the model must outlive the steps; between them the
// document may change only before the cursor, outside lists and tables (as
// the display breaks of what went in do).
docfile::Steps InsertModelInSteps(QTextCursor &cursor, const rtf::Document &model, qsizetype step);

// Puts the document's list items back in step with their numbers after an
// edit (an item added, removed or moved to another level): each run of a
// level's items under one item of a shallower level in a QTextList of its
// own, numbered from 1, and the labels that show the numbers of the levels
// above with their current numbers. Only for documents into which a model
// brought numbered levels below the first. beforeChange runs once before
// the first change (to join it to the edit's undo step); false when nothing
// changed.
bool NumberLists(QTextDocument &doc, const std::function<void()> &beforeChange);
