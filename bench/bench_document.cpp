// Offscreen, on the real control. Sizes are in bytes of text.
#include "document/DocumentHost.h"
#include "exercise/Engine.h"
#include "document/RichTextBox.h"
#include "platform/Toolbar.h"
#include "../tests/document/DocumentTestSupport.h"
#include "document/frmDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QFile>
#include <QKeyEvent>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

#ifdef Q_OS_LINUX
#include <malloc.h>
#endif

using exercise::ActiveControl;
using exercise::BuildGapFill;
using exercise::RestoreText;
using exercise::ShredSentences;
using exercise::TakeSnapshot;
using exercise::EngineTables;
using exercise::ExerciseControl;
using exercise::SplitMixRandom;

namespace {

// Italian-looking words, a paragraph break about every 600 characters.
QString plainText(qsizetype bytes, int marked = 0)
{
    static const char *words[] = {"il", "gatto", "dorme", "sul", "divano", "mentre", "la", "pioggia",
                                  "batte", "contro", "finestra", "della", "cucina", "e", "noi", "leggiamo"};
    QString s;
    s.reserve(bytes + 64);
    int i = 0;
    const qsizetype step = marked ? bytes / (marked + 1) : bytes + 1;
    qsizetype nextMark = step;
    int marks = 0;
    while (s.size() < bytes || marks < marked) {
        if (marks < marked && s.size() >= nextMark && s.endsWith(u' ')) {
            s += QStringLiteral(u"\u00a7parola\u00a7 ");
            ++marks;
            nextMark += step;
        }
        s += QLatin1String(words[i % 16]);
        s += (i % 100 == 99) ? QStringLiteral("\r\n") : QStringLiteral(" ");
        ++i;
    }
    return s;
}

// A document window whose text has a format run about every 40 characters
// (bold, italic, underline, plain in turn) and alternating alignments.
std::map<qsizetype, std::unique_ptr<frmDocument>> &documents()
{
    static std::map<qsizetype, std::unique_ptr<frmDocument>> cache;
    return cache;
}

frmDocument *formattedDocument(qsizetype bytes)
{
    auto &slot = documents()[bytes];
    if (slot)
        return slot.get();
    slot = std::make_unique<frmDocument>();
    RichTextBox *box = slot->rtfText;
    box->setText(plainText(bytes));
    box->document();
    QTextDocument *doc = box->document();
    QTextCursor c(doc);
    c.beginEditBlock();
    const int end = doc->characterCount() - 1;
    int k = 0;
    for (int pos = 0; pos + 20 < end; pos += 40, ++k) {
        c.setPosition(pos);
        c.setPosition(pos + 20, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        switch (k % 4) {
        case 0: f.setFontWeight(QFont::Bold); break;
        case 1: f.setFontItalic(true); break;
        case 2: f.setFontUnderline(true); break;
        default: f.setFontWeight(QFont::Bold); f.setFontUnderline(true); break;
        }
        c.mergeCharFormat(f);
    }
    int n = 0;
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next(), ++n) {
        QTextBlockFormat bf;
        bf.setAlignment(n % 3 == 0 ? Qt::AlignLeft : n % 3 == 1 ? Qt::AlignHCenter : Qt::AlignRight);
        QTextCursor(b).mergeBlockFormat(bf);
    }
    c.endEditBlock();
    return slot.get();
}

void selectBuilt(RichTextBox *box, int anchor, int position)
{
    QTextCursor c(box->document());
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    box->setTextCursor(c); // SelChange -> the handler, six reads and six button writes
}

// A document window as the program shows it; range(1) != 0: shown, and
// each measurement ends when the window has handled its pending events
// (layout, paint).
struct Window {
    explicit Window(bool shown)
    {
        doc.setScaleSize(12000, 9000);
        if (shown) {
            doc.show();
            QCoreApplication::processEvents();
        }
    }
    void settle() { QCoreApplication::processEvents(); }
    frmDocument doc;
};

// One assignment of the finished text, the document built.
void BM_AssignOnce(benchmark::State &state)
{
    const QString text = plainText(state.range(0), 26);
    Window w(state.range(1) != 0);
    RichTextBox *box = w.doc.rtfText;
    for (auto _ : state) {
        box->setText(text);
        box->document();
        w.settle();
    }
}

// The real gap-fill generator with 26 gaps on the control, the document built.
void BM_GapFill26(benchmark::State &state)
{
    const QString text = plainText(state.range(0), 26);
    Window w(state.range(1) != 0);
    RichTextBox *box = w.doc.rtfText;
    EngineTables tables;
    SplitMixRandom rnd;
    const ActiveControl active = [box]() -> ExerciseControl * { return box; };
    for (auto _ : state) {
        state.PauseTiming();
        box->setText(text);
        box->document();
        w.settle();
        state.ResumeTiming();
        BuildGapFill(active, tables, rnd);
        box->document();
        w.settle();
    }
    state.counters["gaps"] = tables.GapCount;
}

// Text writes and reads alone, as a gap-fill makes them (27 pairs).
void BM_TextWriteReadPairs(benchmark::State &state)
{
    QString text = plainText(state.range(0));
    RichTextBox box;
    for (auto _ : state) {
        for (int i = 0; i < 27; ++i) {
            box.setText(text);
            benchmark::DoNotOptimize(box.Text());
        }
        box.document();
    }
}

// Resident memory in MB, after the allocator has given back what it can.
double residentMb()
{
#ifdef Q_OS_LINUX
    malloc_trim(0);
    QFile status(QStringLiteral("/proc/self/statm"));
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = status.readAll().split(' ');
        if (fields.size() > 1)
            return fields.at(1).toDouble() * 4096 / (1024.0 * 1024.0);
    }
#endif
    return 0;
}

