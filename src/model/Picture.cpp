#include "model/Picture.h"

#include <QtGlobal>

namespace model {

namespace {

// The size along one side: the wanted size, else the natural one (pixels at
// 96 per inch; hundredths of a millimetre for metafiles), scaled.
int shown(const Picture &p, int goal, int natural, int scale, int naturalTwips)
{
    qint64 twips = goal;
    if (twips <= 0) {
        const bool metafile = p.kind == PictureKind::Emf || p.kind == PictureKind::Wmf;
        twips = natural <= 0 ? naturalTwips : metafile ? qint64(natural) * 1440 / 2540 : qint64(natural) * 15;
    }
    twips = twips * qBound(1, scale, kMaxPictureScale) / 100;
    return int(qBound<qint64>(1, twips, qint64(kMaxPictureTwips)));
}

} // namespace

int Picture::shownWidth(int naturalTwips) const
{
    return shown(*this, goalWidth, width, scaleX, naturalTwips);
}

int Picture::shownHeight(int naturalTwips) const
{
    return shown(*this, goalHeight, height, scaleY, naturalTwips);
}

} // namespace model
