#pragma once
// "Continue with the next statement": runs one step and swallows its failure,
// so that the caller goes on with its next step. Returns whether the step
// succeeded. This is the one place where such failures are absorbed.
#include <utility>

template <class Step>
bool Attempt(Step &&step) noexcept
{
    try {
        std::forward<Step>(step)();
        return true;
    } catch (...) {
        return false;
    }
}