// The undo history that exercises leave: a document of range(0) bytes of
// text, then five commands that each replace the whole text (gap-fill,
// restore, shredder, restore, gap-fill), each one step of the history.
// "document_MB": what the document itself costs in resident memory;
// "history_MB": what the five steps add on top of that; "step_MB" one step;
// "ratio": history_MB / (5 x document_MB), the aim being at most 1.
// range(1) != 0: shown, laid out to the end before each measurement.
void BM_UndoHistoryMemory(benchmark::State &state)
{
    const QString text = plainText(state.range(0), 26);
    double document = 0;
    double history = 0;
    for (auto _ : state) {
        const double empty = residentMb();
        {
            Window w(state.range(1) != 0);
            RichTextBox *box = w.doc.rtfText;
            const auto settle = [&] {
                box->document();
                if (state.range(1) != 0)
                    box->document()->documentLayout()->documentSize();
                w.settle();
            };
            EngineTables tables;
            SplitMixRandom rnd;
            const ActiveControl active = [box]() -> ExerciseControl * { return box; };
            box->setText(text);
            settle();
            TakeSnapshot(*box, tables);
            document = residentMb() - empty;
            BuildGapFill(active, tables, rnd);
            settle();
            RestoreText(active, tables);
            settle();
            ShredSentences(active, tables, rnd);
            settle();
            RestoreText(active, tables);
            settle();
            BuildGapFill(active, tables, rnd);
            settle();
            history = residentMb() - empty - document;
            benchmark::DoNotOptimize(box->document()->isUndoAvailable());
        }
    }
    state.counters["document_MB"] = document;
    state.counters["history_MB"] = history;
    state.counters["step_MB"] = history / 5;
    state.counters["ratio"] = document > 0 ? history / (5 * document) : 0;
}

// Ctrl+Z after a gap-fill: the text before it comes back (timed), with the
// window's pending events handled; then Redo, untimed, for the next round.
void BM_UndoOfGapFill(benchmark::State &state)
{
    const QString text = plainText(state.range(0), 26);
    Window w(state.range(1) != 0);
    RichTextBox *box = w.doc.rtfText;
    EngineTables tables;
    SplitMixRandom rnd;
    const ActiveControl active = [box]() -> ExerciseControl * { return box; };
    box->setText(text);
    box->document();
    w.settle();
    BuildGapFill(active, tables, rnd);
    box->document();
    w.settle();
    box->setFocus();
    for (auto _ : state) {
        QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::sendEvent(box, &undo);
        w.settle();
        state.PauseTiming();
        box->document()->redo();
        w.settle();
        state.ResumeTiming();
    }
}

void BM_SelChangeAfterCaretMove(benchmark::State &state)
{
    frmDocument *doc = formattedDocument(state.range(0));
    RichTextBox *box = doc->rtfText;
    const int end = box->document()->characterCount() - 1;
    int i = 0;
    for (auto _ : state) {
        // Caret moves over the whole document, one position after another.
        selectBuilt(box, int((qint64(i) * 7919) % end), int((qint64(i) * 7919) % end));
        ++i;
    }
}

