#include "exercise/Engine.h"
#include "exercise/WordItems.h"

namespace exercise {

using detail::forEachWordItem;
using detail::GapMarker;
using detail::requireActive;

namespace {

bool isMarkedItem(QStringView item)
{
    return item.size() >= 2 && item.front() == QChar(GapMarker) && item.back() == QChar(GapMarker);
}

} // namespace

void BuildGapFill(const ActiveControl &active, EngineTables &tables, RandomSource &rnd)
{
    tables.GapCount = 0;
    const QString text = requireActive(active).Text();

    // Walk the word items and build the joined text with the marked words
    // replaced by dots in one pass; nothing is assigned before the walk has
    // seen every item, so a 27th marked word leaves the document untouched.
    QString exercise;
    exercise.reserve(text.size() + 16);
    bool first = true;
    forEachWordItem(text, [&](QStringView item) {
        if (!first)
            exercise += u' ';
        first = false;
        if (!isMarkedItem(item)) {
            exercise += item;
            return;
        }
        const QStringView word = item.sliced(1, item.size() - 2);
        if (tables.GapCount >= TableSize)
            throw ExerciseError("gap-fill: more than 26 marked words");
        tables.GapWords[tables.GapCount] = word.toString();
        exercise.resize(exercise.size() + 3 * word.size(), u'.');
        ++tables.GapCount;
    });
    requireActive(active).setText(exercise);
    exercise.clear();

    {
        QString current = requireActive(active).Text();
        current += u"\r\n";
        requireActive(active).setText(current);
    }

    // One read, append and assignment per listed word.
    ShuffledDraw(tables, rnd, [&](qint32 index, qint32 drawNumber) {
        QString current = requireActive(active).Text();
        if (drawNumber > 1)
            current += u" - ";
        current += tables.GapWords[index];
        requireActive(active).setText(current);
    });
}

} // namespace exercise
