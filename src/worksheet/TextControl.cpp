#include "worksheet/TextControl.h"

namespace worksheet {

void TextControl::setText(const QString &text)
{
    m_text = text;
    m_selStart = m_selLength = 0;
}

void TextControl::setSelRTF(const QString &rtf)
{
    m_text.replace(m_selStart, m_selLength, rtf);
    m_selStart += rtf.size();
    m_selLength = 0;
}

} // namespace worksheet
