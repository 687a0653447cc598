// Lists: the \listtable's lists and levels, the \listoverridetable's
// overrides that paragraphs name with \ls, and the older \pn paragraphs.
#include "rtf/RtfReader.h"

#include <utility>

namespace rtf {

namespace {

using model::ListStyle;

// \levelnfc: the label's kind; none is no label.
std::optional<ListStyle> levelStyle(int nfc)
{
    switch (nfc) {
    case 1: return ListStyle::UpperRoman;
    case 2: return ListStyle::LowerRoman;
    case 3: return ListStyle::UpperLetter;
    case 4: return ListStyle::LowerLetter;
    case 23: return ListStyle::Bullet;
    case 255: return std::nullopt;
    default: return ListStyle::Decimal;
    }
}

} // namespace

// Bullets of the symbol fonts, as the characters they show.
QString bulletText(QString text)
{
    text = labelText(text).trimmed();
    if (text.isEmpty() || text == u"\u00B7" || text == u"\uF0B7" || text == u"\uF0A7" || text == u"\u00A7")
        return QStringLiteral("\u2022");
    return text;
}

void canonicalLevel(model::ListLevel &level)
{
    if (level.style == ListStyle::Bullet) {
        level.bullet = bulletText(level.bullet);
        level.prefix.clear();
        level.suffix.clear();
        level.above.clear();
        level.legal = false;
    } else {
        level.bullet = QStringLiteral("\u2022");
        level.prefix = labelText(level.prefix);
        level.suffix = labelText(level.suffix);
        for (model::LevelNumber &n : level.above)
            n.after = labelText(n.after);
    }
}

QString labelText(QString text)
{
    text.removeIf([](QChar c) { return c.unicode() < 0x20; });
    text.truncate(model::kMaxLabelText);
    model::replaceLoneSurrogates(text);
    return text;
}

void Reader::listDestination(Destination d)
{
    State &s = m_b.st();
    switch (d) {
    case Destination::ListTable:
        if (s.dest == Dest::Body)
            s.dest = Dest::ListTable;
        break;
    case Destination::List:
        if (s.dest == Dest::ListTable) {
            finishListEntry();
            m_inList = true;
        }
        break;
    case Destination::ListLevel:
        if (s.dest == Dest::ListTable && m_inList) {
            finishLevel();
            if (m_list.levels.size() < model::kListLevels)
                m_list.levels.append(model::ListLevel());
        }
        break;
    case Destination::LevelText:
    case Destination::LevelNumbers:
        if (s.dest == Dest::ListTable) {
            s.dest = Dest::LevelText;
            m_inLevelNumbers = d == Destination::LevelNumbers;
            (m_inLevelNumbers ? m_levelNumbers : m_levelText).clear();
        }
        break;
    case Destination::ListOverrideTable:
        if (s.dest == Dest::Body)
            s.dest = Dest::ListOverrideTable;
        break;
    case Destination::ListOverride:
        if (s.dest == Dest::ListOverrideTable) {
            finishOverride();
            m_inOverride = true;
        }
        break;
    case Destination::Pn:
        if (s.dest == Dest::Body) {
            s.dest = Dest::Pn;
            m_pn = PnDef();
            m_pn.level.style = ListStyle::Decimal;
            m_pn.level.suffix.clear();
        }
        break;
    case Destination::PnTextBefore:
    case Destination::PnTextAfter:
        if (s.dest == Dest::Pn) {
            s.dest = Dest::PnText;
            m_pnAfter = d == Destination::PnTextAfter;
        } else {
            s.dest = Dest::Skip; // a \pn's part outside one
        }
        break;
    default:
        break;
    }
}

void Reader::listWord(const ControlWord &w, const Token &t)
{
    const Dest dest = m_b.st().dest;
    const int param = t.hasParam ? t.param : 0;
    if (w.kind == Kind::Value && w.as<Value>() == Value::Unicode && (dest == Dest::LevelText || dest == Dest::PnText)) {
        const int u = param < 0 ? param + 65536 : param;
        const char16_t unit = u < 0 || u > 0xFFFF ? u'\uFFFD' : char16_t(u);
        listText(&unit, 1);
        m_skip = m_b.st().uc;
        return;
    }
    if (w.kind == Kind::Value) {
        model::ListLevel *level = m_inList && !m_list.levels.isEmpty() ? &m_list.levels.last() : nullptr;
        switch (w.as<Value>()) {
        case Value::LevelStyle:
            if (level && dest == Dest::ListTable) {
                const std::optional<ListStyle> style = levelStyle(param);
                const quint16 bit = quint16(1u << (m_list.levels.size() - 1));
                m_list.none = style ? quint16(m_list.none & ~bit) : quint16(m_list.none | bit);
                level->style = style.value_or(ListStyle::Decimal);
            }
            return;
        case Value::LevelLegal:
            if (level && dest == Dest::ListTable)
                level->legal = !t.hasParam || param != 0;
            return;
        case Value::LevelNoRestart:
            if (level && dest == Dest::ListTable)
                level->continues = !t.hasParam || param != 0;
            return;
        case Value::LevelStart:
        case Value::PnStart:
            if (param < 0 || param > model::kMaxListStart)
                m_b.problem(t.position, QStringLiteral("list start out of range: %1").arg(param));
            if (level && dest == Dest::ListTable)
                level->start = qBound(0, param, model::kMaxListStart);
            else if (dest == Dest::Pn)
                m_pn.level.start = qBound(0, param, model::kMaxListStart);
            return;
        case Value::ListId:
            if (dest == Dest::ListTable && m_inList)
                m_listId = param;
            else if (dest == Dest::ListOverrideTable && m_inOverride)
                m_overrideId = param;
            return;
        case Value::ListOverride:
            if (dest == Dest::ListOverrideTable && m_inOverride)
                m_overrideLs = param;
            return;
        case Value::PnLevel:
            if (dest == Dest::Pn) {
                if (param < 1 || param > model::kListLevels)
                    m_b.problem(t.position, QStringLiteral("bad \\pnlvl value"));
                m_pn.depth = qBound(1, param, model::kListLevels) - 1;
                m_pn.level.style = ListStyle::Decimal;
            }
            return;
        default:
            return;
        }
    }
    if (w.kind == Kind::Flag && dest == Dest::Pn) {
        switch (w.as<Flag>()) {
        case Flag::PnStyle: m_pn.level.style = ListStyle(w.arg); break;
        case Flag::PnBullet: m_pn.level.style = ListStyle::Bullet; break;
        case Flag::PnBody: m_pn.depth = 0; break;
        case Flag::PnContinue: m_pn.none = true; break;
        default: break;
        }
    }
}

void Reader::listTextBytes(const char *p, qsizetype n, bool escaped)
{
    CodepageDecoder &dec = m_b.decoder(m_b.ansiCodepage(), m_tok.position());
    for (qsizetype i = 0; i < n; ++i) {
        // Line ends in the file are no text; a \'0a (a length of 10) is.
        if (!escaped && (p[i] == '\r' || p[i] == '\n'))
            continue;
        if (m_skip > 0) {
            --m_skip;
            continue;
        }
        // \leveltext's length and placeholders are bytes below a space.
        const uchar b = uchar(p[i]);
        const char16_t unit = b < 0x20 ? char16_t(b) : dec.decodeByte(b);
        listText(&unit, 1);
    }
}

void Reader::listText(const char16_t *units, qsizetype n)
{
    if (m_b.st().dest == Dest::LevelText) {
        QString &to = m_inLevelNumbers ? m_levelNumbers : m_levelText;
        if (to.size() < 256)
            to.append(QStringView(units, n));
        return;
    }
    QString &to = m_pn.level.style == ListStyle::Bullet ? m_pn.level.bullet : m_pnAfter ? m_pn.level.suffix : m_pn.level.prefix;
    if (!m_pnAfter && m_pn.level.style == ListStyle::Bullet && to == u"\u2022")
        to.clear();
    to = labelText(to + QString(reinterpret_cast<const QChar *>(units), n));
}

// The level's \leveltext: its length, then text in which the numbers of
// levels stand as bytes 0 to 8, at the places \levelnumbers gives (without
// one, every byte below 9 is a number): the text before the first number is
// the prefix, after the last the suffix, the numbers before the level's own
// those of the levels above that its label shows. A bullet level's text is
// its bullet.
void Reader::finishLevel()
{
    const QString places = std::exchange(m_levelNumbers, QString());
    if (!m_inList || m_list.levels.isEmpty() || m_levelText.isEmpty())
        return;
    model::ListLevel &level = m_list.levels.last();
    const qsizetype length = qMin<qsizetype>(m_levelText.at(0).unicode(), m_levelText.size() - 1);
    QString text = m_levelText.mid(1, length);
    m_levelText.clear();
    if (level.style == ListStyle::Bullet) {
        level.bullet = text;
        canonicalLevel(level);
        return;
    }
    QList<qsizetype> numbers;
    for (const QChar c : places) {
        const qsizetype at = qsizetype(c.unicode()) - 1;
        if (at >= 0 && at < text.size() && text.at(at).unicode() < 9 && (numbers.isEmpty() || at > numbers.last()))
            numbers.append(at);
    }
    if (numbers.isEmpty())
        for (qsizetype k = 0; k < text.size(); ++k)
            if (text.at(k).unicode() < 9)
                numbers.append(k);
    if (numbers.isEmpty()) {
        level.prefix = text;
        level.suffix.clear();
        canonicalLevel(level);
        return;
    }
    QList<model::LevelNumber> parts;
    for (qsizetype k = 0; k < numbers.size(); ++k) {
        const qsizetype from = numbers.at(k) + 1;
        const qsizetype to = k + 1 < numbers.size() ? numbers.at(k + 1) : text.size();
        parts.append(model::LevelNumber{text.at(numbers.at(k)).unicode(), text.mid(from, to - from)});
    }
    if (!model::setLabelTemplate(level, int(m_list.levels.size() - 1), text.left(numbers.first()), parts))
        m_b.problem(m_tok.position(), QStringLiteral("a list label shows numbers of levels it cannot keep"));
    canonicalLevel(level);
}

void Reader::finishListEntry()
{
    if (!m_inList)
        return;
    finishLevel();
    for (model::ListLevel &level : m_list.levels)
        canonicalLevel(level); // also those without a \leveltext
    m_list.levels.resize(model::kListLevels);
    m_b.defineList(m_listId, std::move(m_list));
    m_list = ListDef();
    m_listId = 0;
    m_inList = false;
}

void Reader::finishOverride()
{
    if (!m_inOverride)
        return;
    if (m_overrideLs >= 0)
        m_b.defineOverride(m_overrideLs, m_overrideId);
    m_inOverride = false;
    m_overrideId = 0;
    m_overrideLs = -1;
}

// A list group closes: tables end, a \pn gives its paragraph its list, a
// label ends.
void Reader::listGroupClosing()
{
    State &s = m_b.st();
    State &outer = m_b.outer();
    if (s.label && !outer.label)
        m_b.endLabel();
    if (s.dest == outer.dest)
        return;
    switch (s.dest) {
    case Dest::ListTable: finishListEntry(); break;
    case Dest::LevelText: m_inLevelNumbers = false; break;
    case Dest::ListOverrideTable: finishOverride(); break;
    case Dest::Pn:
        if (outer.dest == Dest::Body) {
            canonicalLevel(m_pn.level);
            outer.para.pn = m_b.addPn(m_pn);
        }
        break;
    default: break;
    }
}

} // namespace rtf
