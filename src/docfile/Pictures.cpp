#include "docfile/Pictures.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QTextCharFormat>
#include <QTextDocument>

namespace {

constexpr int kPictureData = QTextFormat::UserProperty + 20;   // QByteArray
constexpr int kPictureFields = QTextFormat::UserProperty + 21; // QList<int>, see fields()

// Pixels of the shown size: 96 per inch.
constexpr double kTwipsPerPixel = 15.0;
// Decoded at twice the screen's pixels, for print.
constexpr int kDecodedScale = 2;

QList<int> fields(const model::Picture &p)
{
    return {int(p.kind), p.kindParam, p.width, p.height, p.goalWidth, p.goalHeight, p.scaleX, p.scaleY};
}

// The size shown, in pixels at 96 per inch. A file that gives no size
// takes the picture's own, read from its header.
QSizeF shownPixels(const model::Picture &p)
{
    int naturalW = 0, naturalH = 0;
    if ((p.goalWidth <= 0 && p.width <= 0) || (p.goalHeight <= 0 && p.height <= 0)) {
        QBuffer buffer;
        buffer.setData(p.data);
        buffer.open(QIODevice::ReadOnly);
        const QSize s = QImageReader(&buffer).size();
        naturalW = s.width() > 0 ? s.width() * 15 : 1440;
        naturalH = s.height() > 0 ? s.height() * 15 : 1440;
    }
    return QSizeF(p.shownWidth(naturalW) / kTwipsPerPixel, p.shownHeight(naturalH) / kTwipsPerPixel);
}

// Decoded pictures by their bytes and size, up to 256 MB of pixels.
QCache<QByteArray, QImage> &decodedCache()
{
    static QCache<QByteArray, QImage> cache(256 * 1024);
    return cache;
}

} // namespace

void SetPicture(QTextCharFormat &format, const model::Picture &picture)
{
    format.setObjectType(kPictureObject);
    format.setProperty(kPictureData, picture.data);
    format.setProperty(kPictureFields, QVariant::fromValue(fields(picture)));
}

std::optional<model::Picture> PictureOf(const QTextFormat &format)
{
    if (format.objectType() != kPictureObject)
        return std::nullopt;
    const QList<int> f = format.property(kPictureFields).value<QList<int>>();
    if (f.size() != 8)
        return std::nullopt;
    model::Picture p;
    p.kind = model::PictureKind(qBound(0, f[0], int(model::PictureKind::Mac)));
    p.kindParam = f[1];
    p.width = f[2];
    p.height = f[3];
    p.goalWidth = f[4];
    p.goalHeight = f[5];
    p.scaleX = f[6];
    p.scaleY = f[7];
    p.data = format.property(kPictureData).toByteArray();
    return p;
}

void RegisterPictures(QTextDocument &doc)
{
    auto *handler = doc.findChild<PictureHandler *>(QString(), Qt::FindDirectChildrenOnly);
    if (!handler)
        handler = new PictureHandler(&doc);
    doc.documentLayout()->registerHandler(kPictureObject, handler);
}

QImage DecodedPicture(const model::Picture &p)
{
    if (p.kind != model::PictureKind::Png && p.kind != model::PictureKind::Jpeg)
        return {};
    const QSize size = (shownPixels(p) * kDecodedScale).toSize().expandedTo(QSize(1, 1));
    // The key: the bytes' place and length while they are shared, their
    // ends, and the size.
    QByteArray key(reinterpret_cast<const char *>(&size), sizeof size);
    const qintptr at = qintptr(p.data.constData());
    key.append(reinterpret_cast<const char *>(&at), sizeof at);
    key.append(QByteArray::number(p.data.size()));
    key.append(p.data.left(32)).append(p.data.right(32));
    if (const QImage *cached = decodedCache().object(key))
        return *cached;
    QBuffer buffer;
    buffer.setData(p.data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    decodedCache().insert(key, new QImage(image), int(qMin<qint64>(image.sizeInBytes() / 1024 + 1, INT_MAX)));
    return image;
}

QSizeF PictureHandler::intrinsicSize(QTextDocument *doc, int, const QTextFormat &format)
{
    const std::optional<model::Picture> p = PictureOf(format);
    if (!p)
        return {};
    QSizeF s = shownPixels(*p);
    // Pixels of the device the document is laid out on, as Qt sizes its own images.
    if (QPaintDevice *device = doc->documentLayout()->paintDevice())
        s = QSizeF(s.width() * device->logicalDpiX() / 96.0, s.height() * device->logicalDpiY() / 96.0);
    return s;
}

void PictureHandler::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format)
{
    const std::optional<model::Picture> p = PictureOf(format);
    if (!p)
        return;
    const QImage image = DecodedPicture(*p);
    if (!image.isNull()) {
        painter->drawImage(rect, image);
        return;
    }
    // A placeholder of the picture's size: a frame and the picture's kind.
    static const char *const kinds[] = {"PNG", "JPEG", "EMF", "WMF", "DIB", "BMP", "PICT"};
    painter->save();
    painter->setPen(QPen(Qt::gray, 0, Qt::DashLine));
    painter->setBrush(QColor(0xF4, 0xF4, 0xF4));
    painter->drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    painter->setPen(Qt::darkGray);
    painter->drawText(rect, Qt::AlignCenter, QString::fromLatin1(kinds[int(p->kind)]));
    painter->restore();
}
