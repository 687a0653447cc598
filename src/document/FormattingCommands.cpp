#include "document/FormattingCommands.h"

#include "exercise/Control.h"
#include "platform/Policy.h"
#include "document/RichTextBox.h"
#include "platform/Toolbar.h"

#include <optional>

using exercise::ControlError;

namespace {

RichTextBox &require(RichTextBox *active)
{
    if (!active)
        throw ControlError("no active document");
    return *active;
}

std::optional<bool> read(const RichTextBox &box, CharAttribute a)
{
    switch (a) {
    case CharAttribute::Bold: return box.SelBold();
    case CharAttribute::Italic: return box.SelItalic();
    case CharAttribute::Underline: break;
    }
    return box.SelUnderline();
}

void write(RichTextBox &box, CharAttribute a, std::optional<bool> value)
{
    switch (a) {
    case CharAttribute::Bold: box.setSelBold(value); return;
    case CharAttribute::Italic: box.setSelItalic(value); return;
    case CharAttribute::Underline: box.setSelUnderline(value); return;
    }
}

} // namespace

void ToggleAttribute(RichTextBox *active, CharAttribute attribute, ToolbarButton *clicked)
{
    Attempt([&] {
        RichTextBox &box = require(active);
        const std::optional<bool> now = read(box, attribute);
        write(box, attribute, now ? std::optional<bool>(!*now) : std::nullopt);
    });
    Attempt([&] {
        const bool on = read(require(active), attribute) == true;
        if (!clicked)
            throw ControlError("no button");
        clicked->setValue(on ? 1 : 0);
    });
}

void SetAlignment(RichTextBox *active, int alignment)
{
    require(active).setSelAlignment(alignment);
}
