#include "exercise/Engine.h"

namespace exercise {

void TakeSnapshot(ExerciseControl &document, EngineTables &tables)
{
    tables.SnapshotWords = WordItems(document.Text());
}

void RestoreText(const ActiveControl &active, const EngineTables &tables)
{
    if (!tables.SnapshotWords)
        return;
    ExerciseControl *control = active ? active() : nullptr;
    if (!control)
        return;
    control->setText(tables.SnapshotWords->join());
}

} // namespace exercise
