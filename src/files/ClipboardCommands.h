#pragma once
// The Edit menu's Cut, Copy and Paste: the selection travels through the
// system clipboard as RTF markup in the plain-text format, so formatting
// goes from one document to another and other programs see the markup.
#include <functional>

class RichTextBox;

class ClipboardCommands {
public:
    // activeEditor yields the rich-text control of the active document, or
    // nullptr when none is active.
    explicit ClipboardCommands(std::function<RichTextBox *()> activeEditor)
        : m_activeEditor(std::move(activeEditor))
    {
    }

    // Each runs its steps under the continue-on-failure policy: nothing is
    // reported and nothing throws. Without an active document they do nothing.
    void Cut();
    void Copy();
    void Paste();

private:
    // Puts the selection's RTF on the clipboard; true when the clipboard took it.
    bool copySelection(RichTextBox &editor);
    RichTextBox *editor() const;

    std::function<RichTextBox *()> m_activeEditor;
};
