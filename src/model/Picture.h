#pragma once
// A picture of a document: the file's own bytes, never re-encoded, and the
// size it is shown at. In the text it is one run of its own, one U+FFFC,
// whose format names it (CharFormat::picture).
#include <QByteArray>

namespace model {

// The kinds RTF names; Qt draws Png and Jpeg, the others keep their bytes
// and show a placeholder.
enum class PictureKind : quint8 { Png, Jpeg, Emf, Wmf, Dib, Bitmap, Mac };

struct Picture {
    PictureKind kind = PictureKind::Png;
    int kindParam = 0; // \wmetafileN's mapping mode, \wbitmapN's N...
    QByteArray data;
    // As the file gives them, 0 when it does not: the natural size
    // (pixels; hundredths of a millimetre for metafiles), the wanted size in
    // twips, and the scale in percent of the wanted size.
    int width = 0;
    int height = 0;
    int goalWidth = 0;
    int goalHeight = 0;
    int scaleX = 100;
    int scaleY = 100;
    friend bool operator==(const Picture &, const Picture &) = default;

    // The size shown, in twips, bounded by a page (1 to kMaxTwips);
    // naturalTwips is the size the picture's own data gives, used when the
    // file gives no size.
    int shownWidth(int naturalTwips = 0) const;
    int shownHeight(int naturalTwips = 0) const;
};

// Bounds of what a reader takes.
constexpr int kMaxPictureTwips = 31680; // 22 inches, a page's kMaxTwips: the size shown
// A wanted size may lie beyond a page when a scale brings it back (LibreOffice
// writes a photo's full size and the scale that shows it at 12 cm).
constexpr int kMaxPictureGoal = 1 << 22;
// Scales are bounded by the size they give (boundScales), this bounds the
// number alone: one pixel shown a page wide is 211200 percent.
constexpr int kMaxPictureScale = 1 << 20; // percent

// Bounds the scales so that the size that the file gives, scaled, is at
// most kMaxPictureGoal on each side; true when a scale was too large. A
// picture whose size only its data gives keeps its scales.
bool boundScales(Picture &picture);

} // namespace model
