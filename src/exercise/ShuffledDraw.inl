#pragma once
// Body of ShuffledDraw, included at the end of Engine.h (it is a template so
// that the callers' per-index work is inlined and the draw allocates nothing).
#include <cmath>

namespace exercise {

template <class Use>
void ShuffledDraw(EngineTables &tables, RandomSource &rnd, Use &&use)
{
    const qint32 n = tables.GapCount;
    // Free the entries first; an item count over the table size fails here,
    // before any pick, leaving entries 0 to 25 free.
    for (qint32 k = 0; k < n; ++k) {
        if (k >= TableSize)
            throw ExerciseError("shuffled draw: more than 26 items");
        tables.DrawFlags[k] = -1;
    }
    for (qint32 draw = 1; draw <= n; ++draw) {
        qint32 index;
        do {
            const double picked = std::floor(rnd.Next() * static_cast<double>(n));
            // A generator outside [0, 1) would index past the table.
            if (!(picked >= 0.0 && picked < static_cast<double>(n)))
                throw ExerciseError("shuffled draw: generator value outside [0, 1)");
            index = static_cast<qint32>(picked);
        } while (tables.DrawFlags[index] != -1);
        tables.DrawFlags[index] = 0;
        use(index, draw);
    }
}

} // namespace exercise
