#pragma once
// Writing pictures (RtfPictures.cpp, beside their reading).
#include "model/Picture.h"

#include <QtGlobal>

namespace rtf {

// The most bytes writePicture() writes for the picture.
qsizetype pictureRoom(const model::Picture &picture);
// The picture as a {\pict} group with its kind, sizes and bytes in hex, at
// w, which has pictureRoom() bytes; returns the end.
char *writePicture(char *w, const model::Picture &picture);

} // namespace rtf
