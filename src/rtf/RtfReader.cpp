// The reader's main loop: braces, body text and control words, the most
// frequent, read without a token; the rest through the tokenizer.
#include "rtf/RtfReader.h"

#include "rtf/RtfDropped.h"

#include <algorithm>
#include <cstring>

namespace rtf {

ReadResult Reader::run()
{
    if (!looksLikeRtf(m_data))
        m_b.problem(0, QStringLiteral("not an RTF document: no {\\rtf at the start"));
    loop();
    return finishRead();
}

ReadResult Reader::finishRead()
{
    if (!m_table.cellEnds.isEmpty())
        rowEnd(false, m_data.size()); // cells without their \row
    for (model::Table &t : m_b.tables())
        canonicalMerges(t, m_b.document());
    return m_b.finish();
}

void Reader::word(const Token &t)
{
    const ControlWord *w = lookUp(t);
    if (t.paramClamped)
        m_b.problem(t.position, QStringLiteral("number out of range"));
    if (w && w->kind == Kind::Value && w->as<Value>() == Value::Bin) {
        value(Value::Bin, t);
        return;
    }
    if (m_star) {
        m_star = false;
        m_b.flush();
        if (m_b.st().dest == Dest::StyleSheet && w && w->kind == Kind::Value
            && (w->as<Value>() == Value::CharStyle || w->as<Value>() == Value::OtherStyle)) {
            styleSheetWord(*w, t); // {\*\csN ...}: an entry that is no paragraph style
            return;
        }
        starredDestination(w);
        return;
    }
    if (m_skip > 0) {
        // A word that stands for one character can be a \u fallback; any other
        // word is content, and ends the fallback (writers put \tab right after \u).
        if (w && w->kind == Kind::Symbol && w->as<Symbol>() == Symbol::Char) {
            --m_skip;
            return;
        }
        m_skip = 0;
    }
    if (!w) {
        if (m_b.st().dest == Dest::Body)
            noteDroppedWord(t.name, m_b.dropped());
        return;
    }
    // Destinations and \uc matter wherever they are; they leave pending bytes
    // pending.
    if (w->kind == Kind::Destination) {
        if (w->as<Destination>() == Destination::Story)
            story(w->arg);
        else
            destination(w->as<Destination>());
        return;
    }
    if (w->kind == Kind::Value && w->as<Value>() == Value::Uc) {
        value(Value::Uc, t);
        return;
    }
    switch (m_b.st().dest) {
    case Dest::Body:
        break;
    case Dest::FontTable:
        if (w->kind == Kind::Value)
            fontTableValue(w->as<Value>(), t);
        return;
    case Dest::ColorTable:
        if (w->kind == Kind::Value)
            colorTableValue(w->as<Value>(), t.param);
        return;
    case Dest::Skip:
    case Dest::Story:
        return;
    case Dest::StyleSheet:
        styleSheetWord(*w, t);
        return;
    case Dest::FieldInstruction:
        if (w->kind == Kind::Value && w->as<Value>() == Value::Unicode)
            fieldUnit(t);
        return;
    case Dest::ListTable:
    case Dest::ListOverrideTable:
    case Dest::LevelText:
    case Dest::Pn:
    case Dest::PnText:
        listWord(*w, t);
        return;
    }
    // Body: pending bytes belong to the state before this word.
    m_b.flush();
    switch (w->kind) {
    case Kind::Flag: flag(*w, t); break;
    case Kind::Toggle: toggle(*w, !t.hasParam || t.param != 0); break;
    case Kind::Value: value(w->as<Value>(), t); break;
    case Kind::Symbol: symbol(*w, t); break;
    case Kind::Destination: break;
    }
}

void Reader::controlSymbol(const Token &t)
{
    if (t.symbol == '*') {
        m_star = true;
        return;
    }
    m_star = false;
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    const Dest dest = m_b.st().dest;
    const bool shown = dest == Dest::Body;
    switch (t.symbol) {
    case '\\':
    case '{':
    case '}':
        // Kept as bytes: in a double-byte page they can be a trail byte.
        if (shown)
            m_b.addBytes(&t.symbol, 1, &t.symbol + 1, t.position);
        else if (dest == Dest::FontTable && m_entryFont >= 0)
            m_entryBytes += t.symbol;
        else if (dest == Dest::FieldInstruction)
            fieldText(&t.symbol, 1);
        else if (dest == Dest::LevelText || dest == Dest::PnText)
            listTextBytes(&t.symbol, 1, true);
        return;
    case '\r':
    case '\n':
        if (dest == Dest::Body)
            m_b.endParagraph();
        return;
    case '~':
        if (shown)
            m_b.appendUnit(u'\u00A0', t.position);
        return;
    case '_':
        if (shown)
            m_b.appendUnit(u'\u2011', t.position);
        return;
    case '\t':
        if (shown)
            m_b.appendUnit(u'\t', t.position);
        return;
    default:
        return; // \- optional hyphen, \: and \| and the unknown ones
    }
}

void Reader::text(const Token &t)
{
    m_star = false;
    const char *p = t.name.data();
    const qsizetype n = t.name.size();
    switch (m_b.st().dest) {
    case Dest::Skip:
    case Dest::Story:
    case Dest::StyleSheet: // a style's name
    case Dest::ListTable:
    case Dest::ListOverrideTable:
    case Dest::Pn:
        return;
    case Dest::FontTable:
        fontTableText(p, n);
        return;
    case Dest::ColorTable:
        colorTableText(p, n);
        return;
    case Dest::LevelText:
    case Dest::PnText:
        listTextBytes(p, n);
        return;
    case Dest::FieldInstruction:
        fieldText(p, n);
        return;
    case Dest::Body:
        break;
    }
    // The fallback of a \u first, then whole stretches between line ends.
    qsizetype i = 0;
    while (m_skip > 0 && i < n) {
        if (p[i] != '\r' && p[i] != '\n')
            --m_skip;
        ++i;
    }
    if (i >= n)
        return;
    if (CodepageDecoder *dec = m_b.onePassDecoder()) {
        // The common case in one pass: line ends go with the control characters.
        m_b.added(dec->decodeText(QByteArrayView(p + i, n - i), m_data.end(), m_b.room(n - i)));
        return;
    }
    while (i < n) {
        qsizetype j = i;
        while (j < n && p[j] != '\r' && p[j] != '\n')
            ++j;
        m_b.addBytes(p + i, j - i, m_data.end(), t.position + i);
        i = j + 1;
    }
}

void Reader::hex(const Token &t)
{
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    const Dest dest = m_b.st().dest;
    if (dest == Dest::FontTable) {
        if (m_entryFont >= 0)
            m_entryBytes += char(t.hex);
        return;
    }
    if (dest == Dest::LevelText || dest == Dest::PnText) {
        const char b = char(t.hex);
        listTextBytes(&b, 1, true);
        return;
    }
    if (dest == Dest::FieldInstruction) {
        const char b = char(t.hex);
        fieldText(&b, 1);
        return;
    }
    if (dest != Dest::Body)
        return;
    const char b = char(t.hex);
    m_b.addBytes(&b, 1, &b + 1, t.position);
}

inline bool Reader::groupClose(qint64 pos)
{
    m_skip = 0;
    m_star = false;
    // A font table entry may lack its ';' before the group ends.
    if (m_b.st().dest == Dest::FontTable && !m_b.overflowing() && m_b.depth() > 1
        && (m_b.outerDest() != Dest::FontTable || !m_entryName.isEmpty() || !m_entryBytes.isEmpty()))
        finishFontEntry();
    if (m_b.st().dest == Dest::StyleSheet && !m_b.overflowing()) {
        if (m_b.depth() == m_styleSheetDepth + 1)
            finishStyleEntry();
        else if (m_b.depth() == m_styleSheetDepth)
            resolveStyles();
    }
    if (!m_b.overflowing() && m_b.depth() > 1 && (m_b.st().dest >= Dest::ListTable || m_b.st().label)) {
        if (m_b.st().dest == Dest::FieldInstruction && m_b.outerDest() != Dest::FieldInstruction)
            finishFieldInstruction();
        else
            listGroupClosing();
    }
    if (m_b.depth() == m_pageFieldDepth && !m_b.overflowing())
        finishPageField();
    return m_b.groupClose(pos);
}

bool Reader::documentClosed()
{
    // Anything after the document's closing brace is not read.
    const QByteArrayView rest = m_data.sliced(m_tok.position());
    for (char c : rest) {
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t' && c != '\0') {
            m_b.problem(m_tok.position(), QStringLiteral("data after the end of the document"));
            break;
        }
    }
    return true;
}

