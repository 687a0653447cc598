// Big documents: how the program copes with long texts. On RTF files of
// about 100 KB, 1 MB and 10 MB written by LibreOffice, AbiWord and pandoc
// (made once by those programs and cached in the build tree), it measures,
// offscreen on the real classes:
//
//   Open     what the Open command does after its dialog: LoadFile, the text
//            snapshot and the caption, until the program is idle and the
//            document laid out (see BenchIdle.h);
//   Save     SaveFile of the loaded document;
//   Key      one typed character in the middle of the document: the key
//            press and release sent to the control, then a forced repaint of
//            its viewport;
//   SelAll   selectAll() with the document window's selection-change handler
//            that it triggers (a real toolbar, MainWindow set);
//   Gap      the gap-fill generator on the file's 26 marked words, until idle;
//   Shred    the sentence shredder, until idle;
//   Restore  the restore of the opened text after a shredding, until idle;
//   Peak     VmHWM of a fresh process that opens the file and runs each of
//            the above once; its limit is 5 times the file size plus the
//            footprint of the same process with an empty document.
//
// Each file is measured in child processes of this same executable (one for
// the timings, one for the peak memory), so that one file's heap does not
// weigh on the next. The same files then go through
// "soffice --headless --convert-to txt" and "abiword --to=txt": wall time of
// the whole process and its peak resident size from wait4.
//
// Options (besides Google Benchmark's own, which apply to each run):
//   --mirvo_reps=N        repetitions of each measurement in a child
//                         (default 5)
//   --mirvo_runs=N        timing children per file (default 3); the table
//                         shows the median of their medians
//   --mirvo_tool_reps=N   repetitions of each office conversion (default 3)
//   --mirvo_writers=a,b   libreoffice,abiword,pandoc (default: all three)
//   --mirvo_sizes=a,b     100k,1m,10m (default: all three)
//   --mirvo_tools=0       leave out the office programs
//   --mirvo_cache=DIR     where the test files are kept
//   --mirvo_photos=1      instead, the photo document (see
//                         big_documents_photos.h): Open and Save until idle,
//                         and peak memory after both, whose limit is twice
//                         the file size plus the empty footprint; skipped
//                         with a note when soffice is missing
#include "document/DocumentHost.h"
#include "exercise/Engine.h"
#include "document/RichTextBox.h"
#include "platform/Toolbar.h"
#include "../tests/document/DocumentTestSupport.h"
#include "document/frmDocument.h"

#include "BenchIdle.h"
#include "big_documents_corpus.h"
#include "big_documents_photos.h"
#include "big_documents_process.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using exercise::ActiveControl;
using exercise::BuildGapFill;
using exercise::EngineTables;
using exercise::ExerciseControl;
using exercise::RestoreText;
using exercise::ShredSentences;
using exercise::SplitMixRandom;
using exercise::TakeSnapshot;

#ifndef MIRVO_BIG_DOCUMENTS_CACHE
#define MIRVO_BIG_DOCUMENTS_CACHE "big_documents"
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int reps = 5;
    int toolReps = 3;
    int runs = 3;
    QStringList writers{QStringLiteral("libreoffice"), QStringLiteral("abiword"), QStringLiteral("pandoc")};
    QStringList sizes{QStringLiteral("100k"), QStringLiteral("1m"), QStringLiteral("10m")};
    bool tools = true;
    QString cache = QStringLiteral(MIRVO_BIG_DOCUMENTS_CACHE);
    QString childFile;  // timings of one file
    QString memoryFile; // peak memory of one file
    bool empty = false; // footprint with an empty document
    bool photos = false;
};

// ---------------------------------------------------------------------------
// The document window under test.
// ---------------------------------------------------------------------------

class Session {
public:
    explicit Session(QString file) : m_file(std::move(file))
    {
        MainWindow = &m_host;
        m_host.bar.show();
        // About the size of a document window in a maximised main window.
        m_doc.setScaleSize(14000, 9000);
        m_doc.show();
        m_doc.activateWindow();
        m_doc.rtfText->setFocus();
        QObject::connect(m_doc.rtfText, &RichTextBox::SelChange, [this] { ++selChanges; });
        waitIdleAndLaidOut(box());
    }
    ~Session() { MainWindow = nullptr; }

