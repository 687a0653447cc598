#include "ToolbarIcons.h"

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
    return QIcon(ToolbarIconPath(number));
}

QString ToolbarIconKey(int number)
{
    if (!inRange(number))
        return {};
    return QString::fromLatin1(kPictures[number - 1].key);
}

QIcon ApplicationIcon()
{
    return QIcon(QStringLiteral(":/icons/mirvo.svg"));
}

QString BackgroundPicturePath()
{
    return QStringLiteral(":/icons/background.svg");
}
