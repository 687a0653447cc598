#pragma once
// Writing pictures (RtfPictures.cpp, beside their reading). A picture's
// bytes, most of a document with photos, are not written with the rest of
// the RTF: writePicture() leaves a mark where their hex digits go, and the
// writer puts them there as it hands the RTF on, a piece at a time.
#include "model/Picture.h"

#include <QtGlobal>
#include <vector>

namespace rtf {

// The byte that starts a mark, one the RTF of the writer never holds
// otherwise (all of it is printable ASCII and line ends), then the
// picture's number in 8 hex digits.
constexpr char kPictureMark = '\0';
constexpr int kPictureMarkSize = 9;

// The most bytes writePicture() writes for a picture.
constexpr qsizetype kPictureRoom = 256 + kPictureMarkSize;
// The picture as a {\pict} group with its kind and sizes, at w, which has
// kPictureRoom bytes; its bytes as a mark of the picture's number in
// pictures, where it is added. Returns the end.
char *writePicture(char *w, const model::Picture &picture, std::vector<const model::Picture *> &pictures);
// The number of the mark at mark.
quint32 pictureMarkNumber(const char *mark);

// What a mark stands for: the picture's bytes in lines of hex digits, each
// ended by a line end. pictureHexSize() is their size; writePictureHex()
// writes the lines of the bytes [from, to) at w and returns the end, with
// from a multiple of pictureHexBytes(n), the bytes of n lines, so that a
// picture written in pieces has the lines of one written whole.
qsizetype pictureHexSize(const model::Picture &picture);
qsizetype pictureHexBytes(qsizetype lines);
char *writePictureHex(char *w, const model::Picture &picture, qsizetype from, qsizetype to);

} // namespace rtf
