#include "exercise/Engine.h"
#include "exercise/WordItems.h"

namespace exercise_detail {

ExerciseControl &requireActive(const ActiveControl &active)
{
    ExerciseControl *control = active ? active() : nullptr;
    if (!control)
        throw ControlError("no active document");
    return *control;
}

} // namespace exercise_detail

QStringList SplitWordItems(const QString &text)
{
    // QString::split would give one empty item for an empty text.
    if (text.isEmpty())
        return {};
    return text.split(u' ', Qt::KeepEmptyParts);
}
