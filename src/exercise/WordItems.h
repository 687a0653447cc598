#pragma once
// Splitting without allocating: hands out the word items of a text as views
// into it. Every space separates, consecutive spaces give empty items, an
// empty text gives no items at all.
#include "Control.h"

#include <QStringView>

namespace exercise_detail {

template <class F>
void forEachWordItem(QStringView text, F &&f)
{
    if (text.isEmpty())
        return;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype space = text.indexOf(u' ', pos);
        if (space < 0) {
            f(text.sliced(pos));
            return;
        }
        f(text.sliced(pos, space - pos));
        pos = space + 1;
    }
}

// The control of the active document, looked up now; no document is a failure.
ExerciseControl &requireActive(const ActiveControl &active);

inline constexpr char16_t GapMarker = u'\u00A7';

} // namespace exercise_detail
