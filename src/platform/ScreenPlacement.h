#pragma once
// Keeps a top-level window's outer rectangle within reach of the user.
#include <QRect>
#include <QSize>

// The smallest outer size a restored placement may give a window.
inline constexpr QSize MinimumPlacementSize(200, 150);

// The rectangle moved and resized, as little as it takes, into the union of
// the screens' available areas, and no smaller than MinimumPlacementSize
// (nor larger than that union). A rectangle that still lies off every
// screen (a gap between screens of different sizes) goes onto the nearest
// screen. Without a screen the rectangle comes back as it was.
QRect ReachablePlacement(const QRect &outer);
