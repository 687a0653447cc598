#pragma once
// Shared by the document tests and benchmarks: a stand-in main window that
// holds a real toolbar with the six formatting buttons, and a selection helper.
#include "document/DocumentHost.h"
#include "document/RichTextBox.h"
#include "platform/Toolbar.h"

#include <QIcon>
#include <QTextCursor>

class FormattingHost : public DocumentHost {
public:
    FormattingHost()
    {
        for (const char *key : {"Bold", "Italic", "Underline"})
            bar.addButton(QString::fromLatin1(key), QString::fromLatin1(key), QIcon());
        bar.addButton(QStringLiteral("Align Left"), QStringLiteral("Align Left"), QIcon(),
                      ToolbarButton::Style::Group);
        bar.addButton(QStringLiteral("Center"), QStringLiteral("Center"), QIcon(), ToolbarButton::Style::Group);
        bar.addButton(QStringLiteral("Align Right"), QStringLiteral("Align Right"), QIcon());
    }
    Toolbar *toolbar() const override { return const_cast<Toolbar *>(&bar); }
    Toolbar bar;
};

// Selects from anchor to position.
inline void select(RichTextBox &box, int anchor, int position)
{
    QTextCursor c(box.document());
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    box.setTextCursor(c);
}

inline void select(RichTextBox *box, int anchor, int position) { select(*box, anchor, position); }
