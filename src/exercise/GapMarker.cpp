#include "exercise/Engine.h"
#include "exercise/WordItems.h"

namespace exercise {

using detail::GapMarker;
using detail::requireActive;

MarkGapResult MarkGap(const ActiveControl &active)
{
    QString word = requireActive(active).SelText();
    // Only the first space matters: one trailing space is dropped, a space
    // anywhere before the last character means more than one word.
    const qsizetype space = word.indexOf(u' ');
    if (space >= 0) {
        if (space != word.size() - 1)
            return MarkGapResult::Refused;
        word.chop(1);
    }
    QString replacement;
    replacement.reserve(word.size() + 4);
    replacement += u' ';
    replacement += QChar(GapMarker);
    replacement += word;
    replacement += QChar(GapMarker);
    replacement += u' ';
    requireActive(active).setSelRTF(replacement);
    return MarkGapResult::Marked;
}

} // namespace exercise
