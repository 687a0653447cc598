#pragma once
// Window geometry is kept in twips (1/1440 inch); widgets work in device-
// independent pixels. The conversion goes through the logical resolution of
// the widget's screen (or the primary screen), 1440 twips to the logical inch.
class QRect;
class QWidget;

namespace twips {
double logicalDpiX(const QWidget *w = nullptr);
double logicalDpiY(const QWidget *w = nullptr);
int toPixelsX(float twips, const QWidget *w = nullptr);
int toPixelsY(float twips, const QWidget *w = nullptr);
float fromPixelsX(int pixels, const QWidget *w = nullptr);
float fromPixelsY(int pixels, const QWidget *w = nullptr);
// A rectangle given in twips (left, top, width, height), in pixels.
QRect toPixelRect(const QWidget *w, float left, float top, float width, float height);
}
