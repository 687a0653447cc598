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
//   PasteLine/MB   the same words pasted as one paragraph;
//   OpenLine/MB    a plain-text file of those words as one paragraph;
//   OpenLineRtf/MB an RTF file of those words as one paragraph;
//   PasteRtf/MB    the text of OpenText as RTF, pasted as RTF;
//   RedoText/MB    Redo of a paste of the text of OpenText, after its Undo;
//   UndoText/MB    Undo of that paste;
//   TypeInLine/MB  a letter typed in the middle of the opened paragraph of
//                  OpenLine.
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
#include <QKeyEvent>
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

// Plain words as an RTF document; the paragraph breaks become \par.
QByteArray wordsRtf(qsizetype bytes, bool paragraphs)
{
    QByteArray rtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ");
    rtf += words(bytes, paragraphs).toLatin1().replace("\r\n", "\\par\r\n");
    rtf += "}";
    return rtf;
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

// A fresh shown document window; prepare() runs on it untimed, then work(),
// then the event loop until idle, with a 5 ms beat that records the
// longest gap.
Timing measure(const std::function<void(RichTextBox *)> &work,
               const std::function<void(RichTextBox *)> &prepare = {})
{
    FormattingHost host;
    MainWindow = &host;
    auto doc = std::make_unique<frmDocument>();
    doc->setScaleSize(14000, 9000);
    doc->show();
    doc->rtfText->setFocus();
    waitIdleAndLaidOut(doc->rtfText);
    if (prepare) {
        prepare(doc->rtfText);
        waitIdleAndLaidOut(doc->rtfText);
    }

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

void report(benchmark::State &state, const std::function<void(RichTextBox *)> &work,
            const std::function<void(RichTextBox *)> &prepare = {})
{
    double stall = 0;
    for (auto _ : state) {
        const Timing t = measure(work, prepare);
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
void OpenLine(benchmark::State &state) { openBytes(state, words(state.range(0) * MB, false).toLatin1()); }
void OpenLineRtf(benchmark::State &state) { openBytes(state, wordsRtf(state.range(0) * MB, false)); }
void PasteRtf(benchmark::State &state) { paste(state, QString::fromLatin1(wordsRtf(state.range(0) * MB, true))); }

void RedoText(benchmark::State &state)
{
    const QString text = words(state.range(0) * MB, true);
    report(state, [](RichTextBox *box) { box->redo(); },
           [&](RichTextBox *box) {
               box->setSelRTF(text);
               waitIdleAndLaidOut(box);
               box->undo();
           });
}

void TypeInLine(benchmark::State &state)
{
    const QString path = fileWith(words(state.range(0) * MB, false).toLatin1());
    report(state,
           [](RichTextBox *box) {
               QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
               QCoreApplication::sendEvent(box, &press);
           },
           [&](RichTextBox *box) {
               box->LoadFile(path);
               waitIdleAndLaidOut(box);
               QTextCursor middle(box->document());
               middle.setPosition(box->document()->characterCount() / 2);
               box->setTextCursor(middle);
           });
}

void UndoText(benchmark::State &state)
{
    const QString text = words(state.range(0) * MB, true);
    report(state, [](RichTextBox *box) { box->undo(); }, [&](RichTextBox *box) { box->setSelRTF(text); });
}

} // namespace

#define MIRVO_CASE(name) BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)
MIRVO_CASE(OpenWord)->Arg(100000)->Arg(300000)->Arg(1000000);
MIRVO_CASE(OpenFffd)->Arg(1000000);
MIRVO_CASE(OpenText)->Arg(50);
MIRVO_CASE(PasteWord)->Arg(1000000);
MIRVO_CASE(PasteText)->Arg(1)->Arg(10)->Arg(50);
MIRVO_CASE(PasteLine)->Arg(10)->Arg(50);
MIRVO_CASE(OpenLine)->Arg(10)->Arg(50);
MIRVO_CASE(OpenLineRtf)->Arg(10)->Arg(50);
MIRVO_CASE(PasteRtf)->Arg(10)->Arg(50);
MIRVO_CASE(RedoText)->Arg(10)->Arg(50);
MIRVO_CASE(UndoText)->Arg(10);
MIRVO_CASE(TypeInLine)->Arg(10);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
