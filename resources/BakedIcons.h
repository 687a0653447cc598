#pragma once
// Our drawings as ready pixels: premultiplied ARGB, one 32-bit value per
// pixel, rows top to bottom (QImage::Format_ARGB32_Premultiplied). Each
// drawing comes at several square sizes, listed smallest first.
#include <QtGlobal>

struct BakedPicture {
    const char *name; // the drawing's file name without ".svg"
    int size;         // width and height in pixels
    const quint32 *pixels;
};

extern const BakedPicture BakedPictures[];
extern const int BakedPictureCount;
