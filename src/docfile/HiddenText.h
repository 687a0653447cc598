#pragma once
// Hidden text (RTF's \v) in a QTextDocument: one object character of no
// size and no drawing, whose format holds the text, so that it is kept
// through editing, copying and saving but neither shown nor part of the
// document's plain text.
#include <QObject>
#include <QTextFormat>
#include <QTextObjectInterface>

class QTextDocument;

constexpr int kHiddenTextObject = QTextFormat::UserObject + 1;
constexpr int kHiddenText = QTextFormat::UserProperty + 2; // the text, a QString

// Lays hidden text out with no size in the document's current layout.
void RegisterHiddenText(QTextDocument &doc);

class HiddenTextHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &) override { return {0, 0}; }
    void drawObject(QPainter *, const QRectF &, QTextDocument *, int, const QTextFormat &) override {}
};
