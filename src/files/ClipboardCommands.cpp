#include "files/ClipboardCommands.h"

#include "platform/Clipboard.h"
#include "exercise/Control.h"
#include "platform/MessageBox.h"
#include "platform/Policy.h"
#include "document/RichTextBox.h"

using exercise::ControlError;

RichTextBox *ClipboardCommands::editor() const
{
    return m_activeEditor ? m_activeEditor() : nullptr;
}

bool ClipboardCommands::copySelection(RichTextBox &editor)
{
    bool written = false;
    // The clipboard is not emptied first: a failed write leaves it as it was.
    Attempt([&] { written = SetClipboardText(editor.SelRTF()); });
    return written;
}

void ClipboardCommands::Copy()
{
    if (RichTextBox *e = editor())
        copySelection(*e);
}

void ClipboardCommands::Cut()
{
    RichTextBox *e = editor();
    if (!e)
        return;
    // The selection goes only once its markup is safely on the clipboard.
    if (copySelection(*e))
        Attempt([&] { e->setSelText(QString()); });
}

void ClipboardCommands::Paste()
{
    RichTextBox *e = editor();
    if (!e)
        return;
    Attempt([&] {
        const std::optional<QString> text = ClipboardText();
        if (!text)
            throw ControlError("no clipboard");
        if (text->size() > m_maxPaste) {
            ShowMessage(e->window(), tr("Il testo da incollare è troppo grande: Mirvo incolla fino a %1 MB di testo.")
                                         .arg(m_maxPaste * 2 / (1024 * 1024)));
            return;
        }
        // RTF keeps its formatting; any other text, the empty one too, goes in plain.
        e->setSelRTF(*text);
    });
}
