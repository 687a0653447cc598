#include "platform/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <limits>

namespace {
QRect clampInto(const QRect &r, const QRect &area)
{
    const QSize size = r.size().expandedTo(MinimumPlacementSize).boundedTo(area.size());
    const int x = std::clamp(r.x(), area.left(), area.left() + area.width() - size.width());
    const int y = std::clamp(r.y(), area.top(), area.top() + area.height() - size.height());
    return {QPoint(x, y), size};
}

// Squared distance from the point to the rectangle (0 inside).
qint64 distance2(const QPoint &p, const QRect &r)
{
    const qint64 dx = p.x() < r.left() ? r.left() - p.x() : p.x() > r.right() ? p.x() - r.right() : 0;
    const qint64 dy = p.y() < r.top() ? r.top() - p.y() : p.y() > r.bottom() ? p.y() - r.bottom() : 0;
    return dx * dx + dy * dy;
}
}

QRect ReachablePlacement(const QRect &outer)
{
    QList<QRect> areas;
    QRect all;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect a = screen->availableGeometry();
        if (a.isEmpty())
            continue;
        areas.append(a);
        all |= a;
    }
    if (areas.isEmpty())
        return outer;

    const QRect r = clampInto(outer, all);
    if (std::any_of(areas.cbegin(), areas.cend(), [&](const QRect &a) { return a.intersects(r); }))
        return r;
    const QRect *nearest = nullptr;
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QRect &a : areas) {
        const qint64 d = distance2(r.center(), a);
        if (d < best) {
            best = d;
            nearest = &a;
        }
    }
    return clampInto(r, *nearest);
}
