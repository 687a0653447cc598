#include "platform/Twips.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace {
const QScreen *screenOf(const QWidget *w)
{
    if (w && w->screen())
        return w->screen();
    return QGuiApplication::primaryScreen();
}
}

namespace twips {
double logicalDpiX(const QWidget *w)
{
    const QScreen *s = screenOf(w);
    return s ? s->logicalDotsPerInchX() : 96.0;
}
double logicalDpiY(const QWidget *w)
{
    const QScreen *s = screenOf(w);
    return s ? s->logicalDotsPerInchY() : 96.0;
}
int toPixelsX(float t, const QWidget *w) { return int(std::lround(double(t) * logicalDpiX(w) / 1440.0)); }
int toPixelsY(float t, const QWidget *w) { return int(std::lround(double(t) * logicalDpiY(w) / 1440.0)); }
float fromPixelsX(int px, const QWidget *w) { return float(double(px) * 1440.0 / logicalDpiX(w)); }
float fromPixelsY(int px, const QWidget *w) { return float(double(px) * 1440.0 / logicalDpiY(w)); }
QRect toPixelRect(const QWidget *w, float left, float top, float width, float height)
{
    return {toPixelsX(left, w), toPixelsY(top, w), toPixelsX(width, w), toPixelsY(height, w)};
}
}
