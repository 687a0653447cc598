#pragma once
// Readers of word processors' own formats into the document model: Office
// Open XML text documents (.docx, and .docm, .dotx, .dotm, which hold the
// same main part) and OpenDocument text (.odt, .ott, and flat .fodt XML).
// The kind of a file is told by its content, never by its name.
//
// How the formats map onto the model:
// - styles are resolved (document defaults, paragraph styles and their
//   parents, character styles, direct formatting) into each run's format;
//   a run whose file states no font or size leaves it at the model default.
// - a list paragraph begins with the number or bullet that a word processor
//   shows, and a tab.
// - a .docx table's cells take shading, borders and their text's formatting
//   from the parts of its table style that the table shows (first and last
//   row and column, bands, corners), laid over one another in Word's order;
//   a table naming no style has the document's default table style.
// - tracked changes are read as accepted (insertions kept, deletions left
//   out, a deleted paragraph mark joins its paragraph to the next); a field
//   shows its result (a page's number and count as the model's fields); a
//   text box's paragraphs follow the paragraph that holds it; table cells'
//   paragraphs follow one another, row by row; comments are no part of the
//   text.
// - the page and the headers and footers are those the first page shows
//   (the first section's, or the master pages of the body's first block and
//   of the one after it); footnotes and endnotes are the model's stories.
// - a picture only linked to a file outside the document is never fetched.
// - what the model cannot hold yet is counted in the problems.
#include "model/Document.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QStringList>
#include <optional>

namespace formats {

enum class Kind { Unknown, WordprocessingML, OpenDocumentText, FlatOpenDocumentText };

// The kinds of content the readers meet and the model does not keep yet.
namespace NotKept {
inline const QString Pictures = QStringLiteral("pictures");            // of kinds the model has none for
inline const QString NestedTables = QStringLiteral("tables inside tables or text boxes"); // their text stays
inline const QString Headers = QStringLiteral("headers");             // of later sections, that differ
inline const QString Footers = QStringLiteral("footers");
inline const QString Footnotes = QStringLiteral("footnotes");         // inside stories, or without their text
inline const QString Endnotes = QStringLiteral("endnotes");
inline const QString Comments = QStringLiteral("comments");
} // namespace NotKept

// The kind of the data by its content: a ZIP archive whose content types
// name a WordprocessingML main document, a ZIP archive whose mimetype entry
// names OpenDocument text, or XML whose root is an OpenDocument text
// document. Looks at no more than it needs.
Kind detect(const QByteArray &data);

struct ReadResult {
    model::Document document;
    // Set when the file could not be read at all (damaged archive, a limit
    // passed, malformed XML before any text): the document is then empty.
    std::optional<QString> error;
    // What was read with reservations, or not kept.
    QStringList problems;
    // The document's XML broke off: what came before it was read, the rest
    // is missing.
    bool textLost = false;
    // Content read but not kept, by kind (NotKept names them): how many.
    QMap<QString, int> notKept;
};

// Never throws, never crashes; data of kind Unknown gives an error.
ReadResult read(const QByteArray &data);
ReadResult readWordprocessingML(const QByteArray &data);
ReadResult readOpenDocumentText(const QByteArray &data);
ReadResult readFlatOpenDocumentText(const QByteArray &data);

} // namespace formats
