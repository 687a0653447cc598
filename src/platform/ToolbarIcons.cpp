#include "platform/ToolbarIcons.h"

#include "BakedIcons.h"

#include <QImage>
#include <QPixmap>
#include <cstring>

namespace {
struct Picture {
    const char *file;
    const char *key;
};

constexpr Picture kPictures[ToolbarIconCount] = {
    {"new", "New"},
    {"open", "Open"},
    {"save", "Save"},
    {"print", "Print"},
    {"cut", "Cut"},
    {"copy", "Copy"},
    {"paste", "Paste"},
    {"bold", "Bold"},
    {"italic", "Italic"},
    {"underline", "Underline"},
    {"align-left", "Align Left"},
    {"align-center", "Center"},
    {"align-right", "Align Right"},
    {"split", ""},
    {"sheets", ""},
    {"shredder", ""},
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
    return bakedIcon(kPictures[number - 1].file);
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
