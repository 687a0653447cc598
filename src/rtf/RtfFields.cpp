// Fields: a HYPERLINK's instruction gives the field's result text its link,
// PAGE, NUMPAGES and SECTIONPAGES mark it as the page's number or the count
// of pages (an empty result becomes "1", so that the field stays); any other field
// keeps its result text only.
#include "rtf/RtfReader.h"

namespace rtf {

void Reader::fieldText(const char *p, qsizetype n)
{
    CodepageDecoder &dec = m_b.decoder(m_b.ansiCodepage(), m_tok.position());
    for (qsizetype i = 0; i < n && m_fieldInstruction.size() < 4 * model::kMaxLinkLength; ++i) {
        const uchar b = uchar(p[i]);
        if (b == '\r' || b == '\n')
            continue;
        if (m_skip > 0) {
            --m_skip;
            continue;
        }
        m_fieldInstruction += QChar(b < 0x80 ? char16_t(b) : dec.decodeByte(b));
    }
}

void Reader::fieldUnit(const Token &t)
{
    const int u = t.param < 0 ? t.param + 65536 : t.param;
    if (m_fieldInstruction.size() < 4 * model::kMaxLinkLength)
        m_fieldInstruction += QChar(!t.hasParam || u < 0 || u > 0xFFFF ? char16_t(0xFFFD) : char16_t(u));
    m_skip = m_b.st().uc;
}

namespace {

// The next argument of an instruction from at: a quoted string, or a word;
// *quoted says which.
QString argument(const QString &s, qsizetype &at, bool *quoted = nullptr)
{
    if (quoted)
        *quoted = false;
    while (at < s.size() && s.at(at).isSpace())
        ++at;
    if (at >= s.size())
        return {};
    if (s.at(at) == u'"') {
        if (quoted)
            *quoted = true;
        const qsizetype end = s.indexOf(u'"', at + 1);
        const QString arg = s.mid(at + 1, end < 0 ? -1 : end - at - 1);
        at = end < 0 ? s.size() : end + 1;
        return arg;
    }
    const qsizetype start = at;
    while (at < s.size() && !s.at(at).isSpace())
        ++at;
    return s.mid(start, at - start);
}

} // namespace

void Reader::finishPageField()
{
    m_pageFieldDepth = 0;
    const State &field = m_b.st();
    if (field.dest == Dest::Body && field.chr.field != model::Field::None && m_b.textLength() == m_pageFieldText)
        m_b.addEmptyFieldResult(field.chr.field);
}

// HYPERLINK "target" with the switches \l "place" (a place in the
// document, kept as #place), \o "tip", \t "frame", \m, \n.
void Reader::finishFieldInstruction()
{
    const QString s = m_fieldInstruction.trimmed();
    m_fieldInstruction.clear();
    qsizetype at = 0;
    const QString name = argument(s, at);
    const model::Field kind = name.compare(QLatin1String("PAGE"), Qt::CaseInsensitive) == 0 ? model::Field::Page
        : name.compare(QLatin1String("NUMPAGES"), Qt::CaseInsensitive) == 0             ? model::Field::NumPages
        : name.compare(QLatin1String("SECTIONPAGES"), Qt::CaseInsensitive) == 0         ? model::Field::SectionPages
                                                                                        : model::Field::None;
    if (kind != model::Field::None) {
        State &field = m_b.outer();
        field.chr.field = kind;
        field.format = -1;
        m_pageFieldDepth = m_b.depth() - 1;
        m_pageFieldText = m_b.textLength();
        return;
    }
    if (name.compare(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) != 0)
        return;
    QString target, place;
    while (at < s.size()) {
        bool quoted = false;
        const QString arg = argument(s, at, &quoted);
        if (arg.isEmpty() && !quoted)
            break;
        if (!quoted && arg == u"\\l")
            place = argument(s, at);
        else if (!quoted && (arg == u"\\o" || arg == u"\\t"))
            argument(s, at);
        else if ((quoted || !arg.startsWith(u'\\')) && target.isEmpty())
            target = arg;
    }
    if (!place.isEmpty())
        target += u'#' + place;
    target.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x2028; });
    model::replaceLoneSurrogates(target); // as all of the model's text
    target.replace(u'"', QLatin1String("%22")); // as the writer quotes it
    if (target.isEmpty())
        return;
    if (target.size() > model::kMaxLinkLength) {
        m_b.problem(m_tok.position(), QStringLiteral("hyperlink target too long"));
        return;
    }
    // The field's group, and so its result, takes the link.
    State &field = m_b.outer();
    field.chr.link = m_b.addLink(target);
    field.format = -1;
}

} // namespace rtf
