#pragma once
// The image list imlToolbarIcons: sixteen 16x16 pictures, numbered from 1.
// Pictures 1 to 13 carry the command keys of the buttons that show them
// ("New" to "Align Right"); 14 to 16 (the exercise pictures) have no key.
// The original list used silver (192, 192, 192) as its transparent colour;
// our SVG drawings are transparent themselves, so no colour is keyed out.
// The icons come from pixels rendered from those drawings at build time.
// They follow the application's palette when drawn: the letters and the
// alignment lines in its button-text colour, the coloured pictures with a
// light outline where the palette is dark.
#include <QIcon>
#include <QString>

constexpr int ToolbarIconCount = 16;

// The picture with that 1-based number; a null icon outside 1..16.
QIcon ToolbarIcon(int number);
// Its key, or an empty string for 14..16 and numbers outside the list.
QString ToolbarIconKey(int number);
// The resource path of the picture (":/icons/...svg"), empty outside 1..16.
QString ToolbarIconPath(int number);

// The application's icon and the main window's small (16x16) background
// picture; the paths are those of the drawings they are rendered from.
QIcon ApplicationIcon();
QIcon BackgroundPicture();
QString BackgroundPicturePath();