void Reader::skipRest(qint64 from)
{
    qint64 badBin = -1;
    m_tok.skipGroup(&badBin);
    noteDroppedInGroup(m_data.sliced(from, m_tok.position() - from), m_b.dropped());
    if (badBin >= 0)
        m_b.problem(badBin, QStringLiteral("\\bin longer than the input"), true);
}

// The usual fallback of one character after \u in the body, a \'hh or a
// plain character, passed over at once instead of as the next token.
void Reader::skipFallback()
{
    const char *d = m_data.data();
    const qint64 n = m_data.size();
    const qint64 pos = m_tok.position();
    if (m_tok.binaryPending() || pos >= n)
        return;
    const char c = d[pos];
    if (c == '\\') {
        if (pos + 3 < n && d[pos + 1] == '\'' && hexDigit(d[pos + 2]) >= 0 && hexDigit(d[pos + 3]) >= 0) {
            m_tok.moveTo(d + pos + 4);
            m_skip = 0;
        }
    } else if (c != '{' && c != '}' && c != '\r' && c != '\n') {
        m_tok.moveTo(d + pos + 1);
        m_skip = 0;
    }
}

// Plain body text in a single-byte code page, the bulk of most files, read
// and decoded in one pass, without a token.
inline void Reader::readBodyText(const char *p, CodepageDecoder &dec)
{
    m_star = false;
    const char *end = m_data.data() + m_data.size();
    // Many writers start each stretch of text on a new line.
    while (p < end && (*p == '\n' || *p == '\r'))
        ++p;
    char16_t *dst = m_b.room(end - p);
    char16_t *const begin = dst;
    for (;;) {
        p = dec.decodeTextUntilSpecial(p, end, dst);
        // Escapes that stand for one character (\'hh, \uN with its
        // fallback), the way writers put letters beyond ASCII, taken here
        // without leaving the text.
        const char *next = plainEscape(p, end, dst, dec);
        if (!next)
            break;
        p = next;
    }
    m_tok.moveTo(p);
    m_b.added(dst - begin);
}

