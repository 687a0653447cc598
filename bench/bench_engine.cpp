// The gap-fill generator and the sentence shredder on texts of 2^20
// characters, on an in-memory control, next to the floor: splitting the same
// text on spaces and joining it back. "MB/s" counts 10^6 characters a second.
#include "BenchVocabulary.h"
#include "exercise/Engine.h"

#include <benchmark/benchmark.h>

#include <QStringList>
#include <random>

using exercise::ActiveControl;
using exercise::BuildGapFill;
using exercise::EngineTables;
using exercise::ExerciseControl;
using exercise::ShredSentences;
using exercise::SplitMixRandom;
using exercise::TableSize;

namespace {

constexpr qsizetype TextLength = 1 << 20;

class MemoryControl : public ExerciseControl {
public:
    QString Text() const override { return m_text; }
    void setText(const QString &text) override { m_text = text; }
    QString SelText() const override { return {}; }
    void setSelRTF(const QString &) override {}

private:
    QString m_text;
};

// Paragraphs of words with 26 marked words spread evenly through the text.
const QString &gapText()
{
    static const QString text = [] {
        std::mt19937 gen(7);
        const QStringList &words = vocabulary();
        QString t;
        t.reserve(TextLength + 64);
        int wordsInParagraph = 0;
        while (t.size() < TextLength) {
            if (!t.isEmpty())
                t += (++wordsInParagraph % 90 == 0) ? QStringLiteral(",\r\n") : QStringLiteral(" ");
            t += words.at(gen() % words.size());
        }
        QStringList items = t.split(u' ');
        for (int k = 0; k < TableSize; ++k) {
            QString &item = items[(k * 2 + 1) * items.size() / (2 * TableSize)];
            item = QChar(0x00A7) + item + QChar(0x00A7);
        }
        return items.join(u' ');
    }();
    return text;
}

// About ten thousand sentences of up to 20 words, five per paragraph.
const QString &sentenceText()
{
    static const QString text = [] {
        std::mt19937 gen(11);
        const QStringList &words = vocabulary();
        QString t;
        t.reserve(TextLength + 256);
        int sentences = 0;
        while (t.size() < TextLength) {
            const int n = 8 + int(gen() % 13); // 8 to 20 words
            for (int i = 0; i < n; ++i) {
                if (i > 0)
                    t += u' ';
                t += words.at(gen() % words.size());
            }
            t += (++sentences % 5 == 0) ? QStringLiteral(".\r\n") : QStringLiteral(". ");
        }
        return t;
    }();
    return text;
}

void report(benchmark::State &state, const QString &text)
{
    const double chars = double(text.size()) * double(state.iterations());
    state.SetBytesProcessed(int64_t(chars));
    state.counters["MB/s"] = benchmark::Counter(chars / 1e6, benchmark::Counter::kIsRate);
}

void splitAndJoin(benchmark::State &state, const QString &text)
{
    for (auto _ : state) {
        QString joined = text.split(u' ', Qt::KeepEmptyParts).join(u' ');
        benchmark::DoNotOptimize(joined);
    }
    report(state, text);
}

void BM_SplitJoin_GapText(benchmark::State &state) { splitAndJoin(state, gapText()); }

void BM_BuildGapFill(benchmark::State &state)
{
    const QString &text = gapText();
    MemoryControl control;
    EngineTables tables;
    SplitMixRandom rnd;
    const ActiveControl active = [&control] { return &control; };
    for (auto _ : state) {
        control.setText(text); // shares the string: no copy
        BuildGapFill(active, tables, rnd);
    }
    if (tables.GapCount != TableSize)
        state.SkipWithError("the text does not hold 26 marked words");
    report(state, text);
}

void BM_SplitJoin_SentenceText(benchmark::State &state) { splitAndJoin(state, sentenceText()); }

void BM_ShredSentences(benchmark::State &state)
{
    const QString &text = sentenceText();
    MemoryControl control;
    EngineTables tables;
    SplitMixRandom rnd;
    const ActiveControl active = [&control] { return &control; };
    for (auto _ : state) {
        control.setText(text);
        ShredSentences(active, tables, rnd);
    }
    state.counters["sentences"] = double(text.count(u'.'));
    report(state, text);
}

} // namespace

BENCHMARK(BM_SplitJoin_GapText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildGapFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitJoin_SentenceText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShredSentences)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
