#pragma once
// The document text held in memory, with a selection: the control that the
// worksheet program runs the exercise commands on, so that they change the
// text exactly as they change an open document.
#include "exercise/Control.h"

#include <QString>

namespace worksheet {

class TextControl : public exercise::ExerciseControl {
public:
    explicit TextControl(QString text = {}) : m_text(std::move(text)) {}

    QString Text() const override { return m_text; }
    // Like the document: the whole content goes, the caret goes to the start.
    void setText(const QString &text) override;
    QString SelText() const override { return m_text.mid(m_selStart, m_selLength); }
    // The engine hands it plain text only (the gap marker's replacement);
    // it replaces the selection and the caret ends after it.
    void setSelRTF(const QString &rtf) override;

    const QString &content() const { return m_text; }

    // The lookup the engine calls for the active document: always this one.
    exercise::ActiveControl active() { return [this]() -> exercise::ExerciseControl * { return this; }; }

private:
    QString m_text;
    qsizetype m_selStart = 0;
    qsizetype m_selLength = 0;
};

} // namespace worksheet
