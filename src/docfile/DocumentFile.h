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
#include <functional>
#include <stdexcept>
#include <variant>

class QIODevice;
class QPagedPaintDevice;
class QTextDocument;

namespace docfile {

// A file that cannot be opened, read, written or completed, or that holds
// neither RTF nor text; what() names the step that failed, kind() says
// what the teacher is told, reason() gives the system's own words when
// there are any ("No space left on device").
class FileError : public std::runtime_error {
public:
    enum Kind {
        Failed,     // missing, unreadable, unwritable
        NotAFile,   // a folder, FIFO, socket or device
        TooLarge,   // beyond MaxFileSize
        NotText,    // neither RTF nor text
    };
    explicit FileError(const char *step, Kind kind = Failed) : std::runtime_error(step), m_kind(kind) {}
    FileError(const char *step, QString reason) : std::runtime_error(step), m_reason(std::move(reason)) {}
    Kind kind() const noexcept { return m_kind; }
    const QString &reason() const { return m_reason; }

private:
    Kind m_kind = Failed;
    QString m_reason;
};

// The largest file that is read: beyond it a document would take more
// memory than a teacher's machine can be expected to give.
inline constexpr qint64 MaxFileSize = qint64(512) * 1024 * 1024;

// What a read met besides the content.
struct ReadNotes {
    // Part of the file's text could not be read: a \bin that runs past the
    // end, an input that ends inside open groups (a cut file).
    bool textLost = false;
    // Content that the document does not keep, by kind.
    rtf::DroppedCounts dropped;
};

// The font of a new document and of plain text put into one.
QFont InitialFont();
// The default font of a document read from a model: the initial font in the
// family and size of most of its text.
QFont ModelFont(const rtf::Document &model);

// What a file holds: a document model (RTF, a word processor's document),
// any other file as its text.
using Content = std::variant<rtf::Document, QString>;

// RTF bytes as the codec reads them; white space before the header is no
// text of the document.
rtf::ReadResult ReadRtf(QByteArrayView data);

// Reads a file: RTF when it begins like RTF, an Office Open XML or
// OpenDocument text document when its content says so (whatever its name),
// otherwise plain text (UTF-8 with or without BOM, UTF-16 with BOM, else
// Windows-1252). Only regular files are read (a FIFO, socket or device is
// never opened for reading), and no more than limit bytes. Binary data, a
// damaged document, a missing or unreadable file, a file beyond the limit
// throw FileError.
Content ReadFile(const QString &path, ReadNotes *notes = nullptr, qint64 limit = MaxFileSize);
// The bytes of a regular file, at most limit of them, under the same rules.
QByteArray ReadBytes(const QString &path, qint64 limit = MaxFileSize);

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
// The same, the content written by write, which returns false when a
// write to the file fails.
void WriteFileAtomically(const QString &path, const std::function<bool(QIODevice &)> &write);
// Writes the whole document as RTF, through WriteFileAtomically.
void SaveFile(const QTextDocument &doc, const QString &path);

// Prints the selection of the cursor, or the whole document when it has
// none, on a printer or a PDF writer. The document itself is not changed.
void Print(const QTextDocument &doc, QPagedPaintDevice *device, const QTextCursor &selection = {});

} // namespace docfile
