#pragma once
// A document's files, below any widget: a file read into a QTextDocument
// (RTF through the codec, any other file as decoded text), a QTextDocument
// written as RTF, and printed. Reading and writing need no GUI application;
// printing, like any layout, needs a QGuiApplication.
#include "rtf/Rtf.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFont>
#include <QString>
#include <QTextCursor>
#include <stdexcept>
#include <variant>

class QPagedPaintDevice;
class QTextDocument;

namespace docfile {

// A file that cannot be opened, read, written or completed, or that holds
// neither RTF nor text; what() names the step that failed, reason() gives
// the system's own words when there are any ("No space left on device").
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    FileError(const char *step, QString reason) : std::runtime_error(step), m_reason(std::move(reason)) {}
    const QString &reason() const { return m_reason; }

private:
    QString m_reason;
};

// The font of a new document and of plain text put into one.
QFont InitialFont();

// What a file holds: RTF as the codec reads it, any other file as its text.
using Content = std::variant<rtf::Document, QString>;

// RTF bytes as the codec reads them; white space before the header is no
// text of the document.
rtf::ReadResult ReadRtf(QByteArrayView data);

// Reads a file: RTF when it begins like RTF, otherwise plain text (UTF-8
// with or without BOM, UTF-16 with BOM, else Windows-1252). Binary data, a
// missing or unreadable file throw FileError.
Content ReadFile(const QString &path);

// Replaces the document's content with plain text (no formatting) or with
// an RTF model on the initial font; the undo history is the caller's.
void SetText(QTextDocument &doc, const QString &text);
void SetModel(QTextDocument &doc, const rtf::Document &model);
void SetContent(QTextDocument &doc, const Content &content);
// ReadFile, then SetContent.
void LoadFile(QTextDocument &doc, const QString &path);

// The whole document as the RTF that SaveFile writes.
QByteArray ToRtf(const QTextDocument &doc);
// Writes the bytes as the file's whole content; an existing file is
// replaced only once the new one is complete, and stays as it was on any
// failure (a full disk included). Throws FileError.
void WriteFileAtomically(const QString &path, QByteArrayView data);
// Writes the whole document as RTF, through WriteFileAtomically.
void SaveFile(const QTextDocument &doc, const QString &path);

// Prints the selection of the cursor, or the whole document when it has
// none, on a printer or a PDF writer. The document itself is not changed.
void Print(const QTextDocument &doc, QPagedPaintDevice *device, const QTextCursor &selection = {});

} // namespace docfile
