// Paragraph styles: the stylesheet's entries are read with the body's words
// into a state of their own that starts from the defaults, noting which
// formats each entry sets; those go over the style it is based on. \sN in
// the body (style 0 after a \pard without one) gives the paragraph its
// style's formats; the words after it go over them as they come.
//
// As LibreOffice does, a style gives a paragraph its alignment, line
// spacing, keeps, page break and tab stops, but not its indents and spaces,
// which a \pard sets to nothing but the paragraph's own words; and text
// takes no character format from a style: writers repeat it after \plain,
// and \plain (or none) means the defaults.
#include "rtf/RtfReader.h"

#include <algorithm>
#include <array>

namespace rtf {

namespace {

constexpr size_t kMaxStyles = 4096; // more is junk: the rest are not kept
constexpr int kMaxStyleNumber = 32767;
constexpr int kMaxBasedOnDepth = 16; // a longer chain, or a cycle, is cut

// The formats a style gives, as bits of StyleDef::set.
enum StyleField : quint8 {
    Align = 1, Line = 2, KeepNext = 4, KeepTogether = 8, PageBreak = 16, Tabs = 32,
};

void setFields(ParaState &to, const ParaState &from, quint8 set)
{
    if (set & Align)
        to.align = from.align;
    if (set & Line) {
        to.lineSpacing = from.lineSpacing;
        to.lineMultiple = from.lineMultiple;
    }
    if (set & KeepNext)
        to.keepWithNext = from.keepWithNext;
    if (set & KeepTogether)
        to.keepTogether = from.keepTogether;
    if (set & PageBreak)
        to.pageBreakBefore = from.pageBreakBefore;
    if (set & Tabs)
        to.tabs = from.tabs;
}

} // namespace

// A word in a stylesheet entry: the entry's number and base, and the
// paragraph formats a style gives; the rest is no part of one here.
void Reader::styleSheetWord(const ControlWord &w, const Token &t)
{
    if (m_b.depth() != m_styleSheetDepth + 1)
        return; // the stylesheet's own words, or a group inside an entry
    m_b.flush();
    const int param = t.hasParam ? t.param : 0;
    if (w.kind == Kind::Flag) {
        switch (w.as<Flag>()) {
        case Flag::Pard:
            m_b.st().para = ParaState();
            m_entrySet = 0;
            return;
        case Flag::Ql: case Flag::Qr: case Flag::Qc: case Flag::Qj: m_entrySet |= Align; break;
        case Flag::KeepWithNext: m_entrySet |= KeepNext; break;
        case Flag::KeepTogether: m_entrySet |= KeepTogether; break;
        case Flag::PageBreakBefore: m_entrySet |= PageBreak; break;
        case Flag::TabKind: case Flag::TabLeader: break;
        default: return;
        }
        flag(w, t);
    } else if (w.kind == Kind::Value) {
        switch (w.as<Value>()) {
        case Value::Style:
            m_entryStyle = param >= 0 && param <= kMaxStyleNumber ? param : -1;
            return;
        case Value::CharStyle:
        case Value::OtherStyle:
            m_entryStyle = -1;
            return;
        case Value::BasedOn:
            m_entryBasedOn = param >= 0 && param <= kMaxStyleNumber ? param : -1;
            return;
        case Value::LineSpacing: case Value::LineMultiple: m_entrySet |= Line; break;
        case Value::TabPosition: m_entrySet |= Tabs; break;
        default: return;
        }
        value(w.as<Value>(), t);
    }
}

// An entry's group closes: its style kept (an entry without \s, \cs, \ds
// or \ts is style 0), and the next entry starts afresh.
void Reader::finishStyleEntry()
{
    if (m_entryStyle >= 0 && (m_styles.size() < kMaxStyles || m_styles.count(m_entryStyle)))
        m_styles[m_entryStyle] = StyleDef{m_b.st().para, m_entrySet, m_entryBasedOn};
    m_entryStyle = 0;
    m_entrySet = 0;
    m_entryBasedOn = -1;
}

// The stylesheet closes: each style over the ones it is based on, nearest
// last. Bases are the entries as read, so the order of entries does not matter.
void Reader::resolveStyles()
{
    m_styleSheetDepth = 0;
    std::map<int, StyleDef> resolved;
    for (const auto &[number, def] : m_styles) {
        std::array<const StyleDef *, kMaxBasedOnDepth> chain{};
        int n = 0;
        chain[n++] = &def;
        for (int base = def.basedOn; base >= 0 && n < kMaxBasedOnDepth;) {
            const auto it = m_styles.find(base);
            if (it == m_styles.end() || std::find(chain.begin(), chain.begin() + n, &it->second) != chain.begin() + n)
                break; // a style the stylesheet lacks, or a cycle
            chain[n++] = &it->second;
            base = it->second.basedOn;
        }
        StyleDef r;
        for (int i = n - 1; i >= 0; --i) {
            setFields(r.para, chain[i]->para, chain[i]->set);
            r.set |= chain[i]->set;
        }
        resolved.emplace(number, r);
    }
    m_styles = std::move(resolved);
}

// \sN in the body: the style's formats over the paragraph's, in place of
// what style 0 gave it at the \pard. A style the stylesheet lacks changes
// nothing.
void Reader::applyStyle(int number)
{
    if (m_styleSheetDepth != 0)
        return;
    const auto it = m_styleTable->find(number);
    if (it == m_styleTable->end())
        return;
    ParaState &para = m_b.st().para;
    if (number != 0) {
        const auto normal = m_styleTable->find(0);
        if (normal != m_styleTable->end())
            setFields(para, ParaState(), normal->second.set);
    }
    setFields(para, it->second.para, it->second.set);
}

} // namespace rtf
