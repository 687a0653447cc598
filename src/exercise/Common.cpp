#include "exercise/Engine.h"
#include "exercise/WordItems.h"

namespace exercise {

namespace detail {

ExerciseControl &requireActive(const ActiveControl &active)
{
    ExerciseControl *control = active ? active() : nullptr;
    if (!control)
        throw ControlError("no active document");
    return *control;
}

} // namespace detail

QStringList SplitWordItems(const QString &text)
{
    // QString::split would give one empty item for an empty text.
    if (text.isEmpty())
        return {};
    return text.split(u' ', Qt::KeepEmptyParts);
}

} // namespace exercise
