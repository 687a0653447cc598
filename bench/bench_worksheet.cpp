// The worksheet program on a batch of 1,000 one-page texts (about 2,800
// characters, 30 sentences, 12 marked words each), in one run of the real
// executable. "cpu_ms_per_file" is the child's user plus system time
// (getrusage of the waited-for children) divided by the number of files;
// "wall_ms_per_file" the elapsed time of the run per file, start-up included.
#include "BenchVocabulary.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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

} // namespace

BENCHMARK_CAPTURE(runBatch, gapfill_rtf, "gapfill", "rtf")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(runBatch, gapfill_txt, "gapfill", "txt")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(runBatch, shred_rtf, "shred", "rtf")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(runBatch, gapfill_pdf, "gapfill", "pdf")->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