    RichTextBox *box() { return m_doc.rtfText; }
    const QString &file() const { return m_file; }
    EngineTables tables;
    SplitMixRandom rnd;
    int selChanges = 0;

    ActiveControl active()
    {
        return [this]() -> ExerciseControl * { return box(); };
    }

    // What the Open command does once the dialog has given the path.
    void open()
    {
        box()->LoadFile(m_file);
        TakeSnapshot(*box(), tables);
        m_doc.setCaption(m_file);
        waitIdleAndLaidOut(box());
        m_fresh = true;
    }

    void clear()
    {
        box()->setText(QString());
        waitIdleAndLaidOut(box());
        m_fresh = false;
    }

    // The file as opened, loading it again when a command has changed it.
    void ensureFresh()
    {
        if (!m_fresh)
            open();
    }
    void changed() { m_fresh = false; }

    void caretToMiddle()
    {
        QTextCursor c(box()->document());
        c.setPosition(box()->document()->characterCount() / 2);
        // At a word's start, so that the typed letter lands between words.
        c.movePosition(QTextCursor::StartOfWord);
        box()->setTextCursor(c);
        box()->ensureCursorVisible();
        waitIdleAndLaidOut(box());
    }

    void sendKey(Qt::Key key, const QString &text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(box(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(box(), &release);
    }

    QString savePath() const { return m_tmp.filePath(QStringLiteral("saved.rtf")); }

private:
    QString m_file;
    FormattingHost m_host;
    frmDocument m_doc;
    QTemporaryDir m_tmp;
    bool m_fresh = false;
};

Session *g_session = nullptr;

template <class F>
double timed(F &&f)
{
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs f as the timed part; a ControlError or ExerciseError ends the
// benchmark with the error.
template <class F>
bool measure(benchmark::State &state, F &&f)
{
    try {
        state.SetIterationTime(timed(f));
        return true;
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return false;
    }
}

// Whether the last paragraph has its lines, read without asking the layout.
bool laidOut(RichTextBox *box)
{
    return box->document()->lastBlock().layout()->lineCount() > 0;
}

void BM_Open(benchmark::State &state)
{
    Session &s = *g_session;
    for (auto _ : state) {
        s.clear();
        if (!measure(state, [&] { s.open(); }))
            break;
        if (!laidOut(s.box())) {
            state.SkipWithError("idle before the layout reached the end");
            break;
        }
    }
    state.counters["blocks"] = s.box()->document()->blockCount();
    state.counters["chars"] = s.box()->document()->characterCount();
}

void BM_Save(benchmark::State &state)
{
    Session &s = *g_session;
    s.ensureFresh();
    for (auto _ : state) {
        if (!measure(state, [&] {
                s.box()->SaveFile(s.savePath());
                waitIdleAndLaidOut(s.box());
            }))
            break;
    }
    state.counters["saved_bytes"] = double(QFileInfo(s.savePath()).size());
}

void BM_Key(benchmark::State &state)
{
    Session &s = *g_session;
    s.ensureFresh();
    for (auto _ : state) {
        s.caretToMiddle();
        if (!measure(state, [&] {
                s.sendKey(Qt::Key_X, QStringLiteral("x"));
                s.box()->viewport()->repaint();
            }))
            break;
        // The character goes again, so that the file stays as opened.
        s.sendKey(Qt::Key_Backspace, QString());
        waitIdleAndLaidOut(s.box());
    }
}

void BM_SelAll(benchmark::State &state)
{
    Session &s = *g_session;
    s.ensureFresh();
    for (auto _ : state) {
        s.caretToMiddle();
        const int before = s.selChanges;
        if (!measure(state, [&] { s.box()->selectAll(); }))
            break;
        if (s.selChanges == before) {
            state.SkipWithError("select-all raised no SelChange");
            break;
        }
        waitIdleAndLaidOut(s.box());
    }
}

void BM_Gap(benchmark::State &state)
{
    Session &s = *g_session;
    for (auto _ : state) {
        s.ensureFresh();
        if (!measure(state, [&] {
                BuildGapFill(s.active(), s.tables, s.rnd);
                waitIdleAndLaidOut(s.box());
            }))
            break;
        s.changed();
        if (s.tables.GapCount != 26) {
            state.SkipWithError("the file does not hold 26 marked words");
            break;
        }
    }
}

void BM_Shred(benchmark::State &state)
{
    Session &s = *g_session;
    for (auto _ : state) {
        s.ensureFresh();
        const QString before = s.box()->Text();
        if (!measure(state, [&] {
                ShredSentences(s.active(), s.tables, s.rnd);
                waitIdleAndLaidOut(s.box());
            }))
            break;
        s.changed();
        if (s.box()->Text() == before) {
            state.SkipWithError("the shredder left the text unchanged");
            break;
        }
    }
}

void BM_Restore(benchmark::State &state)
{
    Session &s = *g_session;
    for (auto _ : state) {
        s.ensureFresh();
        try {
            ShredSentences(s.active(), s.tables, s.rnd);
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            break;
        }
        waitIdleAndLaidOut(s.box());
        if (!measure(state, [&] {
                RestoreText(s.active(), s.tables);
                waitIdleAndLaidOut(s.box());
            }))
            break;
        s.changed();
    }
}

// ---------------------------------------------------------------------------
// Results: medians of the repetitions, handed from child to parent as lines
// "MIRVO name seconds" on standard output (the usual report goes to stderr).
// ---------------------------------------------------------------------------

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    std::map<std::string, std::map<std::string, double>> counters;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (!median && !single)
                continue;
            const std::string name = r.run_name.function_name;
            seconds[name] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            for (const auto &[k, c] : r.counters)
                counters[name][k] = c.value;
        }
    }
};

