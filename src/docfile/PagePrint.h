#pragma once
// Printing a document that the printer may lay out as it likes (a copy made
// for the print), page by page.
class QPagedPaintDevice;
class QTextDocument;

namespace docfile {

// Prints the document as QTextDocument::print does (2 cm margins, the page
// number at the bottom right), unless a paragraph holds a piece that cannot
// be broken (a writing line of underscores, a long address) and is wider
// than that column. Then the column is widened just enough, the side
// margins shrinking to no less than 5 mm, and beyond that the page is
// scaled down; everything else of the print stays as it was.
void PrintPages(QTextDocument &doc, QPagedPaintDevice *device);

} // namespace docfile
