#include "platform/ToolbarIcons.h"

#include "BakedIcons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <algorithm>
#include <cstring>

namespace {
struct Picture {
    const char *file;
    const char *key;
    // Drawn in black only: shown in the palette's text colour.
    bool glyph = false;
};

constexpr Picture kPictures[ToolbarIconCount] = {
    {"new", "New"},
    {"open", "Open"},
    {"save", "Save"},
    {"print", "Print"},
    {"cut", "Cut"},
    {"copy", "Copy"},
    {"paste", "Paste"},
    {"bold", "Bold", true},
    {"italic", "Italic", true},
    {"underline", "Underline", true},
    {"align-left", "Align Left", true},
    {"align-center", "Center", true},
    {"align-right", "Align Right", true},
    {"split", ""},
    {"sheets", ""},
    {"shredder", ""},
};

// The pictures follow the application's palette whenever they are drawn, so
// that they stay legible on a dark theme as on a light one and follow a
// change of theme at run time. Glyphs (the letters and the alignment lines,
// drawn in black) take the palette's button-text colour; the coloured
// pictures get a light outline where the text colour is lighter than the
// background.
class PaletteIconEngine : public QIconEngine {
public:
    PaletteIconEngine(const QIcon &baked, bool glyph) : m_baked(baked), m_glyph(glyph) {}

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return adapted(m_baked.pixmap(size, mode, state), mode);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap p = pixmap(rect.size() * ratio, mode, state);
        p.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, p);
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return m_baked.actualSize(size, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return m_baked.availableSizes(mode, state);
    }

    QIconEngine *clone() const override { return new PaletteIconEngine(m_baked, m_glyph); }
    QString key() const override { return QStringLiteral("MirvoPaletteIconEngine"); }

private:
    QPixmap adapted(const QPixmap &pixmap, QIcon::Mode mode) const
    {
        if (pixmap.isNull())
            return pixmap;
        const QPalette palette = QGuiApplication::palette();
        const QPalette::ColorGroup group = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
        const QColor text = palette.color(group, QPalette::ButtonText);
        const QColor background = palette.color(group, QPalette::Window);
        QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (m_glyph)
            return QPixmap::fromImage(tinted(image, text));
        if (text.lightness() <= background.lightness())
            return pixmap;
        return QPixmap::fromImage(outlined(image, text));
    }

    // Every pixel in the colour, with the drawing's coverage.
    static QImage tinted(QImage image, const QColor &colour)
    {
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), colour);
        return image;
    }

    // The drawing over a one-pixel halo of the colour around its shape.
    static QImage outlined(const QImage &image, const QColor &colour)
    {
        const int w = image.width(), h = image.height();
        QImage halo(image.size(), QImage::Format_ARGB32_Premultiplied);
        halo.fill(Qt::transparent);
        const int pen = std::max(1, w / 16);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int alpha = 0;
                for (int dy = -pen; dy <= pen && alpha < 255; ++dy)
                    for (int dx = -pen; dx <= pen && alpha < 255; ++dx) {
                        const int sx = x + dx, sy = y + dy;
                        if (sx >= 0 && sy >= 0 && sx < w && sy < h)
                            alpha = std::max(alpha, qAlpha(image.pixel(sx, sy)));
                    }
                if (alpha)
                    halo.setPixelColor(x, y, QColor(colour.red(), colour.green(), colour.blue(), alpha * 3 / 5));
            }
        }
        QPainter p(&halo);
        p.drawImage(0, 0, image);
        return halo;
    }

    QIcon m_baked;
    bool m_glyph;
};

bool inRange(int number) { return number >= 1 && number <= ToolbarIconCount; }

// The drawing's pixels at every size rendered at build time; the icon
// scales the nearest of them for any other size.
QIcon bakedIcon(const char *name)
{
    QIcon icon;
    for (int i = 0; i < BakedPictureCount; ++i) {
        const BakedPicture &p = BakedPictures[i];
        if (std::strcmp(p.name, name) != 0)
            continue;
        const QImage image(reinterpret_cast<const uchar *>(p.pixels), p.size, p.size,
                           QImage::Format_ARGB32_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
}

QString ToolbarIconPath(int number)
{
    if (!inRange(number))
        return {};
    return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(kPictures[number - 1].file));
}

QIcon ToolbarIcon(int number)
{
    if (!inRange(number))
        return {};
    const Picture &p = kPictures[number - 1];
    return QIcon(new PaletteIconEngine(bakedIcon(p.file), p.glyph));
}

QString ToolbarIconKey(int number)
{
    if (!inRange(number))
        return {};
    return QString::fromLatin1(kPictures[number - 1].key);
}

QIcon ApplicationIcon()
{
    return bakedIcon("mirvo");
}

QIcon BackgroundPicture()
{
    return bakedIcon("background");
}

QString BackgroundPicturePath()
{
    return QStringLiteral(":/icons/background.svg");
}
