// libFuzzer entry for the exercise engine on the in-memory control: the gap
// marker, the gap-fill generator, the sentence shredder and the snapshot
// must never crash, and each result must have the shape the engine promises
// (checked against a plain split of the same text). A failed run must leave
// the text as it was.
#include "exercise/Engine.h"
#include "exercise/MemoryControl.h"
#include "FuzzText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace exercise;

namespace {

void fail(const char *what, const QString &text)
{
    std::fprintf(stderr, "%s\ntext: %s\n", what, text.toUtf8().constData());
    std::abort();
}

// The engine looks at spaces, full stops, gap markers and line breaks.
const char16_t Alphabet[] = {u' ', u' ', u' ', u'.', u'\u00A7', u'\r', u'\n', u'a',
                             u'b', u'\u00E8', u'-', u'_', u'\t', u'x', char16_t(0xD83D), char16_t(0xDE00)};

// Deterministic: Randomize() starts again from a state fixed by the input,
// so a crash replays exactly.
class FixedRandom : public SplitMixRandom {
public:
    explicit FixedRandom(quint64 seed) : SplitMixRandom(seed), m_seed(seed) {}
    void Randomize() override { *static_cast<SplitMixRandom *>(this) = SplitMixRandom(m_seed); }

private:
    quint64 m_seed;
};

QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// The draw's part of a result: the items joined by " - ", in any order.
bool isPermutation(QStringView joined, const QStringList &items)
{
    if (items.isEmpty())
        return joined.isEmpty();
    QStringList parts;
    for (QStringView part : joined.split(u" - "))
        parts.append(part.toString());
    return sorted(parts) == sorted(items);
}

bool isMarked(const QString &item)
{
    return item.size() >= 2 && item.front() == u'\u00A7' && item.back() == u'\u00A7';
}

void checkGapFill(const QString &text, quint64 seed)
{
    MemoryControl control(text);
    EngineTables tables;
    FixedRandom rnd(seed);
    QStringList expected, words;
    for (const QString &item : SplitWordItems(text)) {
        if (isMarked(item)) {
            words.append(item.mid(1, item.size() - 2));
            expected.append(QString(3 * words.last().size(), u'.'));
        } else {
            expected.append(item);
        }
    }
    try {
        BuildGapFill(activeOf(&control), tables, rnd);
    } catch (const ExerciseError &) {
        if (words.size() <= TableSize)
            fail("gap-fill refused a text with at most 26 marked words", text);
        if (control.content() != text)
            fail("a refused gap-fill changed the text", text);
        return;
    }
    if (words.size() > TableSize)
        fail("gap-fill took more than 26 marked words", text);
    const QString exercise = expected.join(u' ') + QStringLiteral("\r\n");
    if (!control.content().startsWith(exercise) || tables.GapCount != words.size()
        || !isPermutation(QStringView(control.content()).sliced(exercise.size()), words))
        fail("gap-fill gave another text", text);
}

// The sentence pieces as the shredder sees them: up to and with each full
// stop, without one leading CR and then one leading LF.
QList<QStringList> sentencesOf(const QString &text)
{
    QList<QStringList> sentences;
    qsizetype pos = 0;
    for (qsizetype stop; (stop = text.indexOf(u'.', pos)) >= 0; pos = stop + 1) {
        QString s = text.mid(pos, stop - pos + 1);
        if (s.startsWith(u'\r'))
            s.remove(0, 1);
        if (s.startsWith(u'\n'))
            s.remove(0, 1);
        sentences.append(SplitWordItems(s));
    }
    return sentences;
}

void checkShredder(const QString &text, quint64 seed)
{
    MemoryControl control(text);
    EngineTables tables;
    FixedRandom rnd(seed);
    const QList<QStringList> sentences = sentencesOf(text);
    const bool tooLong = std::any_of(sentences.begin(), sentences.end(),
                                     [](const QStringList &s) { return s.size() > TableSize; });
    try {
        ShredSentences(activeOf(&control), tables, rnd);
    } catch (const ExerciseError &) {
        if (!tooLong)
            fail("the shredder refused sentences of at most 26 items", text);
        if (control.content() != text)
            fail("a refused shredding changed the text", text);
        return;
    }
    if (tooLong)
        fail("the shredder took a sentence of more than 26 items", text);
    const QStringView result(control.content());
    qsizetype pos = 0;
    for (const QStringList &items : sentences) {
        if (items.isEmpty())
            continue;
        qsizetype length = 2 + 3 * (items.size() - 1);
        for (const QString &item : items)
            length += item.size();
        if (result.size() < pos + length || result.sliced(pos, 2) != u"\r\n"
            || !isPermutation(result.sliced(pos + 2, length - 2), items))
            fail("a shredded sentence is no permutation of its items", text);
        pos += length;
    }
    QString lines;
    if (!text.isEmpty()) {
        for (qsizetype i = 0; i <= sentences.size(); ++i)
            lines += QStringLiteral("\r\n\r\n") + QString(68, u'_');
    }
    if (result.sliced(pos) != lines)
        fail("the shredder's writing lines are wrong", text);
}

void checkMarkGap(const QString &text, qsizetype start, qsizetype length)
{
    MemoryControl control(text);
    control.select(start, length);
    const QString selected = text.mid(start, length);
    const qsizetype space = selected.indexOf(u' ');
    const bool refuse = space >= 0 && space != selected.size() - 1;
    const MarkGapResult r = MarkGap(activeOf(&control));
    if (refuse != (r == MarkGapResult::Refused))
        fail("the gap marker decided otherwise", text);
    const QString word = space >= 0 ? selected.first(space) : selected;
    const QString expected = refuse ? text : text.first(start) + QStringLiteral(" \u00A7") + word + QStringLiteral("\u00A7 ") + text.sliced(start + length);
    if (control.content() != expected)
        fail("the gap marker gave another text", text);
}

void checkSnapshot(const QString &text)
{
    MemoryControl control(text);
    EngineTables tables;
    TakeSnapshot(control, tables);
    if (!(*tables.SnapshotWords == SplitWordItems(text)))
        fail("the snapshot's items differ from the split", text);
    for (qsizetype i = 0; i < tables.SnapshotWords->size(); i += 1 + i / 4) {
        if (tables.SnapshotWords->at(i) != SplitWordItems(text).at(i))
            fail("a snapshot item differs from the split", text);
    }
    MemoryControl other(u"altro"_qs);
    RestoreText(activeOf(&other), tables);
    if (other.content() != text)
        fail("restore gave another text", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const QString text = fuzzText(QByteArrayView(data + 3, qsizetype(size - 3)), Alphabet);
    const quint64 seed = data[0] | quint64(data[1]) << 8;
    checkGapFill(text, seed);
    checkShredder(text, seed);
    checkSnapshot(text);
    const qsizetype start = text.isEmpty() ? 0 : data[1] % (text.size() + 1);
    checkMarkGap(text, start, std::min<qsizetype>(data[2] % 16, text.size() - start));
    return 0;
}
