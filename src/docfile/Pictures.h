#pragma once
// Pictures in a QTextDocument: one object character whose format holds the
// picture's own bytes, kind and sizes, so that it goes unchanged through
// editing, copying, undo and saving. PNG and JPEG are drawn, decoded at the
// size they are shown (never at the camera's full resolution) when first
// painted; other kinds, and bytes that do not decode, show a framed
// placeholder of the same size.
#include "model/Picture.h"

#include <QCache>
#include <QImage>
#include <QObject>
#include <QTextFormat>
#include <QTextObjectInterface>

class QTextCharFormat;
class QTextDocument;

constexpr int kPictureObject = QTextFormat::UserObject + 2;

// Makes the character format a picture's.
void SetPicture(QTextCharFormat &format, const model::Picture &picture);
// The picture that a character format holds, if any.
std::optional<model::Picture> PictureOf(const QTextFormat &format);

// Lays pictures out and draws them in the document's current layout.
void RegisterPictures(QTextDocument &doc);

class PictureHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument *doc, int, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int, const QTextFormat &format) override;
};

// The decoded picture at its shown size in pixels (twice the screen's 96
// per inch, enough for print), or a null image when it cannot be drawn.
QImage DecodedPicture(const model::Picture &picture);
