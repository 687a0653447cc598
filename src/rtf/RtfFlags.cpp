// Flags in body text: words without a parameter that set something.
#include "rtf/RtfReader.h"

namespace rtf {

void Reader::flag(const ControlWord &w, const Token &t)
{
    const Flag f = w.as<Flag>();
    State &s = m_b.st();
    switch (f) {
    case Flag::Pard:
        s.para = ParaState();
        m_table.intbl = false;
        m_table.itap = 1;
        m_tabKind = model::TabKind::Left;
        m_tabLeader = model::TabLeader::None;
        if (s.dest == Dest::Body)
            applyStyle(0); // a paragraph without \s has style 0
        break;
    case Flag::PageBreakBefore: s.para.pageBreakBefore = true; break;
    case Flag::KeepWithNext: s.para.keepWithNext = true; break;
    case Flag::KeepTogether: s.para.keepTogether = true; break;
    case Flag::Plain:
        s.chr = CharState();
        m_b.charChanged();
        break;
    case Flag::Ql: s.para.align = Alignment::Left; break;
    case Flag::Qr: s.para.align = Alignment::Right; break;
    case Flag::Qc: s.para.align = Alignment::Center; break;
    case Flag::Qj: s.para.align = Alignment::Justify; break;
    case Flag::UnderlineNone:
        s.chr.underline = model::Underline::None;
        m_b.charChanged();
        break;
    case Flag::NoSuperSub:
        s.chr.vertical = model::VerticalAlign::Normal;
        m_b.charChanged();
        break;
    case Flag::Landscape: m_b.page(t.position).landscape = true; break;
    case Flag::TitlePage:
        if (!m_inStory)
            m_b.setTitlePage();
        break;
    case Flag::FacingPages:
        if (!m_inStory)
            m_b.setFacingPages();
        break;
    case Flag::Endnote: m_endnote = true; break;
    case Flag::NoteStyle:
        if (!m_inStory)
            m_b.noteNumbering((w.arg & kEndnoteWord) != 0).style = model::NoteStyle(w.arg & ~kEndnoteWord);
        break;
    case Flag::TabKind: m_tabKind = model::TabKind(w.arg); break;
    case Flag::TabLeader: m_tabLeader = model::TabLeader(w.arg); break;
    case Flag::PnStyle:
    case Flag::PnBullet:
    case Flag::PnBody:
    case Flag::PnContinue:
        break; // in a \pn only
    case Flag::Table: tableFlag(TableWord(w.arg)); break;
    case Flag::Ansi: m_b.setAnsiCodepage(1252); break;
    case Flag::Mac: m_b.setAnsiCodepage(10000); break;
    case Flag::Pc: m_b.setAnsiCodepage(437); break;
    case Flag::Pca: m_b.setAnsiCodepage(850); break;
    }
}

} // namespace rtf
