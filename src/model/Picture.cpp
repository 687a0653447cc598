#include "model/Picture.h"

#include <QtGlobal>

namespace model {

namespace {

// The size along one side before its scale: the wanted size, else the
// natural one (pixels at 96 per inch; hundredths of a millimetre for
// metafiles); 0 when the file gives neither.
qint64 unscaled(const Picture &p, int goal, int natural)
{
    if (goal > 0)
        return goal;
    const bool metafile = p.kind == PictureKind::Emf || p.kind == PictureKind::Wmf;
    return natural <= 0 ? 0 : metafile ? qint64(natural) * 1440 / 2540 : qint64(natural) * 15;
}

int shown(const Picture &p, int goal, int natural, int scale, int naturalTwips)
{
    qint64 twips = unscaled(p, goal, natural);
    if (twips <= 0)
        twips = naturalTwips;
    twips = twips * qBound(1, scale, kMaxPictureScale) / 100;
    return int(qBound<qint64>(1, twips, qint64(kMaxPictureTwips)));
}

bool boundScale(const Picture &p, int goal, int natural, int &scale)
{
    const qint64 twips = unscaled(p, goal, natural);
    if (twips <= 0 || twips * scale / 100 <= kMaxPictureGoal)
        return false;
    scale = int(qMax<qint64>(1, qint64(kMaxPictureGoal) * 100 / twips));
    return true;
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

bool boundScales(Picture &p)
{
    const bool x = boundScale(p, p.goalWidth, p.width, p.scaleX);
    const bool y = boundScale(p, p.goalHeight, p.height, p.scaleY);
    return x || y;
}

} // namespace model
