#include "exercise/Engine.h"
#include "exercise/WordItems.h"

namespace exercise {

using detail::forEachWordItem;
using detail::requireActive;

namespace {

constexpr qsizetype WritingLineLength = 68;

// A sentence piece keeps its full stop; a paragraph break in front of it (the
// CR LF after the previous full stop) is dropped. Only a leading CR and then
// a leading LF go: a line break further in is part of the sentence.
QStringView trimLeadingBreak(QStringView sentence)
{
    if (!sentence.isEmpty() && sentence.front() == u'\r')
        sentence = sentence.sliced(1);
    if (!sentence.isEmpty() && sentence.front() == u'\n')
        sentence = sentence.sliced(1);
    return sentence;
}

} // namespace

void ShredSentences(const ActiveControl &active, EngineTables &tables, RandomSource &rnd)
{
    rnd.Randomize();
    const QString text = requireActive(active).Text();
    const QStringView all(text);

    const qsizetype fullStops = all.count(u'.');
    // Reserved to the size of the result, less the dropped breaks: each
    // sentence up to the last full stop gets a CR LF in front and " - " for
    // each of its spaces, then come the writing lines. One allocation, and
    // no capacity left unused beside the text.
    QString result;
    if (!text.isEmpty()) {
        const QStringView shredded = all.first(fullStops ? all.lastIndexOf(u'.') + 1 : 0);
        result.reserve(shredded.size() + 2 * shredded.count(u' ') + 2 * fullStops
                       + (fullStops + 1) * (WritingLineLength + 4));
    }

    std::array<QStringView, TableSize> items;
    qsizetype pos = 0;
    for (qsizetype i = 0; i < fullStops; ++i) {
        const qsizetype stop = all.indexOf(u'.', pos);
        // The piece runs up to its full stop, which the view includes.
        const QStringView sentence = trimLeadingBreak(all.sliced(pos, stop - pos + 1));
        pos = stop + 1;

        qint32 count = 0;
        forEachWordItem(sentence, [&](QStringView item) {
            if (count < TableSize)
                items[count] = item;
            ++count;
        });
        tables.GapCount = count;
        // More than 26 items: the draw throws before handing anything out.
        ShuffledDraw(tables, rnd, [&](qint32 index, qint32 drawNumber) {
            result += drawNumber == 1 ? QStringView(u"\r\n") : QStringView(u" - ");
            result += items[index];
        });
    }

    if (!text.isEmpty()) {
        const QString writingLine(WritingLineLength, u'_');
        for (qsizetype i = 0; i <= fullStops; ++i) {
            result += u"\r\n\r\n";
            result += writingLine;
        }
    }
    requireActive(active).setText(result);
}

} // namespace exercise
