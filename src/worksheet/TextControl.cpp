#include "worksheet/TextControl.h"

#include <algorithm>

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

void TextControl::select(qsizetype start, qsizetype length)
{
    m_selStart = std::clamp<qsizetype>(start, 0, m_text.size());
    m_selLength = std::clamp<qsizetype>(length, 0, m_text.size() - m_selStart);
}

} // namespace worksheet
