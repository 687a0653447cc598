#pragma once
// Printing a document that the printer may lay out as it likes (a copy made
// for the print), page by page.
#include "model/Document.h"

class QPagedPaintDevice;
class QTextDocument;

namespace docfile {

// Prints the document as QTextDocument::print does (2 cm margins, the page
// number at the bottom right), unless a paragraph holds a piece that cannot
// be broken (a writing line of underscores, a long address) and is wider
// than that column. Then the column is widened just enough, the side
// margins shrinking to no less than 5 mm, and beyond that the page is
// scaled down; everything else of the print stays as it was.
// With furniture, each page also prints its header in the top margin and
// its footer in the bottom margin (the variant that furnitureFor() gives
// for the page, none when there is no such variant), their page numbers
// and page counts filled in, and no page number of its own.
void PrintPages(QTextDocument &doc, QPagedPaintDevice *device, const model::Document *furniture = nullptr);

// The story with its fields filled in: the page's number and the count of
// pages (kept as read when page is 0), a note's own mark.
model::Document FilledIn(const model::Document &story, int page, int pages, const QString &noteMark = QString());

// Appends the text of the document's notes at its end, after a short rule:
// the footnotes, then the endnotes, each after its mark.
void AppendNotes(QTextDocument &doc);

} // namespace docfile
