#pragma once
// Footnotes and endnotes in a QTextDocument: the reference is one object
// character whose format holds the note (its kind, whether its mark is its
// number, its text as RTF), so that it goes unchanged through editing,
// copying, undo and saving. The mark shows the note's number, counted
// among the document's notes of its kind, in the reference's format and in
// the document's numbering of that kind; a note whose mark is the file's
// own text shows nothing.
#include "model/Document.h"

#include <QHash>
#include <QObject>
#include <QTextFormat>
#include <QTextObjectInterface>
#include <array>
#include <optional>

class QTextCharFormat;
class QTextDocument;

constexpr int kNoteObject = QTextFormat::UserObject + 3;

// Makes the character format a note's reference.
void SetNote(QTextCharFormat &format, const model::Note &note);
// The note that a character format references, if any.
std::optional<model::Note> NoteOf(const QTextFormat &format);
// A note's number that no note took (a \chftn alone in the text): an
// object of the same kind that shows nothing and is kept as it was read.
void SetLoneNoteMark(QTextCharFormat &format);
bool IsLoneNoteMark(const QTextFormat &format);
// The number that the reference at the position shows; 0 when the note is
// not numbered or no reference is there.
int NoteNumberAt(const QTextDocument &doc, int position);
// Its mark as shown ("3", "iii", "*"); empty where NoteNumberAt is 0.
QString NoteMarkAt(const QTextDocument &doc, int position);

// How the document numbers its footnotes and endnotes (the model's
// numberings), kept on the QTextDocument as a property of the whole
// document; a change lays the marks out again.
void SetNoteNumbering(QTextDocument &doc, const model::Document &model);
void NoteNumberingOf(const QTextDocument &doc, model::Document &model);

// Lays note references out and draws them in the document's current layout.
void RegisterNotes(QTextDocument &doc);

class NoteHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument *doc, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int position,
                    const QTextFormat &format) override;
    int numberAt(const QTextDocument &doc, int position);
    QString markAt(const QTextDocument &doc, int position);

private:
    void count(const QTextDocument &doc);
    std::array<int, 3> m_version{-1, -1, -1}; // revision, characters, blocks
    quint64 m_numbering = 0; // the numberings counted with
    QHash<int, int> m_numbers; // by the position of the reference
    QHash<int, QString> m_marks;
};
