// Symbols in body text: words that stand for a character or a break.
#include "rtf/RtfReader.h"

namespace rtf {

void Reader::symbol(const ControlWord &w, const Token &t)
{
    switch (w.as<Symbol>()) {
    case Symbol::Par:
        // A paragraph that holds only a page break ends on its page, as
        // word processors show it: the break goes on to the next paragraph,
        // which begins the new page without an empty line above it.
        if (!m_b.breakParagraphEnds())
            m_b.endParagraph();
        break;
    case Symbol::Cell:
        m_b.endParagraph();
        cellEnd(w.arg != 0);
        break;
    case Symbol::Sect:
        m_b.endParagraphWithText();
        m_b.endSection();
        break;
    case Symbol::Page:
        m_b.pageBreak();
        break;
    case Symbol::Row:
        rowEnd(w.arg != 0, t.position);
        break;
    case Symbol::Line:
        m_b.appendUnit(u'\u2028', t.position);
        break;
    case Symbol::Tab:
        m_b.appendUnit(u'\t', t.position);
        break;
    case Symbol::Char:
        m_b.appendUnit(w.arg, t.position);
        break;
    case Symbol::NoteMark:
        m_b.addNoteMark();
        break;
    case Symbol::PageNumber:
        m_b.addPageNumber();
        break;
    }
}

} // namespace rtf
