// Long lines and huge pastes, offscreen on a shown document window of the
// size it has in a maximised main window. For each case:
//
//   total    from the call (LoadFile, or setSelRTF as the Paste command
//            makes it with the clipboard's text) until the program is idle
//            and the document laid out;
//   stall    the longest time the event loop could not answer: the call
//            itself, or the longest gap between two beats of a 5 ms timer
//            while the rest of the work goes on.
//
// Cases:
//   OpenWord/N     a plain-text file of one word of N letters;
//   OpenFffd/N     an RTF file of N escapes that each become U+FFFD;
//   OpenText/MB    a plain-text file of Italian words, a paragraph about
//                  every 600 characters;
//   PasteWord/N    one word of N letters pasted into an empty document;
//   PasteText/MB   the text of OpenText pasted into an empty document;
//   PasteLine/MB   the same words pasted as one paragraph.
//
// Each case runs once per repetition (--benchmark_repetitions=N for more).
#include "document/DocumentHost.h"
#include "document/RichTextBox.h"
#include "../tests/document/DocumentTestSupport.h"
#include "document/frmDocument.h"
#include "BenchIdle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

QString word(qsizetype letters)
{
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    QString s;
    s.reserve(letters);
    while (s.size() < letters)
        s += alphabet;
    s.truncate(letters);
    return s;
}

// Italian-looking words; a paragraph break about every 600 characters, or
// none at all.
QString words(qsizetype bytes, bool paragraphs)
{
    static const char *list[] = {"il", "gatto", "dorme", "sul", "divano", "mentre", "la", "pioggia",
                                 "batte", "contro", "finestra", "della", "cucina", "e", "noi", "leggiamo"};
    QString s;
    s.reserve(bytes + 16);
    for (int i = 0; s.size() < bytes; ++i) {
        s += QLatin1String(list[i % 16]);
        s += paragraphs && i % 100 == 99 ? QStringLiteral("\r\n") : QStringLiteral(" ");
    }
    return s;
}

QByteArray fffdRtf(qsizetype escapes)
{
    QByteArray rtf("{\\rtf1\\ansi ");
    rtf.reserve(escapes * 9 + 16);
    for (qsizetype i = 0; i < escapes; ++i)
        rtf += "\\u-10240?";
    rtf += "}";
    return rtf;
}

struct Timing {
    double totalMs = 0;
    double stallMs = 0;
};

// A fresh shown document window; work() runs on it, then the event loop
// until idle, with a 5 ms beat that records the longest gap.
Timing measure(const std::function<void(RichTextBox *)> &work)
{
    FormattingHost host;
    MainWindow = &host;
    auto doc = std::make_unique<frmDocument>();
    doc->setScaleSize(14000, 9000);
    doc->show();
    doc->rtfText->setFocus();
    waitIdleAndLaidOut(doc->rtfText);

    Timing t;
    QElapsedTimer clock, beat;
    QTimer beats;
    beats.setInterval(5);
    QObject::connect(&beats, &QTimer::timeout, [&] {
        t.stallMs = std::max(t.stallMs, beat.nsecsElapsed() / 1e6);
        beat.restart();
    });
    clock.start();
    work(doc->rtfText);
    t.stallMs = clock.nsecsElapsed() / 1e6;
    beat.start();
    beats.start();
    waitIdleAndLaidOut(doc->rtfText);
    t.totalMs = clock.nsecsElapsed() / 1e6;
    beats.stop();
    doc.reset();
    MainWindow = nullptr;
    return t;
}

void report(benchmark::State &state, const std::function<void(RichTextBox *)> &work)
{
    double stall = 0;
    for (auto _ : state) {
        const Timing t = measure(work);
        state.SetIterationTime(t.totalMs / 1000);
        stall = std::max(stall, t.stallMs);
    }
    state.counters["stall_ms"] = stall;
}

QString fileWith(const QByteArray &bytes)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("case"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write the test file");
    return path;
}

void openBytes(benchmark::State &state, const QByteArray &bytes)
{
    const QString path = fileWith(bytes);
    report(state, [&](RichTextBox *box) { box->LoadFile(path); });
}

void paste(benchmark::State &state, const QString &text)
{
    report(state, [&](RichTextBox *box) { box->setSelRTF(text); });
}

constexpr qsizetype MB = 1000 * 1000;

void OpenWord(benchmark::State &state) { openBytes(state, word(state.range(0)).toLatin1()); }
void OpenFffd(benchmark::State &state) { openBytes(state, fffdRtf(state.range(0))); }
void OpenText(benchmark::State &state) { openBytes(state, words(state.range(0) * MB, true).toLatin1()); }
void PasteWord(benchmark::State &state) { paste(state, word(state.range(0))); }
void PasteText(benchmark::State &state) { paste(state, words(state.range(0) * MB, true)); }
void PasteLine(benchmark::State &state) { paste(state, words(state.range(0) * MB, false)); }

} // namespace

#define MIRVO_CASE(name) BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)
MIRVO_CASE(OpenWord)->Arg(100000)->Arg(300000)->Arg(1000000);
MIRVO_CASE(OpenFffd)->Arg(1000000);
MIRVO_CASE(OpenText)->Arg(50);
MIRVO_CASE(PasteWord)->Arg(1000000);
MIRVO_CASE(PasteText)->Arg(1)->Arg(10)->Arg(50);
MIRVO_CASE(PasteLine)->Arg(10)->Arg(50);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
