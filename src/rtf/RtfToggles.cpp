// Toggles in body text: on, or off with a parameter of 0.
#include "rtf/RtfReader.h"

namespace rtf {

void Reader::toggle(Toggle g, bool on)
{
    CharState &c = m_b.st().chr;
    switch (g) {
    case Toggle::Bold: c.bold = on; break;
    case Toggle::Italic: c.italic = on; break;
    case Toggle::Underline: c.underline = on; break;
    case Toggle::Hidden: c.hidden = on; break;
    }
    m_b.charChanged();
}

} // namespace rtf
