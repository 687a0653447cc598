// The worksheet program on a batch of 1,000 one-page texts (about 2,800
// characters, 30 sentences, 12 marked words each), in one run of the real
// executable. "cpu_ms_per_file" is the child's user plus system time
// (getrusage of the waited-for children) divided by the number of files;
// "wall_ms_per_file" the elapsed time of the run per file, start-up included.
//
// mark on one big text (1 to 10 MB) with two words that occur often: the
// marking alone (markWords in this process), and the whole program on the
// file (reading, marking, writing the text).
//
// The "process" cases run one process per file, as a script calling the
// program once for each file would, beside a process that only starts and
// exits ("true"): "wall_ms_per_process" is the elapsed time of one.
#include "BenchVocabulary.h"
#include "worksheet/Exercises.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <random>

#include <sys/resource.h>

namespace {

constexpr int Files = 1000;

// One page: 30 sentences of 12 to 16 words in paragraphs of five, 12 of the
// words marked as gaps.
QString page(std::mt19937 &gen)
{
    const QStringList &words = vocabulary();
    QStringList sentences;
    int marked = 0;
    for (int s = 0; s < 30; ++s) {
        QStringList sentence;
        const int n = 12 + int(gen() % 5);
        for (int w = 0; w < n; ++w) {
            QString word = words.at(gen() % words.size());
            if (marked < 12 && w == 3 && s % 5 < 3) {
                word = QStringLiteral("§%1§").arg(word);
                ++marked;
            }
            sentence << word;
        }
        sentences << sentence.join(u' ') + u'.' + (s % 5 == 4 ? QStringLiteral("\r\n") : QStringLiteral(" "));
    }
    return sentences.join(QString()).trimmed();
}

class Batch {
public:
    Batch()
    {
        std::mt19937 gen(11);
        QDir().mkpath(m_dir.filePath(QStringLiteral("in")));
        for (int i = 0; i < Files; ++i) {
            const QString path = m_dir.filePath(QStringLiteral("in/pagina%1.txt").arg(i, 4, 10, QChar(u'0')));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(page(gen).toUtf8());
            m_inputs << path;
        }
    }
    const QStringList &inputs() const { return m_inputs; }
    QString out(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QStringList m_inputs;
};

const Batch &batch()
{
    static const Batch b;
    return b;
}

double childCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void runBatch(benchmark::State &state, const char *command, const char *format)
{
    const Batch &b = batch();
    QStringList args{QString::fromLatin1(command), QStringLiteral("--seed"), QStringLiteral("1"),
                     QStringLiteral("--format"), QString::fromLatin1(format), QStringLiteral("--force"),
                     QStringLiteral("--output"), b.out(QStringLiteral("out-%1-%2").arg(command, format))};
    args += b.inputs();
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double before = childCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        QProcess p;
        p.start(QStringLiteral(MIRVO_WORKSHEET_EXE), args);
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("mirvo-worksheet failed");
            return;
        }
        wall += clock.nsecsElapsed() / 1e9;
        cpu += childCpuSeconds() - before;
    }
    const double runs = double(state.iterations());
    state.counters["cpu_ms_per_file"] = cpu / runs / Files * 1e3;
    state.counters["wall_ms_per_file"] = wall / runs / Files * 1e3;
}

// A text of about the given size in bytes (UTF-8), in paragraphs of five
// sentences; "gatto" and "divano" are two of the vocabulary's 37 words.
QString bigText(qsizetype bytes)
{
    std::mt19937 gen(5);
    const QStringList &words = vocabulary();
    QString text;
    qsizetype size = 0;
    for (int sentence = 1; size < bytes; ++sentence) {
        QStringList s;
        for (int w = 0; w < 14; ++w)
            s << words.at(gen() % words.size());
        const QString piece = s.join(u' ') + u'.' + (sentence % 5 == 0 ? QStringLiteral("\r\n") : QStringLiteral(" "));
        size += piece.toUtf8().size();
        text += piece;
    }
    return text;
}

const QString &bigTextOf(int megabytes)
{
    static QHash<int, QString> texts;
    auto it = texts.find(megabytes);
    if (it == texts.end())
        it = texts.insert(megabytes, bigText(qsizetype(megabytes) << 20));
    return *it;
}

const QStringList MarkedWords{QStringLiteral("gatto"), QStringLiteral("divano")};

void markInProcess(benchmark::State &state)
{
    const QString &text = bigTextOf(int(state.range(0)));
    int marked = 0;
    for (auto _ : state)
        marked = worksheet::markWords(text, MarkedWords, false).marked;
    state.counters["marked"] = marked;
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

void markProgram(benchmark::State &state)
{
    const int megabytes = int(state.range(0));
    const Batch &b = batch();
    const QString input = b.out(QStringLiteral("big-%1.txt").arg(megabytes));
    if (!QFile::exists(input)) {
        QFile f(input);
        f.open(QIODevice::WriteOnly);
        f.write(bigTextOf(megabytes).toUtf8());
    }
    const QStringList args{QStringLiteral("mark"), QStringLiteral("--words"), MarkedWords.join(u','),
                           QStringLiteral("--format"), QStringLiteral("txt"), QStringLiteral("--force"),
                           QStringLiteral("--output"), b.out(QStringLiteral("out-mark")), input};
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral(MIRVO_WORKSHEET_EXE), args);
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("mirvo-worksheet failed");
            return;
        }
    }
}

constexpr int Processes = 50;

// format: nullptr for the process that only starts and exits.
void runPerProcess(benchmark::State &state, const char *format)
{
    const Batch &b = batch();
    const QString program = format ? QStringLiteral(MIRVO_WORKSHEET_EXE) : QStandardPaths::findExecutable("true");
    if (program.isEmpty()) {
        state.SkipWithError("no program that only starts and exits");
        return;
    }
    const QString out = b.out(QStringLiteral("process-%1").arg(QString::fromLatin1(format ? format : "none")));
    double wall = 0;
    for (auto _ : state) {
        for (int i = 0; i < Processes; ++i) {
            QStringList args;
            if (format)
                args = QStringList{QStringLiteral("gapfill"), QStringLiteral("--seed"), QStringLiteral("1"),
                                   QStringLiteral("--format"), QString::fromLatin1(format), QStringLiteral("--force"),
                                   QStringLiteral("--output"), out, b.inputs().at(i)};
            QElapsedTimer clock;
            clock.start();
            QProcess p;
            p.start(program, args);
            if (!p.waitForFinished(60000) || p.exitCode() != 0) {
                state.SkipWithError("the process failed");
                return;
            }
            wall += clock.nsecsElapsed() / 1e9;
        }
    }
    state.counters["wall_ms_per_process"] = wall / double(state.iterations()) / Processes * 1e3;
}

} // namespace

BENCHMARK(markInProcess)->Arg(1)->Arg(2)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(markProgram)->Arg(1)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(runPerProcess, true, nullptr)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(runPerProcess, gapfill_txt, "txt")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(runPerProcess, gapfill_rtf, "rtf")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(runPerProcess, gapfill_pdf, "pdf")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(runBatch, gapfill_rtf, "gapfill", "rtf")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(runBatch, gapfill_txt, "gapfill", "txt")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(runBatch, shred_rtf, "shred", "rtf")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(runBatch, gapfill_html, "gapfill", "html")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(runBatch, shred_html, "shred", "html")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(runBatch, gapfill_moodle, "gapfill", "moodle")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(runBatch, gapfill_pdf, "gapfill", "pdf")->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