void registerTimed(const char *name, void (*fn)(benchmark::State &), int reps, int iterations,
                   benchmark::TimeUnit unit)
{
    benchmark::RegisterBenchmark(name, fn)
        ->UseManualTime()
        ->Iterations(iterations)
        ->Repetitions(reps)
        ->ReportAggregatesOnly(true)
        ->Unit(unit);
}

long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray k(key);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(k))
            return line.mid(k.size()).trimmed().split(' ').first().toLong();
    return 0;
}

long vmHwmKb()
{
    return statusKb("VmHWM:");
}

// Where the memory goes, on stderr.
void stage(const char *what)
{
    std::fprintf(stderr, "  %-24s resident %7.1f MB, peak %7.1f MB\n", what, statusKb("VmRSS:") / 1024.0,
                 vmHwmKb() / 1024.0);
}

void ensurePlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

int runTimingChild(const Options &o, int argc, char **argv)
{
    ensurePlatform();
    QApplication app(argc, argv);
    Session session(o.childFile);
    g_session = &session;
    benchmark::Initialize(&argc, argv);
    registerTimed("Open", BM_Open, o.reps, 1, benchmark::kMillisecond);
    registerTimed("Save", BM_Save, o.reps, 1, benchmark::kMillisecond);
    if (!o.photos) {
        registerTimed("Key", BM_Key, o.reps, 5, benchmark::kMillisecond);
        registerTimed("SelAll", BM_SelAll, o.reps, 5, benchmark::kMillisecond);
        registerTimed("Gap", BM_Gap, o.reps, 1, benchmark::kMillisecond);
        registerTimed("Shred", BM_Shred, o.reps, 1, benchmark::kMillisecond);
        registerTimed("Restore", BM_Restore, o.reps, 1, benchmark::kMillisecond);
    }
    CollectingReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const auto &[name, s] : reporter.seconds)
        std::printf("MIRVO %s %.9f\n", name.c_str(), s);
    for (const auto &[name, cs] : reporter.counters)
        for (const auto &[k, v] : cs)
            std::printf("MIRVO %s.%s %.0f\n", name.c_str(), k.c_str(), v);
    std::fflush(stdout);
    g_session = nullptr;
    return 0;
}

