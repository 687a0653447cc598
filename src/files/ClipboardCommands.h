#pragma once
// The Edit menu's Cut, Copy and Paste: the selection travels through the
// system clipboard as RTF markup in the plain-text format, so formatting
// goes from one document to another and other programs see the markup.
#include "docfile/DocumentFile.h"

#include <QCoreApplication>
#include <functional>

class RichTextBox;

class ClipboardCommands {
    Q_DECLARE_TR_FUNCTIONS(ClipboardCommands)
public:
    // The longest text that Paste takes, in UTF-16 units: as much memory
    // as the largest file that Open reads.
    static constexpr qint64 MaxPaste = docfile::MaxFileSize / 2;

    // activeEditor yields the rich-text control of the active document, or
    // nullptr when none is active.
    explicit ClipboardCommands(std::function<RichTextBox *()> activeEditor, qint64 maxPaste = MaxPaste)
        : m_activeEditor(std::move(activeEditor)), m_maxPaste(maxPaste)
    {
    }

    // Each runs its steps under the continue-on-failure policy and throws
    // nothing; the one thing reported is a text too large to paste, which
    // is left out. Without an active document they do nothing.
    void Cut();
    void Copy();
    void Paste();

private:
    // Puts the selection's RTF on the clipboard; true when the clipboard took it.
    bool copySelection(RichTextBox &editor);
    RichTextBox *editor() const;

    std::function<RichTextBox *()> m_activeEditor;
    qint64 m_maxPaste;
};
