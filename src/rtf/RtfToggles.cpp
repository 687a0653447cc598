// Toggles in body text: on, or off with a parameter of 0.
#include "rtf/RtfReader.h"

namespace rtf {

void Reader::toggle(const ControlWord &w, bool on)
{
    using model::VerticalAlign;
    CharState &c = m_b.st().chr;
    switch (w.as<Toggle>()) {
    case Toggle::Bold: c.bold = on; break;
    case Toggle::Italic: c.italic = on; break;
    case Toggle::Underline: c.underline = on ? model::Underline(w.arg) : model::Underline::None; break;
    case Toggle::Strike: c.strike = on; break;
    case Toggle::Super:
        if (on || c.vertical == VerticalAlign::Super)
            c.vertical = on ? VerticalAlign::Super : VerticalAlign::Normal;
        break;
    case Toggle::Sub:
        if (on || c.vertical == VerticalAlign::Sub)
            c.vertical = on ? VerticalAlign::Sub : VerticalAlign::Normal;
        break;
    case Toggle::SmallCaps: c.smallCaps = on; break;
    case Toggle::AllCaps: c.allCaps = on; break;
    case Toggle::Hidden: c.hidden = on; break;
    }
    m_b.charChanged();
}

} // namespace rtf
