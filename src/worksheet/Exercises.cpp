#include "worksheet/Exercises.h"

#include "worksheet/Random.h"
#include "worksheet/TextControl.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

using exercise::ActiveControl;
using exercise::BuildGapFill;
using exercise::EngineTables;
using exercise::ExerciseControl;
using exercise::ExerciseError;
using exercise::MarkGap;
using exercise::RandomSource;
using exercise::ShredSentences;
using exercise::SplitWordItems;
using exercise::TableSize;

namespace worksheet {

namespace {

constexpr char16_t Marker = u'\u00A7';

QString tr(const char *text)
{
    return QCoreApplication::translate("Worksheet", text);
}

// The opening words of the sentence that follows the given number of full
// stops, for a message that says which sentence is meant.
QString openingWords(const QString &text, int fullStopsBefore)
{
    qsizetype start = 0;
    for (int i = 0; i < fullStopsBefore; ++i)
        start = text.indexOf(u'.', start) + 1;
    qsizetype end = text.indexOf(u'.', start);
    if (end < 0)
        end = text.size();
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words = text.mid(start, end - start).split(space, Qt::SkipEmptyParts);
    constexpr int Shown = 6;
    QString opening = words.mid(0, Shown).join(u' ');
    if (words.size() > Shown)
        opening += QStringLiteral("…");
    return opening;
}

char32_t codePointBefore(QStringView s, qsizetype pos)
{
    if (pos <= 0)
        return 0;
    const QChar c = s[pos - 1];
    if (c.isLowSurrogate() && pos >= 2 && s[pos - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(s[pos - 2], c);
    return c.unicode();
}

char32_t codePointAt(QStringView s, qsizetype pos)
{
    if (pos >= s.size())
        return 0;
    const QChar c = s[pos];
    if (c.isHighSurrogate() && pos + 1 < s.size() && s[pos + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, s[pos + 1]);
    return c.unicode();
}

// The text of one pass of markWords: the source text, of which the part
// before m_copied has gone into m_out with the gap marker's replacements. It
// is the marker's control for each occurrence, so that every one is wrapped
// as the button wraps it, and each replacement costs its own length only.
class SplicingControl : public ExerciseControl {
public:
    explicit SplicingControl(QString text) : m_source(std::move(text)) {}

    QString Text() const override
    {
        QString text = m_out;
        text += QStringView(m_source).sliced(m_copied);
        return text;
    }
    void setText(const QString &text) override
    {
        m_source = text;
        m_out.clear();
        m_copied = m_selStart = m_selLength = 0;
    }
    QString SelText() const override { return m_source.mid(m_selStart, m_selLength); }
    void setSelRTF(const QString &rtf) override
    {
        m_out += QStringView(m_source).sliced(m_copied, m_selStart - m_copied);
        m_out += rtf;
        m_copied = m_selStart + m_selLength;
        m_selLength = 0;
    }

    const QString &source() const { return m_source; }
    // Selects source characters at or after the last replacement.
    void select(qsizetype start, qsizetype length)
    {
        m_selStart = start;
        m_selLength = length;
    }
    // Makes the text with every replacement the new source.
    void finish()
    {
        m_out += QStringView(m_source).sliced(m_copied);
        m_source = std::move(m_out);
        m_out = QString();
        m_copied = 0;
    }

private:
    QString m_source;
    QString m_out;
    qsizetype m_copied = 0;
    qsizetype m_selStart = 0;
    qsizetype m_selLength = 0;
};

// The occurrences of one word in a text, in order, and what the text around
// each looks like once the earlier ones have been marked. Every marked
// occurrence ends with the marker's space, and the search goes on after it,
// so the marked text differs from the source only before the last marked
// end; the spaces before and after the current occurrence are tracked as it
// moves on, so that one pass reads the text a bounded number of times.
class Occurrences {
public:
    Occurrences(QStringView text, QStringView word) : m_text(text), m_word(word) {}

    // The next occurrence at or after from, or -1.
    qsizetype next(qsizetype from) const { return m_text.indexOf(m_word, from); }

    void markedUpTo(qsizetype end) { m_markedEnd = end; }

    bool isWholeWord(qsizetype pos) const
    {
        // Right after a marked occurrence stands the marker's space; what
        // lies before that occurrence is not looked at.
        const qsizetype from = std::max<qsizetype>(m_markedEnd, 0);
        const char32_t before = pos == m_markedEnd ? U' ' : codePointBefore(m_text.sliced(from), pos - from);
        const char32_t after = codePointAt(m_text, pos + m_word.size());
        return !(before && isWordCharacter(before)) && !(after && isWordCharacter(after));
    }

    // Whether the space-delimited item around the occurrence at pos begins
    // and ends with a gap marker, i.e. has been marked already.
    bool insideMarkedItem(qsizetype pos)
    {
        for (; m_scanned < pos; ++m_scanned)
            if (m_text[m_scanned] == u' ')
                m_lastSpace = m_scanned;
        // The item begins after the last space before it, or after the
        // marker's space that ends the last marked occurrence.
        qsizetype start = m_lastSpace + 1;
        if (m_markedEnd >= 0 && m_lastSpace < m_markedEnd)
            start = m_markedEnd;
        const qsizetype end = pos + m_word.size();
        if (m_nextSpace < end) {
            m_nextSpace = m_text.indexOf(u' ', end);
            if (m_nextSpace < 0)
                m_nextSpace = m_text.size();
        }
        const QStringView item = m_text.sliced(start, m_nextSpace - start);
        return item.size() >= 2 && item.front() == QChar(Marker) && item.back() == QChar(Marker);
    }

private:
    QStringView m_text;
    QStringView m_word;
    qsizetype m_markedEnd = -1; // source index after the last marked occurrence
    qsizetype m_scanned = 0;    // spaces before this index have been seen
    qsizetype m_lastSpace = -1;
    qsizetype m_nextSpace = -1; // first space at or after the last item's end
};

} // namespace

QString makeGapFill(const QString &text, EngineTables &tables, RandomSource &rnd)
{
    TextControl control(text);
    try {
        BuildGapFill(control.active(), tables, rnd);
    } catch (const ExerciseError &) {
        throw Refusal{tr("il testo ha più di %1 parole segnate: il gap-fill ne accetta al massimo %1")
                          .arg(TableSize)};
    }
    return control.content();
}

AnswerKey gapFillKey(const QString &text, const EngineTables &tables)
{
    // The engine cut the marked items in text order into GapWords, so the
    // k-th gap is the first item after the (k-1)-th that reads §word§.
    AnswerKey key;
    key.text.reserve(text.size());
    qint32 next = 0;
    const QStringList items = SplitWordItems(text);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            key.text += u' ';
        const QString &item = items[i];
        if (next < tables.GapCount) {
            const QString &word = tables.GapWords[next];
            if (item.size() == word.size() + 2 && item.front() == QChar(Marker)
                && item.back() == QChar(Marker) && QStringView(item).sliced(1, word.size()) == word) {
                if (!word.isEmpty())
                    key.bold.append({key.text.size(), word.size()});
                key.text += word;
                ++next;
                continue;
            }
        }
        key.text += item;
    }
    return key;
}

QString makeShred(const QString &text, EngineTables &tables, RandomSource &rnd)
{
    TextControl control(text);
    try {
        ShredSentences(control.active(), tables, rnd);
    } catch (const ExerciseError &) {
        // Run again with an in-order draw to learn which sentence stopped it:
        // the draws that it served are the sentences before that one.
        EngineTables counting;
        InOrderDraw order(counting);
        TextControl again(text);
        try {
            ShredSentences(again.active(), counting, order);
        } catch (const ExerciseError &) {
        }
        throw Refusal{tr("la frase %1 («%2») ha %3 parole: se ne possono mescolare al massimo %4")
                          .arg(order.draws() + 1)
                          .arg(openingWords(text, order.draws()))
                          .arg(counting.GapCount)
                          .arg(TableSize)};
    }
    return control.content();
}

AnswerKey shredKey(const QString &text)
{
    EngineTables tables;
    InOrderDraw order(tables);
    const QString shredded = makeShred(text, tables, order);
    if (shredded.isEmpty())
        return {};
    // In order, each sentence is CR LF and its items joined by " - "; then
    // one blank line and writing line per sentence piece, the last included.
    const qsizetype lineLength = shredded.size() - (shredded.lastIndexOf(u"\r\n") + 2);
    const qsizetype tail = (order.draws() + 1) * (4 + lineLength);
    QString sentences = shredded.left(std::max<qsizetype>(0, shredded.size() - tail));
    // Items hold no spaces, so every " - " is a separator and the sentence
    // comes back with its single spaces.
    sentences.replace(QStringLiteral(" - "), QStringLiteral(" "));
    return {sentences.mid(2), {}};
}

bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

MarkResult markWords(const QString &text, const QStringList &words, bool again)
{
    // One pass over the text for each word; a pass marks its occurrences
    // into a new text, as one after the other in the editor would.
    SplicingControl control(text);
    const ActiveControl active = [&control]() -> ExerciseControl * { return &control; };
    MarkResult result;
    QSet<QString> seen;
    for (const QString &word : words) {
        if (word.isEmpty() || seen.contains(word))
            continue;
        seen.insert(word);
        int marked = 0;
        Occurrences found(control.source(), word);
        for (qsizetype pos = found.next(0); pos >= 0;) {
            if (!found.isWholeWord(pos) || (!again && found.insideMarkedItem(pos))) {
                pos = found.next(pos + 1);
                continue;
            }
            control.select(pos, word.size());
            // The word holds no space, so the marker never refuses it.
            MarkGap(active);
            ++marked;
            // Go on after the occurrence: the word just wrapped is not found
            // again between its own markers.
            found.markedUpTo(pos + word.size());
            pos = found.next(pos + word.size());
        }
        control.finish();
        if (marked == 0)
            result.notFound.append(word);
        result.marked += marked;
    }
    result.text = control.source();
    return result;
}

} // namespace worksheet