// One pass of everything, then the high-water mark of the resident size.
int runMemoryChild(const Options &o, int argc, char **argv)
{
    ensurePlatform();
    QApplication app(argc, argv);
    Session s(o.memoryFile);
    const long empty = vmHwmKb();
    if (!o.empty) {
        try {
            stage("empty document");
            s.open();
            stage("open");
            s.box()->SaveFile(s.savePath());
            waitIdleAndLaidOut(s.box());
            stage("save");
            if (o.photos) {
                std::printf("MIRVO empty_kb %ld\nMIRVO peak_kb %ld\n", empty, vmHwmKb());
                std::fflush(stdout);
                return 0;
            }
            s.caretToMiddle();
            s.sendKey(Qt::Key_X, QStringLiteral("x"));
            s.box()->viewport()->repaint();
            stage("keystroke");
            s.box()->selectAll();
            waitIdleAndLaidOut(s.box());
            stage("select-all");
            BuildGapFill(s.active(), s.tables, s.rnd);
            waitIdleAndLaidOut(s.box());
            stage("gap-fill");
            s.open();
            stage("open again");
            ShredSentences(s.active(), s.tables, s.rnd);
            waitIdleAndLaidOut(s.box());
            stage("shredding");
            RestoreText(s.active(), s.tables);
            waitIdleAndLaidOut(s.box());
            stage("restore");
        } catch (const std::exception &e) {
            std::fprintf(stderr, "big documents: %s\n", e.what());
            return 1;
        }
    }
    std::printf("MIRVO empty_kb %ld\nMIRVO peak_kb %ld\n", empty, vmHwmKb());
    std::fflush(stdout);
    return 0;
}

// ---------------------------------------------------------------------------
// The parent: the files, the children, the office programs, the table.
// ---------------------------------------------------------------------------

std::map<std::string, double> parseResults(const QByteArray &out)
{
    std::map<std::string, double> values;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 3 && parts[0] == "MIRVO")
            values[parts[1].toStdString()] = parts[2].toDouble();
    }
    return values;
}

QString selfPath()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? QString::fromLocal8Bit(buffer, n) : QString();
}

struct ToolContext {
    QString tool; // "soffice" or "abiword"
    QString file;
    QString outDir;
    QString profile; // soffice's own profile, shared by the timed runs
};

std::vector<std::unique_ptr<ToolContext>> g_toolContexts;

bigdoc::ProcessResult runTool(const ToolContext &c)
{
    if (c.tool == QLatin1String("soffice"))
        return bigdoc::runProcess({QStringLiteral("soffice"), QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                   QStringLiteral("-env:UserInstallation=file://") + c.profile,
                                   QStringLiteral("--convert-to"), QStringLiteral("txt"), QStringLiteral("--outdir"),
                                   c.outDir, c.file});
    return bigdoc::runProcess({QStringLiteral("abiword"), QStringLiteral("--to=txt"), QStringLiteral("-o"),
                               c.outDir + QStringLiteral("/out.txt"), c.file});
}

void BM_Tool(benchmark::State &state, const ToolContext *c)
{
    long peak = 0;
    for (auto _ : state) {
        const bigdoc::ProcessResult r = runTool(*c);
        if (!r.started || r.exitCode != 0) {
            state.SkipWithError("the conversion failed");
            break;
        }
        state.SetIterationTime(r.seconds);
        peak = std::max(peak, r.maxRssKb);
    }
    state.counters["peak_kb"] = double(peak);
}

QString fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

