#pragma once
// The few rich-text control operations that the exercise engine needs, so
// that the engine works the same on the document's real control and on a
// small in-memory control in tests.
#include <QString>
#include <functional>
#include <stdexcept>

namespace exercise {

// Thrown by a control for a request it cannot carry out (and by the engine
// when there is no active document). Callers that run under the
// continue-on-failure policy swallow it.
class ControlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ExerciseControl {
public:
    virtual ~ExerciseControl() = default;
    // Whole content as plain text, paragraphs separated by CR LF.
    virtual QString Text() const = 0;
    // Replaces the whole content, formatting included, with plain text.
    virtual void setText(const QString &text) = 0;
    // Selected plain text; empty when nothing is selected.
    virtual QString SelText() const = 0;
    // Replaces the selection: an RTF document keeps its formatting, any other
    // string goes in as plain text.
    virtual void setSelRTF(const QString &rtf) = 0;
};

// Yields the active document's control, or nullptr when no document is
// active. The engine calls it afresh for every read and every assignment.
using ActiveControl = std::function<ExerciseControl *()>;

} // namespace exercise
