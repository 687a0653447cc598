#include "rtf/RtfBuilder.h"

#include <algorithm>
#include <cstring>

namespace rtf {

namespace {

int cacheSlot(const CharState &c, int bits)
{
    const quint64 flags = quint64(c.bold) | quint64(c.italic) << 1 | quint64(c.strike) << 2 | quint64(c.smallCaps) << 3
        | quint64(c.allCaps) << 4 | quint64(c.hidden) << 5 | quint64(c.underline) << 6 | quint64(c.vertical) << 10;
    const quint64 k = (quint64(quint32(c.font)) << 32 | quint64(quint32(c.halfPoints)) << 12 | flags)
        ^ (quint64(quint32(c.color)) | quint64(quint32(c.highlight)) << 20 | quint64(quint32(c.shading)) << 40)
            * 0x2545F4914F6CDD1Dull;
    return int((k * 0x9E3779B97F4A7C15ull) >> (64 - bits));
}

} // namespace

Builder::Builder(qsizetype inputSize)
{
    m_stack.reserve(64);
    m_stack.push_back(State());
    m_top = &m_stack.back();
    m_bytes.reserve(4096);
    // Every character of text comes from at least one byte of RTF: room for
    // the input's size is room for all of it (the buffer still grows if it
    // must). Pages never written are never touched.
    m_result.document.text = QString(inputSize + 32, Qt::Uninitialized);
    m_text = reinterpret_cast<char16_t *>(m_result.document.text.data());
    m_textCap = m_result.document.text.size();
    m_bytesDecoder = &decoder(m_bytesCodepage, 0); // so that the first text takes the one pass too
}

ReadResult Builder::finish()
{
    if (std::optional<model::Page> &page = m_result.document.page) {
        const model::Page read = *page;
        *page = model::boundedPage(read);
        if (!(*page == read))
            problem(m_pageAt, QStringLiteral("page margins wider than the paper, made narrower"));
    }
    QString &text = m_result.document.text;
    text.resize(m_textLen);
    text.squeeze();
    // Not squeezed: QList::squeeze copies the whole list.
    m_result.document.runs.resize(m_runCount);
    return std::move(m_result);
}

void Builder::problem(qint64 pos, const QString &msg, bool textLost)
{
    if (m_result.problems.size() < kMaxProblems) {
        m_result.problems.append({pos, msg, textLost});
    } else if (!m_capped) {
        m_capped = true;
        m_result.problems.append({pos, QStringLiteral("further problems not listed"), textLost});
    } else if (textLost) {
        // Beyond the cap a loss of text is still told.
        m_result.problems.last().textLost = true;
    }
}

CodepageDecoder &Builder::decoder(int codepage, qint64 pos)
{
    auto it = m_decoders.find(codepage);
    if (it == m_decoders.end()) {
        auto dec = std::make_unique<CodepageDecoder>(codepage);
        if (!dec->isValid()) {
            if (!m_badCodepages.contains(codepage)) {
                m_badCodepages.append(codepage);
                problem(pos, QStringLiteral("unknown code page %1, read as 1252").arg(codepage));
            }
            dec = std::make_unique<CodepageDecoder>(1252);
        }
        it = m_decoders.emplace(codepage, std::move(dec)).first;
    }
    return *it->second;
}

void Builder::lookUpCodepage(int f)
{
    m_cpFont = f;
    const auto it = m_fonts.constFind(f);
    m_cpValue = it != m_fonts.constEnd() && it->codepage != 0 ? it->codepage : 0;
}

void Builder::setDefaultFont(int font)
{
    m_deff = font;
    m_cpFont = INT_MIN;
    clearFormatCache();
}

void Builder::addFont(int number, FontInfo info)
{
    if (!m_fonts.contains(number))
        m_fonts.insert(number, std::move(info));
    m_cpFont = INT_MIN;
    clearFormatCache();
}

void Builder::startColorTable()
{
    m_colors.clear();
    clearFormatCache();
}

void Builder::addColor(std::optional<quint32> color)
{
    m_colors.append(color);
    clearFormatCache();
}

void Builder::groupOverflow(qint64 pos)
{
    if (m_overflow == 0)
        problem(pos, QStringLiteral("groups nested too deeply"));
    ++m_overflow;
}

bool Builder::groupCloseSlow(qint64 pos)
{
    if (m_overflow > 0) {
        flush();
        --m_overflow;
        return false;
    }
    if (m_stack.size() <= 1) {
        problem(pos, QStringLiteral("unmatched '}'"));
        return false;
    }
    if (m_top->dest == Dest::Body) {
        dropHigh();
        flush();
    }
    if (m_stack.size() == 2) {
        // The document's own group ends: the last paragraph takes its alignment.
        endParagraphWithText();
        m_stack.pop_back();
        m_top = &m_stack.back();
        return true;
    }
    m_stack.pop_back();
    m_top = &m_stack.back();
    return false;
}

void Builder::openSkippedGroup()
{
    m_stack.push_back(m_stack.back());
    m_top = &m_stack.back();
    m_top->dest = Dest::Skip;
}

CharFormat Builder::formatOf(const CharState &c) const
{
    CharFormat f;
    f.bold = c.bold;
    f.italic = c.italic;
    f.underline = c.underline;
    f.strike = c.strike;
    f.vertical = c.vertical;
    f.caps = c.allCaps ? model::Caps::All : c.smallCaps ? model::Caps::Small : model::Caps::None;
    f.hidden = c.hidden;
    // Every run names its font: an \f the table lacks is the default font,
    // and a default font the table lacks, or one without a name, the
    // writer's default.
    auto it = m_fonts.constFind(c.font >= 0 ? c.font : m_deff);
    if (it == m_fonts.constEnd())
        it = m_fonts.constFind(m_deff);
    if (it != m_fonts.constEnd())
        f.font = it->name;
    if (f.font.isEmpty())
        f.font = QLatin1String(kDefaultFont);
    f.sizePt = (c.halfPoints > 0 ? c.halfPoints : kDefaultHalfPoints) / 2.0;
    f.color = colorAt(c.color);
    // A highlight hides the shading under it.
    f.background = c.highlight > 0 ? colorAt(c.highlight) : std::nullopt;
    if (!f.background && c.shading > 0)
        f.background = colorAt(c.shading);
    if (c.link >= 0 && c.link < m_links.size())
        f.link = m_links.at(c.link);
    f.field = c.field;
    return f;
}

qsizetype Builder::formatIndex(const CharState &c)
{
    CachedFormat &cached = m_formatCache[cacheSlot(c, kFormatCacheBits)];
    if (cached.index >= 0 && cached.key == c)
        return cached.index;
    // Different states can make equal formats (two font numbers of one
    // name): the formats are told apart by value.
    const qsizetype index = m_formats.indexOf(formatOf(c));
    cached = CachedFormat{c, index};
    return index;
}

void Builder::clearFormatCache()
{
    m_formatCache.fill(CachedFormat());
    for (State &s : m_stack)
        s.format = -1;
}

void Builder::switchFormat()
{
    State &s = *m_top;
    if (s.format < 0)
        s.format = formatIndex(s.chr);
    if (s.format != m_runFormat) {
        commitRun();
        m_runFormat = s.format;
    }
}

void Builder::growRuns()
{
    QList<Run> &runs = m_result.document.runs;
    runs.resize(runs.size() + qMax<qsizetype>(1024, runs.size() / 4));
    m_runData = runs.data();
}

void Builder::growText(qsizetype n)
{
    QString &text = m_result.document.text;
    text.resize(m_textLen);
    text.resize(qMax(m_textCap * 2, m_textLen + n) + 16);
    m_text = reinterpret_cast<char16_t *>(text.data());
    m_textCap = text.size();
}

Q_ALWAYS_INLINE void Builder::commitRun()
{
    const qsizetype length = m_textLen - m_runStart;
    if (length == 0)
        return;
    const qsizetype f = m_runFormat;
    if (m_runCount > m_paraFirstRun && m_runData[m_runCount - 1].format == f) {
        m_runData[m_runCount - 1].length += length;
    } else {
        if (m_runCount == m_result.document.runs.size())
            growRuns();
        m_runData[m_runCount++] = Run{m_runStart, length, f};
    }
    m_runStart = m_textLen;
}

// Decodes pending bytes into the run's text, without control characters.
void Builder::flushBytes()
{
    QString decoded;
    m_bytesDecoder->decode(m_bytes, decoded);
    m_bytes.resize(0);
    char16_t *d = room(decoded.size());
    qsizetype out = 0;
    for (QChar qc : std::as_const(decoded)) {
        const char16_t c = qc.unicode();
        if (c < 0x20 && c != u'\t')
            continue;
        d[out++] = model::inParagraph(c);
    }
    added(out);
}

void Builder::addBytes(const char *p, qsizetype n, const char *readEnd, qint64 pos)
{
    if (n <= 0)
        return;
    dropHigh();
    const int cp = currentCodepage();
    if (cp != m_bytesCodepage || !m_bytesDecoder) {
        flush();
        m_bytesCodepage = cp;
        m_bytesDecoder = &decoder(cp, pos);
    }
    if (m_bytesDecoder->isDoubleByte()) {
        // Kept until the next word: a character's two bytes may come apart.
        m_bytes.append(p, n);
        return;
    }
    added(m_bytesDecoder->decodeText(QByteArrayView(p, n), readEnd, room(n)));
}

void Builder::appendUnit(char16_t u, qint64 pos)
{
    flush();
    if (m_high) {
        if (QChar::isLowSurrogate(u)) {
            useCurrentFormat();
            runAppend(m_high);
            runAppend(u);
            m_high = 0;
            return;
        }
        dropHigh();
    }
    if (QChar::isHighSurrogate(u)) {
        m_high = u;
        m_highPos = pos;
        return;
    }
    if (QChar::isLowSurrogate(u)) {
        problem(pos, QStringLiteral("unpaired surrogate in \\u"));
        u = 0xFFFD;
    }
    if (u < 0x20 && u != u'\t')
        return;
    useCurrentFormat();
    runAppend(model::inParagraph(u));
}

// A high surrogate from \u that no low half followed.
void Builder::dropHigh()
{
    if (!m_high)
        return;
    problem(m_highPos, QStringLiteral("unpaired surrogate in \\u"));
    m_high = 0;
    flush();
    useCurrentFormat();
    runAppend(u'\uFFFD');
}

bool Builder::paragraphHasText()
{
    dropHigh();
    flush();
    commitRun();
    return m_runCount > m_paraFirstRun;
}

void Builder::addTableRow(model::TableRow row)
{
    QList<model::Table> &tables = m_result.document.tables;
    const qsizetype first = row.cells.first().firstParagraph;
    if (!tables.isEmpty() && first < tables.last().endParagraph())
        return; // overlaps the table before: junk, and its text is kept as paragraphs
    if (tables.isEmpty() || tables.last().endParagraph() != first)
        tables.append(model::Table());
    tables.last().rows.append(std::move(row));
}

bool Builder::removeEmptyParagraphs(qsizetype first, qsizetype count)
{
    QList<Paragraph> &paragraphs = m_result.document.paragraphs;
    const QList<model::Table> &tables = m_result.document.tables;
    if (first < 0 || count < 1 || first + count > paragraphs.size() || (!tables.isEmpty() && first < tables.last().endParagraph()))
        return false;
    for (qsizetype i = first; i < first + count; ++i)
        if (paragraphs.at(i).runCount > 0)
            return false;
    paragraphs.remove(first, count);
    return true;
}

void Builder::addPicture(model::Picture picture)
{
    dropHigh();
    flush();
    commitRun();
    CharFormat f = formatOf(m_top->chr);
    f.picture = m_result.document.pictures.size();
    m_result.document.pictures.append(std::move(picture));
    // The next text goes back to its state's format: this one is the picture's alone.
    m_runFormat = m_formats.indexOf(std::move(f));
    runAppend(u'\uFFFC');
    commitRun();
}

void Builder::addFieldRun(model::Field field, char16_t shown)
{
    dropHigh();
    flush();
    commitRun();
    CharFormat f = formatOf(m_top->chr);
    f.field = field;
    m_runFormat = m_formats.indexOf(std::move(f));
    runAppend(shown);
    commitRun();
}

void Builder::addNote(model::Note note)
{
    dropHigh();
    flush();
    commitRun();
    CharFormat f = formatOf(m_top->chr);
    note.numbered = false;
    // The number just before the note, or before a list item's label
    // (\pntext) that precedes the note: the label goes with the
    // paragraph's, the number still belongs to the note.
    const auto isMark = [this](qsizetype run, qsizetype end) {
        return run >= m_paraFirstRun && m_result.document.formats.at(m_runData[run].format).field == model::Field::NoteNumber
            && m_runData[run].start + m_runData[run].length == end;
    };
    qsizetype before = m_runCount - 1, end = m_textLen;
    if (!isMark(before, end) && m_labelFrom >= 0 && m_labelTo == m_textLen) {
        while (before >= m_paraFirstRun && m_runData[before].start >= m_labelFrom)
            --before;
        end = m_labelFrom;
    }
    if (isMark(before, end)) {
        Run &last = m_runData[before];
        f = m_result.document.formats.at(last.format);
        note.numbered = true;
        if (end < m_textLen) {
            cutParagraphText(end - 1, end);
            --m_labelFrom;
            --m_labelTo;
        } else {
            --m_textLen;
            if (--last.length == 0)
                --m_runCount;
            m_runStart = m_textLen;
        }
    }
    f.field = model::Field::None; // a reference is no field's result, even inside one
    f.note = qsizetype(m_result.document.notes.size());
    m_result.document.notes.push_back(std::move(note));
    m_runFormat = m_formats.indexOf(std::move(f));
    runAppend(u'\uFFFC');
    commitRun();
}

void Builder::addFurniture(model::Furniture furniture)
{
    std::vector<model::Furniture> &all = m_result.document.furniture;
    for (const model::Furniture &f : all) {
        if (f.kind == furniture.kind && f.pages == furniture.pages) {
            if (!(f.story == furniture.story))
                ++dropped()[Dropped::HeadersFooters];
            return;
        }
    }
    all.push_back(std::move(furniture));
}

void Builder::inherit(const Builder &outer, qint64 pos)
{
    m_ansiCodepage = outer.m_ansiCodepage;
    m_deff = outer.m_deff;
    m_fonts = outer.m_fonts;
    m_colors = outer.m_colors;
    m_listDefs = outer.m_listDefs;
    m_overrides = outer.m_overrides;
    m_pns = outer.m_pns;
    m_links = outer.m_links;
    m_tabLists = outer.m_tabLists;
    m_cpFont = INT_MIN;
    clearFormatCache();
    groupOpen(pos);
    State s = *outer.m_top;
    s.dest = Dest::Body;
    s.inUpr = false;
    s.label = false;
    s.format = -1;
    *m_top = s;
}

void Builder::takeProblems(const ReadResult &story)
{
    for (const Problem &p : story.problems)
        problem(p.position, p.message, p.textLost);
    for (size_t i = 0; i < story.dropped.counts.size(); ++i)
        m_result.dropped.counts[i] += story.dropped.counts[i];
}

void Builder::endParagraph()
{
    paragraphHasText();
    ParaState p = m_top->para;
    p.align = Alignment::Left; // kept in the paragraph itself
    p.pageBreakBefore |= m_pageBreak;
    m_pageBreak = false;
    m_breakParagraph = false;
    int level = 0;
    bool understood = false;
    const int list = listOf(p, &level, &understood);
    if (m_labelFrom >= 0) {
        if (understood)
            cutParagraphText(m_labelFrom, m_labelTo < m_labelFrom ? m_textLen : m_labelTo);
        m_labelFrom = m_labelTo = -1;
    }
    const qsizetype format = p == ParaState() ? -1 : paragraphFormatIndex(p, list, level);
    m_result.document.paragraphs.append(
        Paragraph{m_top->para.align, m_paraFirstRun, m_runCount - m_paraFirstRun, format});
    m_paraFirstRun = m_runCount;
}

int Builder::addLink(const QString &target)
{
    const qsizetype known = m_links.indexOf(target);
    if (known >= 0)
        return int(known);
    m_links.append(target);
    return int(m_links.size() - 1);
}

int Builder::addPn(const PnDef &def)
{
    const auto known = std::find(m_pns.begin(), m_pns.end(), def);
    if (known != m_pns.end())
        return int(known - m_pns.begin());
    m_pns.push_back(def);
    return int(m_pns.size() - 1);
}

int Builder::listOf(const ParaState &p, int *level, bool *understood)
{
    QList<model::List> &lists = m_result.document.lists;
    const auto newList = [&lists] {
        lists.append(model::List{QList<model::ListLevel>(model::kListLevels)});
        return int(lists.size() - 1);
    };
    const auto def = p.ls >= 0 ? m_listDefs.constFind(m_overrides.value(p.ls, -1)) : m_listDefs.constEnd();
    if (def != m_listDefs.constEnd()) {
        m_pnList = -1;
        *understood = true;
        *level = p.listLevel;
        if (def->none & (1u << p.listLevel))
            return -1;
        auto it = m_overrideLists.constFind(p.ls);
        if (it == m_overrideLists.constEnd()) {
            const int index = newList();
            lists[index].levels = def->levels;
            it = m_overrideLists.insert(p.ls, index);
        }
        return *it;
    }
    if (p.pn < 0) {
        m_pnList = -1;
        return -1; // no list, or one we cannot tell: its label stays text
    }
    // Consecutive \pn paragraphs make one list.
    const PnDef &pn = m_pns[size_t(p.pn)];
    *understood = true;
    if (pn.none)
        return -1; // a paragraph within an item: no label of its own
    *level = pn.depth;
    const bool differs = m_pnList >= 0 && (m_pnSeen & (1u << pn.depth)) && !(lists[m_pnList].levels[pn.depth] == pn.level);
    if (m_pnList < 0 || differs) {
        m_pnList = newList();
        m_pnSeen = 0;
    }
    lists[m_pnList].levels[pn.depth] = pn.level;
    m_pnSeen |= 1u << pn.depth;
    return m_pnList;
}

void Builder::cutParagraphText(qsizetype from, qsizetype to)
{
    commitRun();
    const qsizetype n = to - from;
    if (n <= 0 || from < (m_runCount > m_paraFirstRun ? m_runData[m_paraFirstRun].start : m_textLen))
        return;
    // A note's reference in the range (a label that never ended) keeps the
    // text: cut, the note would lose its place.
    for (qsizetype r = m_paraFirstRun; r < m_runCount; ++r) {
        const Run &run = m_runData[r];
        if (run.start < to && run.start + run.length > from && m_result.document.formats.at(run.format).note >= 0)
            return;
    }
    std::memmove(m_text + from, m_text + to, size_t(m_textLen - to) * sizeof(char16_t));
    m_textLen -= n;
    qsizetype w = m_paraFirstRun;
    for (qsizetype r = m_paraFirstRun; r < m_runCount; ++r) {
        const Run run = m_runData[r];
        const qsizetype s = run.start, e = run.start + run.length;
        const qsizetype ns = s < from ? s : s < to ? from : s - n;
        const qsizetype ne = e <= from ? e : e <= to ? from : e - n;
        if (ne <= ns)
            continue;
        if (w > m_paraFirstRun && m_runData[w - 1].format == run.format)
            m_runData[w - 1].length += ne - ns;
        else
            m_runData[w++] = Run{ns, ne - ns, run.format};
    }
    m_runCount = w;
    m_runStart = m_textLen;
}

qsizetype Builder::paragraphFormatIndex(const ParaState &p, int list, int level)
{
    if (m_lastParaFormat >= 0 && p == m_lastPara && list == m_lastParaList)
        return m_lastParaFormat;
    model::ParagraphFormat f;
    f.leftIndent = p.leftIndent;
    f.rightIndent = p.rightIndent;
    f.firstLineIndent = p.firstLineIndent;
    f.spaceBefore = p.spaceBefore;
    f.spaceAfter = p.spaceAfter;
    // \sl: at least so many twips, exactly when negative, 240ths of a
    // line with \slmult1; 0, or one line, is single spacing.
    if (p.lineSpacing < 0) {
        f.lineRule = model::LineRule::Exactly;
        f.lineSpacing = -p.lineSpacing;
    } else if (p.lineSpacing > 0 && !(p.lineMultiple && p.lineSpacing == 240)) {
        f.lineRule = p.lineMultiple ? model::LineRule::Multiple : model::LineRule::AtLeast;
        f.lineSpacing = p.lineSpacing;
    }
    if (p.tabs >= 0)
        f.tabs = m_tabLists[size_t(p.tabs)];
    f.pageBreakBefore = p.pageBreakBefore;
    f.keepWithNext = p.keepWithNext;
    f.keepTogether = p.keepTogether;
    if (list >= 0) {
        f.list = list;
        f.listLevel = level;
    }
    qsizetype index = -1;
    if (!(f == model::ParagraphFormat())) {
        const auto it = m_paraFormats.constFind(f);
        if (it != m_paraFormats.constEnd()) {
            index = *it;
        } else {
            index = m_result.document.paragraphFormats.size();
            m_result.document.paragraphFormats.append(f);
            m_paraFormats.insert(f, index);
        }
    }
    m_lastPara = p;
    m_lastParaList = list;
    m_lastParaFormat = index;
    return index;
}

void Builder::addTab(model::TabStop tab, qint64 pos)
{
    QList<model::TabStop> tabs = m_top->para.tabs >= 0 ? m_tabLists[size_t(m_top->para.tabs)] : QList<model::TabStop>();
    // One stop a position, in order of position.
    const auto at = std::lower_bound(tabs.begin(), tabs.end(), tab.position,
                                     [](const model::TabStop &t, int position) { return t.position < position; });
    if (at != tabs.end() && at->position == tab.position) {
        *at = tab;
    } else if (tabs.size() >= kMaxTabs) {
        problem(pos, QStringLiteral("more than %1 tab stops in a paragraph").arg(kMaxTabs));
        return;
    } else {
        tabs.insert(at, tab);
    }
    const auto known = std::find(m_tabLists.begin(), m_tabLists.end(), tabs);
    if (known != m_tabLists.end()) {
        m_top->para.tabs = int(known - m_tabLists.begin());
    } else {
        m_top->para.tabs = int(m_tabLists.size());
        m_tabLists.push_back(std::move(tabs));
    }
}

} // namespace rtf