int runParent(const Options &o, int argc, char **argv)
{
    const std::vector<bigdoc::CorpusFile> files
        = o.photos ? bigdoc::ensurePhotoCorpus(o.cache) : bigdoc::ensureCorpus(o.cache, o.writers, o.sizes);
    if (files.empty() && o.photos) {
        std::fprintf(stderr, "big documents: no photo documents, skipped\n");
        return 0;
    }
    if (files.empty()) {
        std::fprintf(stderr, "big documents: no test files\n");
        return 1;
    }
    const QString self = selfPath();
    QStringList passOn; // Google Benchmark's options go to every child
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_", 12) == 0)
            passOn << QString::fromLocal8Bit(argv[i]);

    // The footprint of the program with an empty document (median of three).
    std::vector<long> empties;
    for (int i = 0; i < 3; ++i) {
        const auto r = bigdoc::runProcess({self, QStringLiteral("--mirvo_empty")}, bigdoc::Output::Capture, false);
        empties.push_back(long(parseResults(r.output)["peak_kb"]));
    }
    std::sort(empties.begin(), empties.end());
    const long emptyKb = empties[1];

    struct Row {
        bigdoc::CorpusFile file;
        std::map<std::string, double> t;
        long peakKb = 0;
        std::map<QString, std::pair<double, double>> tools; // tool -> seconds, peak kB
    };
    std::vector<Row> rows;
    for (const bigdoc::CorpusFile &f : files) {
        std::fprintf(stderr, "\n== %s %s (%lld bytes)\n", qPrintable(f.writer), qPrintable(f.size),
                     static_cast<long long>(f.bytes));
        Row row{f, {}, 0, {}};
        QStringList args{self, QStringLiteral("--mirvo_child=") + f.path,
                         QStringLiteral("--mirvo_reps=%1").arg(o.reps)};
        const QStringList photos = o.photos ? QStringList{QStringLiteral("--mirvo_photos=1")} : QStringList();
        args += passOn + photos;
        // Several children, since one process can be slower than the next
        // as a whole (where it runs on a shared machine); the median of
        // their medians goes into the table.
        std::map<std::string, std::vector<double>> runs;
        for (int run = 0; run < o.runs; ++run)
            for (const auto &[k, v] : parseResults(bigdoc::runProcess(args, bigdoc::Output::Capture, false).output))
                runs[k].push_back(v);
        for (auto &[k, v] : runs) {
            std::sort(v.begin(), v.end());
            row.t[k] = v[v.size() / 2];
        }
        const auto mem = parseResults(
            bigdoc::runProcess(QStringList{self, QStringLiteral("--mirvo_memory=") + f.path} + photos,
                               bigdoc::Output::Capture, false)
                .output);
        row.peakKb = long(mem.count("peak_kb") ? mem.at("peak_kb") : 0);
        rows.push_back(row);
    }

    if (o.photos) {
        // Open under 1 s, Save under 0.5 s, peak under twice the file plus the empty footprint.
        QString table = QStringLiteral("\nPhoto document: medians of %1 processes x %2 repetitions; \"!\" = over the aim\n"
                                       "Empty document footprint: %3 MB\n\n")
                            .arg(o.runs)
                            .arg(o.reps)
                            .arg(fixed(emptyKb / 1024.0, 1));
        table += QStringLiteral("%1 %2 %3 %4 %5\n")
                     .arg(QStringLiteral("file"), -22)
                     .arg(QStringLiteral("MB"), 8)
                     .arg(QStringLiteral("Open s"), 9)
                     .arg(QStringLiteral("Save s"), 9)
                     .arg(QStringLiteral("Peak MB (limit)"), 18);
        for (const Row &r : rows) {
            const auto t = [&](const char *k) { return r.t.count(k) ? r.t.at(k) : -1.0; };
            const double limitKb = 2.0 * r.file.bytes / 1024.0 + emptyKb;
            const auto mark = [](bool miss) { return miss ? QStringLiteral("!") : QStringLiteral(" "); };
            table += QStringLiteral("%1 %2 %3%4 %5%6 %7\n")
                         .arg(QStringLiteral("%1-%2").arg(r.file.writer, r.file.size), -22)
                         .arg(fixed(r.file.bytes / 1e6, 1), 8)
                         .arg(fixed(t("Open"), 3), 8)
                         .arg(mark(t("Open") < 0 || t("Open") > 1.0))
                         .arg(fixed(t("Save"), 3), 8)
                         .arg(mark(t("Save") < 0 || t("Save") > 0.5))
                         .arg(QStringLiteral("%1 (%2)%3")
                                  .arg(fixed(r.peakKb / 1024.0, 0))
                                  .arg(fixed(limitKb / 1024.0, 0))
                                  .arg(mark(r.peakKb > limitKb)),
                              18);
        }
        table += QStringLiteral("\nOpen: LoadFile, snapshot and caption until idle and laid out. Save: SaveFile until idle.\n"
                                "Peak: VmHWM of a fresh process that opens and saves the file once.\n");
        std::fputs(qPrintable(table), stdout);
        return 0;
    }

    // The office programs on the same files, in this process.
    QTemporaryDir toolDir;
    QString profile = toolDir.filePath(QStringLiteral("profile"));
    if (o.tools) {
        const bool haveSoffice = bigdoc::haveProgram(QStringLiteral("soffice"));
        const bool haveAbiword = bigdoc::haveProgram(QStringLiteral("abiword"));
        if (haveSoffice) {
            // The first start of a new profile sets it up; that is not counted.
            ToolContext warm{QStringLiteral("soffice"), files.front().path, toolDir.path(), profile};
            runTool(warm);
        }
        for (const Row &row : rows) {
            for (const QString &tool : {QStringLiteral("soffice"), QStringLiteral("abiword")}) {
                if ((tool == QLatin1String("soffice") && !haveSoffice) || (tool == QLatin1String("abiword") && !haveAbiword))
                    continue;
                g_toolContexts.push_back(std::make_unique<ToolContext>(
                    ToolContext{tool, row.file.path, toolDir.path(), profile}));
                const std::string name =
                    QStringLiteral("%1_txt/%2-%3").arg(tool, row.file.writer, row.file.size).toStdString();
                benchmark::RegisterBenchmark(name.c_str(), BM_Tool, g_toolContexts.back().get())
                    ->UseManualTime()
                    ->Iterations(1)
                    ->Repetitions(o.toolReps)
                    ->ReportAggregatesOnly(true)
                    ->Unit(benchmark::kMillisecond);
            }
        }
        benchmark::Initialize(&argc, argv);
        CollectingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        benchmark::Shutdown();
        for (Row &row : rows) {
            for (const QString &tool : {QStringLiteral("soffice"), QStringLiteral("abiword")}) {
                const std::string name =
                    QStringLiteral("%1_txt/%2-%3").arg(tool, row.file.writer, row.file.size).toStdString();
                if (reporter.seconds.count(name))
                    row.tools[tool] = {reporter.seconds[name], reporter.counters[name]["peak_kb"]};
            }
        }
    }

    // The table. Times are medians; "!" marks a figure over its aim.
    const auto mark = [](bool miss) { return miss ? QStringLiteral("!") : QStringLiteral(" "); };
    QString table;
    table += QStringLiteral("\nBig documents: medians of %1 processes x %2 repetitions (office programs: %3 runs); "
                            "\"!\" = over the aim\n")
                 .arg(o.runs)
                 .arg(o.reps)
                 .arg(o.toolReps);
    table += QStringLiteral("Empty document footprint: %1 MB\n\n").arg(fixed(emptyKb / 1024.0, 1));
    table += QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12\n")
                 .arg(QStringLiteral("file"), -18)
                 .arg(QStringLiteral("KB"), 6)
                 .arg(QStringLiteral("Open s"), 8)
                 .arg(QStringLiteral("Save s"), 8)
                 .arg(QStringLiteral("Key ms"), 8)
                 .arg(QStringLiteral("SelAll ms"), 10)
                 .arg(QStringLiteral("Gap s"), 8)
                 .arg(QStringLiteral("Shred s"), 8)
                 .arg(QStringLiteral("Restore s"), 10)
                 .arg(QStringLiteral("Peak MB (limit)"), 17)
                 .arg(QStringLiteral("soffice s/MB"), 14)
                 .arg(QStringLiteral("abiword s/MB"), 14);
    for (const Row &r : rows) {
        const double mb = r.file.bytes / (1024.0 * 1024.0);
        const bool big = r.file.size == QLatin1String("10m");
        const double openAim = big ? 1.5 : 0.15;
        const auto t = [&](const char *k) { return r.t.count(k) ? r.t.at(k) : -1.0; };
        const auto cell = [&](const char *k, double scale, int decimals, double aim, int width) {
            const double v = t(k);
            if (v < 0)
                return QStringLiteral("%1").arg(QStringLiteral("failed "), width);
            return QStringLiteral("%1%2").arg(fixed(v * scale, decimals), width - 1).arg(mark(aim > 0 && v > aim));
        };
        const double exerciseAim = big ? 0 : 0.5;
        const double limitKb = 5.0 * r.file.bytes / 1024.0 + emptyKb;
        QString tools;
        for (const QString &tool : {QStringLiteral("soffice"), QStringLiteral("abiword")}) {
            if (r.tools.count(tool))
                tools += QStringLiteral(" %1").arg(QStringLiteral("%1/%2")
                                                       .arg(fixed(r.tools.at(tool).first, 2),
                                                            fixed(r.tools.at(tool).second / 1024.0, 0)),
                                                   13);
            else
                tools += QStringLiteral(" %1").arg(QStringLiteral("-"), 13);
        }
        table += QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10%11\n")
                     .arg(QStringLiteral("%1-%2").arg(r.file.writer, r.file.size), -18)
                     .arg(r.file.bytes / 1024, 6)
                     .arg(cell("Open", 1, 3, openAim, 8))
                     .arg(cell("Save", 1, 3, 0, 8))
                     .arg(cell("Key", 1000, 2, 0.016, 8))
                     .arg(cell("SelAll", 1000, 1, 0.050, 10))
                     .arg(cell("Gap", 1, 3, exerciseAim, 8))
                     .arg(cell("Shred", 1, 3, exerciseAim, 8))
                     .arg(cell("Restore", 1, 3, exerciseAim, 10))
                     .arg(QStringLiteral("%1 (%2)%3")
                              .arg(fixed(r.peakKb / 1024.0, 0))
                              .arg(fixed(limitKb / 1024.0, 0))
                              .arg(mark(r.peakKb > limitKb)),
                          17)
                     .arg(tools);
        (void)mb;
    }
    table += QStringLiteral(
        "\nOpen: LoadFile, snapshot and caption until idle and laid out. Key: one key press and release in the\n"
        "middle, then a forced viewport repaint. SelAll: selectAll() with the selection-change handler.\n"
        "Gap, Shred, Restore: the command until idle and laid out. Peak: VmHWM of a fresh process doing each once;\n"
        "limit 5 x file size + empty footprint. Office programs: wall time of the whole conversion to text, peak RSS.\n");
    std::fputs(qPrintable(table), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    // Our options are taken out; the rest is for Google Benchmark.
    std::vector<char *> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        const auto value = [&](const char *name) -> std::optional<QString> {
            const QString prefix = QStringLiteral("--%1=").arg(QLatin1String(name));
            return a.startsWith(prefix) ? std::optional<QString>(a.mid(prefix.size())) : std::nullopt;
        };
        if (auto v = value("mirvo_reps"))
            o.reps = std::max(1, v->toInt());
        else if (auto v = value("mirvo_runs"))
            o.runs = std::max(1, v->toInt());
        else if (auto v = value("mirvo_tool_reps"))
            o.toolReps = std::max(1, v->toInt());
        else if (auto v = value("mirvo_writers"))
            o.writers = v->split(u',', Qt::SkipEmptyParts);
        else if (auto v = value("mirvo_sizes"))
            o.sizes = v->split(u',', Qt::SkipEmptyParts);
        else if (auto v = value("mirvo_tools"))
            o.tools = *v != QLatin1String("0");
        else if (auto v = value("mirvo_cache"))
            o.cache = *v;
        else if (auto v = value("mirvo_child"))
            o.childFile = *v;
        else if (auto v = value("mirvo_memory"))
            o.memoryFile = *v;
        else if (auto v = value("mirvo_photos"))
            o.photos = *v != QLatin1String("0");
        else if (a == QLatin1String("--mirvo_empty"))
            o.empty = true;
        else
            rest.push_back(argv[i]);
    }
    int n = int(rest.size());
    rest.push_back(nullptr);
    if (!o.childFile.isEmpty())
        return runTimingChild(o, n, rest.data());
    if (!o.memoryFile.isEmpty() || o.empty)
        return runMemoryChild(o, n, rest.data());
    return runParent(o, n, rest.data());
}
