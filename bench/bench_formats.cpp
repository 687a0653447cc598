// Word processors' formats against RTF, on the same content: 1 MB of text
// (2^20 characters) of the big-document benchmark's generated text, saved
// by LibreOffice as RTF, .docx and .odt.
//
//   Open/KIND     LoadFile into a shown document window until the program is
//                 idle and the document laid out (see BenchIdle.h);
//   Read/KIND     the file's bytes into the model: rtf::read, or
//                 formats::read (ZIP, XML, styles), without the editor;
//   soffice/KIND  "soffice --headless --convert-to txt" of the same file:
//                 the wall time of the whole process.
//
// The summary gives each format's Open against RTF's (aim: at most 1.5
// times) and LibreOffice's conversion against our reader (aim: at least 50
// times slower).
#include "document/RichTextBox.h"
#include "document/frmDocument.h"
#include "formats/Formats.h"
#include "rtf/Rtf.h"
#include "../tests/document/DocumentTestSupport.h"

#include "BenchIdle.h"
#include "big_documents_corpus.h"
#include "big_documents_process.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#ifndef MIRVO_BIG_DOCUMENTS_CACHE
#define MIRVO_BIG_DOCUMENTS_CACHE "big_documents"
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    std::string kind; // "rtf", "docx", "odt"
    QString path;
    QByteArray bytes;
};

std::vector<Sample> g_samples;
std::map<std::string, std::vector<double>> g_times; // name -> seconds per iteration
QString g_profile;

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void record(benchmark::State &state, const std::string &name, double s)
{
    state.SetIterationTime(s);
    g_times[name].push_back(s);
}

void BM_Open(benchmark::State &state, const Sample *s, std::string name)
{
    FormattingHost host;
    MainWindow = &host;
    host.bar.show();
    frmDocument doc;
    // About the size of a document window in a maximised main window.
    doc.setScaleSize(14000, 9000);
    doc.show();
    waitIdleAndLaidOut(doc.rtfText);
    for (auto _ : state) {
        doc.rtfText->setText(QString());
        waitIdleAndLaidOut(doc.rtfText);
        const auto start = Clock::now();
        doc.rtfText->LoadFile(s->path);
        waitIdleAndLaidOut(doc.rtfText);
        record(state, name, seconds(start));
    }
    state.counters["chars"] = doc.rtfText->document()->characterCount();
    MainWindow = nullptr;
}

void BM_Read(benchmark::State &state, const Sample *s, std::string name)
{
    model::Document doc;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (s->kind == "rtf") {
            rtf::ReadResult r = rtf::read(s->bytes);
            doc = std::move(r.document);
        } else {
            formats::ReadResult r = formats::read(s->bytes);
            if (r.error) {
                state.SkipWithError(qPrintable(*r.error));
                break;
            }
            doc = std::move(r.document);
        }
        record(state, name, seconds(start));
    }
    // What the editor is given: the same text, in as many runs and formats.
    state.counters["paragraphs"] = double(doc.paragraphs.size());
    state.counters["runs"] = double(doc.runs.size());
    state.counters["formats"] = double(doc.formats.size());
    state.counters["text"] = double(doc.plainText().size());
}

void BM_Soffice(benchmark::State &state, const Sample *s, std::string name)
{
    QTemporaryDir out;
    for (auto _ : state) {
        const bigdoc::ProcessResult r = bigdoc::runProcess(
            {QStringLiteral("soffice"), QStringLiteral("--headless"), QStringLiteral("--norestore"),
             QStringLiteral("-env:UserInstallation=file://") + g_profile, QStringLiteral("--convert-to"), QStringLiteral("txt"),
             QStringLiteral("--outdir"), out.path(), s->path});
        if (!r.started || r.exitCode != 0) {
            state.SkipWithError("soffice failed");
            break;
        }
        record(state, name, r.seconds);
    }
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The generated text as LibreOffice saves it as RTF, .docx and .odt, made
// once and kept in the cache folder.
bool prepare(const QString &cache)
{
    QDir().mkpath(cache);
    const QString base = QDir(cache).filePath(QStringLiteral("formats-text-1m-v1"));
    const QString source = base + QStringLiteral(".fodt");
    if (!QFileInfo::exists(source)) {
        QFile f(source);
        const QByteArray fodt = bigdoc::makeFodtOfText(qint64(1) << 20);
        if (!f.open(QIODevice::WriteOnly) || f.write(fodt) != fodt.size())
            return false;
    }
    for (const char *kind : {"rtf", "docx", "odt"}) {
        const QString path = base + u'.' + QLatin1String(kind);
        if (!QFileInfo::exists(path)) {
            const QString filter = QLatin1String(kind) == QLatin1String("docx") ? QStringLiteral("docx:MS Word 2007 XML") : QLatin1String(kind);
            bigdoc::runProcess({QStringLiteral("soffice"), QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                QStringLiteral("-env:UserInstallation=file://") + g_profile, QStringLiteral("--convert-to"), filter,
                                QStringLiteral("--outdir"), cache, source});
        }
        if (!QFileInfo::exists(path))
            return false;
        g_samples.push_back({kind, path, {}});
    }
    for (Sample &s : g_samples) {
        QFile f(s.path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        s.bytes = f.readAll();
    }
    return true;
}

void printSummary()
{
    const double openRtf = median(g_times["Open/rtf"]);
    std::printf("\n%-6s %10s %10s %12s %10s %12s %14s\n", "format", "file KB", "Open ms", "Open/RTF", "Read ms", "soffice ms",
                "soffice/Read");
    for (const Sample &s : g_samples) {
        const double open = median(g_times["Open/" + s.kind]);
        const double read = median(g_times["Read/" + s.kind]);
        const double office = median(g_times["soffice/" + s.kind]);
        std::printf("%-6s %10.0f %10.1f %12.2f %10.1f %12.0f %14.0f\n", s.kind.c_str(), s.bytes.size() / 1024.0, open * 1000,
                    openRtf > 0 ? open / openRtf : 0, read * 1000, office * 1000, read > 0 ? office / read : 0);
    }
    std::printf("\nAims: Open of .docx and .odt at most 1.5 times RTF's; soffice at least 50 times the reader's time.\n");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QTemporaryDir profile;
    g_profile = profile.path();
    if (!prepare(QStringLiteral(MIRVO_BIG_DOCUMENTS_CACHE))) {
        std::fprintf(stderr, "bench_formats: the test files could not be made (LibreOffice needed)\n");
        return 1;
    }
    for (const Sample &s : g_samples) {
        const std::string open = "Open/" + s.kind, read = "Read/" + s.kind;
        benchmark::RegisterBenchmark(open.c_str(), BM_Open, &s, open)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
        benchmark::RegisterBenchmark(read.c_str(), BM_Read, &s, read)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
    }
    // One warm-up conversion, so that the office's first start is not counted.
    bigdoc::runProcess({QStringLiteral("soffice"), QStringLiteral("--headless"), QStringLiteral("--norestore"),
                        QStringLiteral("-env:UserInstallation=file://") + g_profile, QStringLiteral("--convert-to"), QStringLiteral("txt"),
                        QStringLiteral("--outdir"), profile.path(), g_samples.front().path});
    for (const Sample &s : g_samples) {
        if (s.kind == "rtf")
            continue;
        const std::string name = "soffice/" + s.kind;
        benchmark::RegisterBenchmark(name.c_str(), BM_Soffice, &s, name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