// The handler alone, run on a caret that has just moved (the move itself
// made with signals blocked, and measured apart below).
void BM_SelChangeHandlerOnly(benchmark::State &state)
{
    frmDocument *doc = formattedDocument(state.range(0));
    RichTextBox *box = doc->rtfText;
    const int end = box->document()->characterCount() - 1;
    int i = 0;
    qint64 handlerNs = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        box->blockSignals(true);
        const int p = int((qint64(i) * 7919) % end);
        selectBuilt(box, p, p);
        box->blockSignals(false);
        t.start();
        doc->rtfText_SelChange();
        handlerNs += t.nsecsElapsed();
        ++i;
    }
    // The handler's own share, timed apart from the caret move.
    state.counters["handler_us"] = benchmark::Counter(double(handlerNs) / 1000.0 / double(state.iterations()));
}

void BM_CaretMoveWithoutHandler(benchmark::State &state)
{
    frmDocument *doc = formattedDocument(state.range(0));
    RichTextBox *box = doc->rtfText;
    const int end = box->document()->characterCount() - 1;
    int i = 0;
    box->blockSignals(true);
    for (auto _ : state) {
        selectBuilt(box, int((qint64(i) * 7919) % end), int((qint64(i) * 7919) % end));
        ++i;
    }
    box->blockSignals(false);
}

void BM_SelChangeAfterSelectAll(benchmark::State &state)
{
    frmDocument *doc = formattedDocument(state.range(0));
    RichTextBox *box = doc->rtfText;
    const int end = box->document()->characterCount() - 1;
    bool forward = true;
    qint64 handlerNs = 0;
    QElapsedTimer t;
    for (auto _ : state) {
        // Forward and backward alternate so that each is a new selection.
        box->blockSignals(true);
        if (forward)
            selectBuilt(box, 0, end);
        else
            selectBuilt(box, end, 0);
        box->blockSignals(false);
        forward = !forward;
        t.start();
        doc->rtfText_SelChange();
        handlerNs += t.nsecsElapsed();
    }
    state.counters["handler_ms"] = benchmark::Counter(double(handlerNs) / 1e6 / double(state.iterations()));
    state.counters["fragments"] = [&] {
        int n = 0;
        for (QTextBlock b = box->document()->firstBlock(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                ++n;
        return n;
    }();
}

// The floor for select-all: one pass reading every format run's char format.
void BM_OnePassOverFormatRuns(benchmark::State &state)
{
    frmDocument *doc = formattedDocument(state.range(0));
    const QTextDocument *d = doc->rtfText->document();
    for (auto _ : state) {
        int bold = 0;
        for (QTextBlock b = d->firstBlock(); b.isValid(); b = b.next()) {
            benchmark::DoNotOptimize(b.blockFormat().alignment());
            for (auto it = b.begin(); !it.atEnd(); ++it)
                bold += it.fragment().charFormat().fontWeight() > QFont::Medium;
        }
        benchmark::DoNotOptimize(bold);
    }
}

constexpr qsizetype KB = 1024;
constexpr qsizetype MB = 1024 * 1024;

} // namespace

BENCHMARK(BM_AssignOnce)->Args({MB, 0})->Args({MB, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GapFill26)->Args({MB, 0})->Args({MB, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextWriteReadPairs)->Arg(MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoHistoryMemory)->Args({10 * MB, 0})->Args({10 * MB, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UndoOfGapFill)->Args({MB, 0})->Args({MB, 1})->Args({10 * MB, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelChangeAfterCaretMove)->Arg(10 * KB)->Arg(MB)->Arg(10 * MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelChangeHandlerOnly)->Arg(10 * KB)->Arg(MB)->Arg(10 * MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaretMoveWithoutHandler)->Arg(10 * KB)->Arg(MB)->Arg(10 * MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelChangeAfterSelectAll)->Arg(10 * KB)->Arg(MB)->Arg(10 * MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePassOverFormatRuns)->Arg(10 * KB)->Arg(MB)->Arg(10 * MB)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FormattingHost host;
    MainWindow = &host;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    documents().clear();
    MainWindow = nullptr;
    return 0;
}
