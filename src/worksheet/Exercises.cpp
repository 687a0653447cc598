#include "worksheet/Exercises.h"

#include "worksheet/Random.h"
#include "worksheet/TextControl.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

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

bool isWholeWord(QStringView text, qsizetype pos, qsizetype length)
{
    const char32_t before = codePointBefore(text, pos);
    const char32_t after = codePointAt(text, pos + length);
    return !(before && isWordCharacter(before)) && !(after && isWordCharacter(after));
}

// Whether the space-delimited item around [pos, pos + length) begins and ends
// with a gap marker, i.e. has been marked already.
bool insideMarkedItem(QStringView text, qsizetype pos, qsizetype length)
{
    const qsizetype start = pos == 0 ? 0 : text.lastIndexOf(u' ', pos - 1) + 1;
    qsizetype end = text.indexOf(u' ', pos + length);
    if (end < 0)
        end = text.size();
    const QStringView item = text.sliced(start, end - start);
    return item.size() >= 2 && item.front() == QChar(Marker) && item.back() == QChar(Marker);
}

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
    TextControl control(text);
    MarkResult result;
    QSet<QString> seen;
    for (const QString &word : words) {
        if (word.isEmpty() || seen.contains(word))
            continue;
        seen.insert(word);
        int marked = 0;
        qsizetype from = 0;
        for (;;) {
            const QString &current = control.content();
            const qsizetype pos = current.indexOf(word, from);
            if (pos < 0)
                break;
            if (!isWholeWord(current, pos, word.size())
                || (!again && insideMarkedItem(current, pos, word.size()))) {
                from = pos + 1;
                continue;
            }
            control.select(pos, word.size());
            // The word holds no space, so the marker never refuses it.
            MarkGap(control.active());
            // Go on after the inserted text: the word just wrapped is not
            // found again between its own markers.
            from = control.selStart();
            ++marked;
        }
        if (marked == 0)
            result.notFound.append(word);
        result.marked += marked;
    }
    result.text = control.content();
    return result;
}

} // namespace worksheet
