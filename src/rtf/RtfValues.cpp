// Values: words whose number sets something, each bounded before use.
#include "rtf/RtfReader.h"

namespace rtf {

int Reader::twips(const Token &t, int low, int high)
{
    const int v = t.hasParam ? t.param : 0;
    if (v >= low && v <= high)
        return v;
    if (m_b.st().dest != Dest::StyleSheet) // a style's value is clamped quietly: only text in it counts
        m_b.problem(t.position, QStringLiteral("%1 out of range: %2").arg(QString::fromLatin1(t.name)).arg(v));
    return qBound(low, v, high);
}

void Reader::value(Value v, const Token &t)
{
    State &s = m_b.st();
    const int param = t.param;
    switch (v) {
    case Value::Bin: {
        qint64 n = t.hasParam ? param : 0;
        if (n < 0) {
            m_b.problem(t.position, QStringLiteral("negative \\bin length"));
            n = 0;
        }
        const qint64 left = m_data.size() - m_tok.position();
        if (n > left) {
            m_b.problem(t.position, QStringLiteral("\\bin longer than the input"), true);
            n = left;
        }
        m_tok.setBinary(n);
        if (m_skip > 0)
            --m_skip;
        return;
    }
    case Value::Uc:
        if (t.hasParam && param >= 0 && param <= 255)
            s.uc = param;
        else
            m_b.problem(t.position, QStringLiteral("bad \\uc value"));
        return;
    case Value::Font:
        s.chr.font = t.hasParam ? qMax(param, 0) : 0;
        m_b.charChanged();
        return;
    case Value::FontSize:
        if (!t.hasParam || param == 0) {
            s.chr.halfPoints = 0;
        } else if (param > 0 && param <= kMaxHalfPoints) {
            s.chr.halfPoints = param;
        } else {
            if (s.dest != Dest::StyleSheet)
                m_b.problem(t.position, QStringLiteral("font size out of range"));
            return;
        }
        m_b.charChanged();
        return;
    case Value::Color:
        s.chr.color = t.hasParam ? param : -1;
        m_b.charChanged();
        return;
    case Value::Highlight:
        s.chr.highlight = t.hasParam ? param : -1;
        m_b.charChanged();
        return;
    case Value::Shading:
        s.chr.shading = t.hasParam ? param : -1;
        m_b.charChanged();
        return;
    case Value::LeftIndent: s.para.leftIndent = twips(t, -model::kMaxTwips, model::kMaxTwips); return;
    case Value::RightIndent: s.para.rightIndent = twips(t, -model::kMaxTwips, model::kMaxTwips); return;
    case Value::FirstLineIndent: s.para.firstLineIndent = twips(t, -model::kMaxTwips, model::kMaxTwips); return;
    case Value::SpaceBefore: s.para.spaceBefore = twips(t, 0, model::kMaxTwips); return;
    case Value::SpaceAfter: s.para.spaceAfter = twips(t, 0, model::kMaxTwips); return;
    case Value::LineSpacing: s.para.lineSpacing = twips(t, -model::kMaxTwips, model::kMaxTwips); return;
    case Value::LineMultiple: s.para.lineMultiple = t.hasParam && param != 0; return;
    case Value::TabPosition:
        m_b.addTab(model::TabStop{twips(t, 0, model::kMaxTwips), m_tabKind, m_tabLeader}, t.position);
        m_tabKind = model::TabKind::Left;
        m_tabLeader = model::TabLeader::None;
        return;
    case Value::ListOverride:
        if (t.hasParam && param >= 0 && param <= 32767)
            s.para.ls = param; // 0 too: OpenOffice numbers its overrides from 0
        else
            m_b.problem(t.position, QStringLiteral("bad \\ls value"));
        return;
    case Value::ListLevel:
        if (!t.hasParam || param < 0 || param >= model::kListLevels)
            m_b.problem(t.position, QStringLiteral("bad \\ilvl value"));
        s.para.listLevel = qBound(0, t.hasParam ? param : 0, model::kListLevels - 1);
        return;
    case Value::LevelStyle:
    case Value::LevelStart:
    case Value::ListId:
    case Value::PnLevel:
    case Value::PnStart:
        return; // list tables and \pn only
    case Value::FootnoteStart:
    case Value::EndnoteStart:
        if (!m_inStory)
            m_b.noteNumbering(v == Value::EndnoteStart).start = twips(t, 1, model::kMaxNoteStart); // bounded as lengths are
        return;
    case Value::PaperWidth: m_b.page(t.position).width = twips(t, model::kMinPaper, model::kMaxTwips); return;
    case Value::PaperHeight: m_b.page(t.position).height = twips(t, model::kMinPaper, model::kMaxTwips); return;
    case Value::MarginLeft: m_b.page(t.position).marginLeft = twips(t, 0, model::kMaxTwips); return;
    case Value::MarginRight: m_b.page(t.position).marginRight = twips(t, 0, model::kMaxTwips); return;
    case Value::MarginTop: m_b.page(t.position).marginTop = twips(t, 0, model::kMaxTwips); return;
    case Value::MarginBottom: m_b.page(t.position).marginBottom = twips(t, 0, model::kMaxTwips); return;
    case Value::Up:
    case Value::Down:
        // Raised or lowered by the parameter's half points (6 without one); 0 is the baseline.
        s.chr.vertical = t.hasParam && param == 0 ? model::VerticalAlign::Normal
            : v == Value::Up                      ? model::VerticalAlign::Super
                                                  : model::VerticalAlign::Sub;
        m_b.charChanged();
        return;
    case Value::Ansicpg:
        if (t.hasParam && codepageName(param))
            m_b.setAnsiCodepage(param);
        else if (t.hasParam && param != 0)
            m_b.problem(t.position, QStringLiteral("unknown code page %1").arg(param));
        return;
    case Value::Deff:
        m_b.setDefaultFont(t.hasParam ? param : 0);
        return;
    case Value::Unicode: {
        int u = param;
        if (u < 0)
            u += 65536;
        if (!t.hasParam || u < 0 || u > 0xFFFF) {
            m_b.problem(t.position, QStringLiteral("\\u value out of range"));
            u = 0xFFFD;
        }
        m_b.appendUnit(char16_t(u), t.position);
        m_skip = s.uc;
        if (m_skip == 1)
            skipFallback();
        return;
    }
    case Value::Cellx:
    case Value::RowLeft:
    case Value::NestLevel:
    case Value::BorderWidth:
    case Value::CellShading:
        tableValue(v, t);
        return;
    case Value::Style:
        if (t.hasParam)
            applyStyle(param);
        return;
    case Value::CharStyle:
    case Value::OtherStyle:
    case Value::BasedOn:
        return; // the stylesheet only
    case Value::Charset:
    case Value::Cpg:
    case Value::Red:
    case Value::Green:
    case Value::Blue:
        return; // table entries only
    }
}

} // namespace rtf
