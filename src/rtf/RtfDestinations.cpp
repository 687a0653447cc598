// Destinations: where a group's text goes. The font and colour tables are
// read here; skipped ones are passed over whole by the reader.
#include "rtf/RtfReader.h"

namespace rtf {

void Reader::destination(Destination d)
{
    m_b.flush();
    State &s = m_b.st();
    switch (d) {
    case Destination::Skip:
        s.dest = Dest::Skip;
        break;
    case Destination::Upr:
        s.uprDest = s.dest;
        s.inUpr = true;
        s.dest = Dest::Skip;
        break;
    case Destination::Ud:
        if (s.inUpr) {
            s.dest = s.uprDest;
            s.inUpr = false;
        }
        break;
    case Destination::FontTable:
        if (s.dest == Dest::Body)
            s.dest = Dest::FontTable;
        break;
    case Destination::StyleSheet:
        if (s.dest == Dest::Body && !m_inStory && m_styleSheetDepth == 0 && !m_b.overflowing()) {
            // Each entry's format starts from the defaults.
            s.dest = Dest::StyleSheet;
            s.chr = CharState();
            s.para = ParaState();
            m_b.charChanged();
            m_styleSheetDepth = m_b.depth();
            m_styles.clear();
        } else {
            s.dest = Dest::Skip;
        }
        break;
    case Destination::ColorTable:
        if (s.dest == Dest::Body) {
            s.dest = Dest::ColorTable;
            m_b.startColorTable();
        }
        break;
    case Destination::ListText:
        if (s.dest == Dest::Body) {
            m_b.startLabel();
            s.label = true;
        }
        break;
    case Destination::ListTable:
    case Destination::List:
    case Destination::ListLevel:
    case Destination::LevelText:
    case Destination::LevelNumbers:
    case Destination::ListOverrideTable:
    case Destination::ListOverride:
    case Destination::Pn:
    case Destination::PnTextBefore:
    case Destination::PnTextAfter:
        listDestination(d);
        break;
    case Destination::FieldInstruction:
        if (s.dest == Dest::Body) {
            s.dest = Dest::FieldInstruction;
            m_fieldInstruction.clear();
        } else {
            s.dest = Dest::Skip;
        }
        break;
    case Destination::BodyText:
    case Destination::Nested:
    case Destination::PictureHolder:
        break;
    case Destination::Picture:
        if (s.dest == Dest::Body)
            picture();
        else
            s.dest = Dest::Skip;
        break;
    case Destination::Shape:
        if (s.dest != Dest::Body || !shapePicture())
            s.dest = Dest::Skip; // counted as dropped when skipped
        break;
    case Destination::Object:
        if (s.dest != Dest::Body || !objectHasResult())
            s.dest = Dest::Skip; // counted as dropped when skipped
        break;
    case Destination::Story:
        break; // read by story(), which needs the word's argument
    }
}

// After \*: the few destinations we read, or the group is skipped.
void Reader::starredDestination(const ControlWord *w)
{
    State &s = m_b.st();
    const auto d = w && w->kind == Kind::Destination ? std::optional(w->as<Destination>()) : std::nullopt;
    if (d == Destination::Ud && s.inUpr) {
        s.dest = s.uprDest;
        s.inUpr = false;
    } else if (d == Destination::Nested || d == Destination::PictureHolder) {
        if (d == Destination::Nested)
            m_table.nestPropsDepth = m_b.depth(); // a nested row's definition, not the outer row's
        // Read as ordinary content: known words only, and any text in it.
    } else if (d == Destination::BodyText) {
        // A field's result, as some writers star it.
    } else if (d == Destination::Story) {
        story(w->arg);
    } else if (d == Destination::ListTable || d == Destination::ListOverrideTable || d == Destination::Pn
               || d == Destination::FieldInstruction) {
        destination(*d);
    } else {
        s.dest = Dest::Skip;
    }
}

void Reader::fontTableValue(Value v, const Token &t)
{
    const int param = t.param;
    switch (v) {
    case Value::Font:
        finishFontEntry();
        m_entryFont = t.hasParam ? param : 0;
        break;
    case Value::Charset:
        if (m_entryFont >= 0 && m_entryCodepage == 0)
            m_entryCodepage = charsetCodepage(param);
        break;
    case Value::Cpg:
        if (m_entryFont >= 0 && codepageName(param))
            m_entryCodepage = param;
        break;
    case Value::Unicode:
        if (m_entryFont >= 0) {
            m_b.decoder(m_entryCodepage ? m_entryCodepage : m_b.ansiCodepage(), t.position)
                .decode(m_entryBytes, m_entryName);
            m_entryBytes.clear();
            const int u = param < 0 ? param + 65536 : param;
            m_entryName += (u < 0 || u > 0xFFFF) ? QChar(0xFFFD) : QChar(char16_t(u));
            m_skip = m_b.st().uc;
        }
        break;
    default:
        break;
    }
}

void Reader::colorTableValue(Value v, int param)
{
    const int c = qBound(0, param, 255);
    switch (v) {
    case Value::Red: m_red = c; m_colorSet = true; break;
    case Value::Green: m_green = c; m_colorSet = true; break;
    case Value::Blue: m_blue = c; m_colorSet = true; break;
    default: break;
    }
}

void Reader::fontTableText(const char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (c == '\r' || c == '\n')
            continue;
        if (m_skip > 0) {
            --m_skip;
            continue;
        }
        if (c == ';')
            finishFontEntry();
        else if (m_entryFont >= 0)
            m_entryBytes += c;
    }
}

void Reader::colorTableText(const char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != ';')
            continue;
        m_b.addColor(m_colorSet ? std::optional(quint32((m_red << 16) | (m_green << 8) | m_blue)) : std::nullopt);
        m_red = m_green = m_blue = 0;
        m_colorSet = false;
    }
}

void Reader::finishFontEntry()
{
    if (m_entryFont < 0)
        return;
    if (!m_entryBytes.isEmpty()) {
        m_b.decoder(m_entryCodepage ? m_entryCodepage : m_b.ansiCodepage(), m_tok.position())
            .decode(m_entryBytes, m_entryName);
        m_entryBytes.clear();
    }
    // Control characters and broken surrogates are no part of a name.
    QString name;
    name.reserve(m_entryName.size());
    for (QChar c : std::as_const(m_entryName)) {
        if (c.unicode() < 0x20 || c.unicode() == 0x2028)
            continue;
        name += c.isSurrogate() ? QChar(0xFFFD) : c;
    }
    m_b.addFont(m_entryFont, FontInfo{name.trimmed(), m_entryCodepage});
    m_entryFont = -1;
    m_entryCodepage = 0;
    m_entryName.clear();
}

} // namespace rtf