// At p, a \'hh, or a \uN (N a character of the basic plane that is text, no
// half of a pair) followed by its fallback of one character (\'hh or a
// plain byte) while \uc is 1: writes the character and returns where the
// text goes on. A \uc1 (which some writers put before each \u) is taken
// too. Otherwise nullptr, and the tokenizer takes it.
inline const char *Reader::plainEscape(const char *p, const char *end, char16_t *&dst, CodepageDecoder &dec)
{
    if (end - p < 24 || p[0] != '\\')
        return nullptr;
    if (p[1] == '\'') {
        const int hi = hexDigit(p[2]), lo = hexDigit(p[3]);
        if (hi < 0 || lo < 0)
            return nullptr;
        const char16_t u = dec.decodeByte(uchar(hi * 16 + lo));
        *dst = u;
        dst += (u >= 0x20 || u == u'\t');
        return p + 4;
    }
    if (p[1] != 'u')
        return nullptr;
    if (p[2] == 'c' && p[3] == '1' && !(p[4] >= '0' && p[4] <= '9')) {
        m_b.st().uc = 1;
        return p + 4 + (p[4] == ' ');
    }
    if (m_b.st().uc != 1)
        return nullptr;
    const char *q = p + 2;
    const bool negative = *q == '-';
    q += negative;
    // At most 5 digits; 16 bytes can be read at q.
    const int k = countDigits16(q);
    if (k == 0 || k > 5)
        return nullptr;
    int v = int(parseDigits8(q, k));
    q += k;
    if (negative)
        v = 65536 - v;
    if (v < 0x20 || v > 0xFFFF || (v >= 0xD800 && v <= 0xDFFF))
        return nullptr;
    q += *q == ' '; // the delimiting space belongs to the control word
    if (q[0] == '\\') {
        if (q[1] != '\'' || hexDigit(q[2]) < 0 || hexDigit(q[3]) < 0)
            return nullptr;
        q += 4;
    } else if (q[0] == '{' || q[0] == '}' || q[0] == '\r' || q[0] == '\n') {
        return nullptr;
    } else {
        ++q;
    }
    *dst++ = model::inParagraph(char16_t(v));
    return q;
}

// At pos, a '{' that opens a \* destination that is skipped whole: the
// group passed over at once, with the effects that opening it, reading its
// first word, skipping it and closing it would have. False, with nothing
// done, for the few that are read (or where the group would not be skipped
// at once).
bool Reader::skipStarGroup(qint64 pos)
{
    const char *d = m_data.data();
    if (d[pos + 3] != '\\')
        return false;
    if (m_b.overflowing() || int(m_b.depth()) > kMaxDepth || m_b.depth() < 2 || m_b.st().inUpr
        || m_b.st().dest == Dest::StyleSheet)
        return false;
    // The destination's name, and a number after it that is surely in range.
    const qint64 n = m_data.size();
    qint64 q = pos + 4;
    if (n - q >= 16) {
        const int k = countLetters16(d + q);
        q += k;
        if (k < 16)
            goto nameDone;
    }
    while (q < n && uchar((d[q] | 0x20) - 'a') < 26)
        ++q;
nameDone:
    const QByteArrayView name(d + pos + 4, q - pos - 4);
    // The few destinations read even after \*, and \bin, found as words are.
    if (name.isEmpty())
        return false;
    Token word;
    word.name = name;
    word.key = packedName(name.data(), name.size());
    if (const ControlWord *w = lookUp(word)) {
        if (w->kind == Kind::Value && w->as<Value>() == Value::Bin)
            return false;
        if (w->kind == Kind::Destination) {
            switch (w->as<Destination>()) {
            case Destination::Ud:
            case Destination::Nested:
            case Destination::PictureHolder:
            case Destination::ListTable:
            case Destination::ListOverrideTable:
            case Destination::Pn:
            case Destination::FieldInstruction:
            case Destination::BodyText:
            case Destination::Story:
                return false;
            default:
                break;
            }
        }
    }
    const qint64 digits = q + (q < n && d[q] == '-');
    qint64 r = digits;
    if (n - digits >= 16)
        r += qMin(countDigits16(d + digits), 10);
    else
        while (r < n && r - digits < 10 && d[r] >= '0' && d[r] <= '9')
            ++r;
    if (r - digits >= 10)
        return false;
    m_b.flush();
    m_skip = 0;
    m_star = false;
    m_tok.moveTo(d + q);
    qint64 badBin = -1;
    const bool closed = m_tok.skipGroup(&badBin);
    noteDroppedInGroup(m_data.sliced(pos, m_tok.position() - pos), m_b.dropped());
    if (badBin >= 0)
        m_b.problem(badBin, QStringLiteral("\\bin longer than the input"), true);
    if (closed)
        m_tok.moveTo(d + m_tok.position() + 1);
    else
        m_b.openSkippedGroup(); // the input ends inside the group: it counts as not closed
    return true;
}

bool Reader::loop()
{
    const char *const data = m_data.data();
    const qint64 size = m_data.size();
    for (;;) {
        // Braces, body text and control words, the most frequent, without a token.
        const qint64 pos = m_tok.position();
        if (!m_tok.binaryPending() && pos < size) {
            const char c = data[pos];
            if (c == '{') {
                if (!skipIgnorableGroup(pos)) {
                    m_tok.moveTo(data + pos + 1);
                    groupOpen(pos);
                }
                continue;
            }
            if (c == '}') {
                m_tok.moveTo(data + pos + 1);
                if (groupClose(pos) && documentClosed())
                    return true;
                // "}{" between runs is the most frequent pair of all.
                if (pos + 1 < size && data[pos + 1] == '{' && !skipIgnorableGroup(pos + 1)) {
                    m_tok.moveTo(data + pos + 2);
                    groupOpen(pos + 1);
                }
                continue;
            }
            if (c != '\\') {
                if (m_skip == 0) {
                    if (CodepageDecoder *dec = m_b.onePassDecoder()) {
                        readBodyText(data + pos, *dec);
                        continue;
                    }
                }
            } else if (pos + 1 < size && uchar((data[pos + 1] | 0x20) - 'a') < 26) {
                Token t;
                t.position = pos;
                m_tok.moveTo(data + pos + 1);
                m_tok.readWord(t);
                word(t);
                afterWord(t.position);
                continue;
            }
        }
        const Token t = m_tok.next();
        switch (t.type) {
        case Token::End: {
            const int open = int(m_b.depth()) - 1 + m_b.overflowCount();
            if (open > 0)
                m_b.problem(t.position, QStringLiteral("unexpected end of input: %1 groups not closed").arg(open), true);
            m_b.endParagraphWithText();
            return true;
        }
        case Token::GroupOpen:
            groupOpen(t.position);
            break;
        case Token::GroupClose:
            if (groupClose(t.position) && documentClosed())
                return true;
            break;
        case Token::Word:
            word(t);
            afterWord(t.position);
            break;
        case Token::Symbol:
            controlSymbol(t);
            break;
        case Token::Hex:
            hex(t);
            break;
        case Token::Text:
            text(t);
            break;
        case Token::Binary:
            break;
        case Token::Error:
            m_b.problem(t.position, QString::fromLatin1(t.error));
            break;
        }
    }
}

QByteArrayView withoutLeadingWhiteSpace(QByteArrayView data)
{
    qsizetype i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.sliced(i);
}

bool looksLikeRtf(QByteArrayView data)
{
    return withoutLeadingWhiteSpace(data).startsWith("{\\rtf");
}

ReadResult read(QByteArrayView data)
{
    return Reader(data).run();
}

} // namespace rtf
