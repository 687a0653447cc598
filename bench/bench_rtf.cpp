// RTF reader and writer throughput on files of about 1 MB and 10 MB that
// LibreOffice, AbiWord and pandoc write from one generated HTML text (made
// at start-up, sized by a small trial conversion first). In the same run:
// reading the file's bytes once (the floor), and the two programs' own
// conversion to plain text (soffice --convert-to txt, abiword --to=txt).
// Peak memory of one read is measured in a forked child (VmHWM after
// resetting it), so earlier allocations do not hide it.
// Times are of the call alone (manual time): the model's destruction is not
// part of reading. "MB/s" counts 10^6 bytes of RTF a second.
// With MIRVO_BENCH_RTF_DIR set, the RTF files are kept in that folder and
// taken from there on the next run instead of being made again.
#include "rtf/Rtf.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Sample {
    QString producer; // "LibreOffice", "AbiWord", "pandoc"
    QString label;    // "1MB", "10MB"
    QString path;
    QByteArray data;
    qint64 peakExtraKb = -1; // memory a read adds on top of the loaded input
};

QTemporaryDir *g_dir = nullptr;
QString g_keepDir; // MIRVO_BENCH_RTF_DIR: where made files are kept, or empty
QList<Sample> g_samples;
std::map<std::string, double> g_seconds; // benchmark name -> seconds per iteration

QString profileUrl()
{
    return QUrl::fromLocalFile(g_dir->filePath(QStringLiteral("office-profile"))).toString();
}

bool runProgram(const QString &program, const QStringList &args, int timeoutMs = 600000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Italian school text with bold, italic and underlined words and every alignment.
QByteArray makeHtml(int paragraphs)
{
    static const char *const words[] = {
        "il", "gatto", "dorme", "sul", "divano", "mentre", "la", "pioggia", "cade", "piano", "sulle", "finestre",
        "della", "casa", "perché", "oggi", "nessuno", "esce", "città", "università", "caffè", "più", "già", "però",
        "così", "bambini", "scuola", "maestra", "quaderno", "matita", "lavagna", "giardino", "montagna", "mare",
        "estate", "inverno", "primavera", "€", "«parola»", "l'età", "è", "{graffe}", "50%"};
    static const char *const align[] = {"left", "center", "right", "justify"};
    std::mt19937 gen(11);
    QByteArray html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Testo</title></head><body>\n";
    for (int p = 0; p < paragraphs; ++p) {
        html += "<p style=\"text-align:";
        html += align[p % 4];
        html += "\">";
        const int n = 20 + int(gen() % 60);
        for (int k = 0; k < n; ++k) {
            if (k)
                html += ' ';
            const QByteArray w = words[gen() % std::size(words)];
            const unsigned r = gen() % 100;
            if (r < 5)
                html += "<b>" + w + "</b>";
            else if (r < 10)
                html += "<i>" + w + "</i>";
            else if (r < 13)
                html += "<u>" + w + "</u>";
            else if (r < 14)
                html += "<b><i>" + w + "</i></b>";
            else
                html += w;
        }
        html += ".</p>\n";
    }
    html += "</body></html>\n";
    return html;
}

// Converts html to RTF with one producer; returns the RTF file's path or an empty string.
QString produce(const QString &producer, const QByteArray &html, const QString &name)
{
    const QString in = g_dir->filePath(name + QStringLiteral(".html"));
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly) || f.write(html) != html.size())
        return {};
    f.close();
    const QString outDir = g_dir->filePath(producer);
    QDir().mkpath(outDir);
    const QString out = outDir + '/' + name + QStringLiteral(".rtf");
    bool ok = false;
    if (producer == QLatin1String("LibreOffice")) {
        ok = runProgram(QStringLiteral("soffice"),
                        {QStringLiteral("-env:UserInstallation=") + profileUrl(), QStringLiteral("--headless"),
                         QStringLiteral("--norestore"), QStringLiteral("--infilter=HTML (StarWriter)"),
                         QStringLiteral("--convert-to"), QStringLiteral("rtf"), QStringLiteral("--outdir"), outDir, in});
    } else if (producer == QLatin1String("AbiWord")) {
        ok = runProgram(QStringLiteral("abiword"), {QStringLiteral("--to=rtf"), QStringLiteral("--to-name=") + out, in});
    } else {
        ok = runProgram(QStringLiteral("pandoc"),
                        {QStringLiteral("-f"), QStringLiteral("html"), QStringLiteral("-t"), QStringLiteral("rtf"),
                         QStringLiteral("-s"), QStringLiteral("-o"), out, in});
    }
    return ok && QFileInfo::exists(out) ? out : QString();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint64 statusKb(const char *key)
{
    const QByteArray status = readFile(QStringLiteral("/proc/self/status"));
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Peak memory that one read adds, measured in a child process.
qint64 measurePeakExtraKb(const QByteArray &data)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        qint64 result = -1;
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly) && clear.write("5") == 1) {
            clear.close();
            const qint64 base = statusKb("VmRSS:");
            {
                const rtf::ReadResult r = rtf::read(data);
                benchmark::DoNotOptimize(r.document.paragraphs.size());
            }
            result = statusKb("VmHWM:") - base;
        }
        (void)!write(fds[1], &result, sizeof result);
        _exit(0);
    }
    close(fds[1]);
    qint64 result = -1;
    if (pid < 0 || read(fds[0], &result, sizeof result) != sizeof result)
        result = -1;
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return result;
}

void prepare()
{
    const struct {
        const char *producer;
        const char *program;
    } producers[] = {{"LibreOffice", "soffice"}, {"AbiWord", "abiword"}, {"pandoc", "pandoc"}};
    const struct {
        const char *label;
        qint64 bytes;
    } sizes[] = {{"1MB", 1000000}, {"10MB", 10000000}};
    for (const auto &p : producers) {
        const QString producer = QString::fromLatin1(p.producer);
        if (QStandardPaths::findExecutable(QString::fromLatin1(p.program)).isEmpty()) {
            std::fprintf(stderr, "%s not installed: no %s files\n", p.program, p.producer);
            continue;
        }
        // A trial of 1000 paragraphs gives the bytes per paragraph of this
        // producer; made only when a file has to be made.
        qint64 trialSize = -1;
        for (const auto &s : sizes) {
            const QString name = producer + '-' + QString::fromLatin1(s.label);
            const QString kept = g_keepDir.isEmpty() ? QString() : g_keepDir + '/' + name + QStringLiteral(".rtf");
            QString path;
            if (!kept.isEmpty() && QFileInfo(kept).size() > 0) {
                path = kept;
            } else {
                if (trialSize < 0) {
                    const QString trial = produce(producer, makeHtml(1000), producer + QStringLiteral("-trial"));
                    trialSize = trial.isEmpty() ? 0 : QFileInfo(trial).size();
                }
                if (trialSize <= 0) {
                    std::fprintf(stderr, "%s failed to write RTF\n", p.program);
                    break;
                }
                const int paragraphs = int(qMax<qint64>(1, 1000 * s.bytes / trialSize));
                path = produce(producer, makeHtml(paragraphs), name);
                if (path.isEmpty()) {
                    std::fprintf(stderr, "%s failed on %s\n", p.program, qPrintable(name));
                    continue;
                }
                if (!kept.isEmpty() && QDir().mkpath(g_keepDir) && QFile::copy(path, kept))
                    path = kept;
            }
            Sample sample{producer, QString::fromLatin1(s.label), path, readFile(path)};
            sample.peakExtraKb = measurePeakExtraKb(sample.data);
            std::fprintf(stderr, "%s: %.2f MB\n", qPrintable(name), sample.data.size() / 1e6);
            g_samples.append(sample);
        }
    }
}

std::string nameOf(const char *what, const Sample &s)
{
    return std::string(what) + '/' + s.producer.toStdString() + '/' + s.label.toStdString();
}

void record(const std::string &name, double seconds, benchmark::State &state)
{
    if (state.iterations() > 0)
        g_seconds[name] = seconds / double(state.iterations());
}

void BM_Read(benchmark::State &state, const Sample *s, std::string name)
{
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        rtf::ReadResult r = rtf::read(s->data);
        benchmark::DoNotOptimize(r.document.paragraphs.data());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds); // the model's destruction is not reading
        total += seconds;
    }
    state.SetBytesProcessed(state.iterations() * s->data.size());
    state.counters["peak_extra_MB"] = s->peakExtraKb / 1024.0;
    state.counters["peak_x_file"] = s->peakExtraKb * 1024.0 / s->data.size();
    record(name, total, state);
}

void BM_Write(benchmark::State &state, const Sample *s, std::string name)
{
    const rtf::Document doc = rtf::read(s->data).document;
    qint64 written = 0;
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const QByteArray out = rtf::write(doc);
        benchmark::DoNotOptimize(out.data());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        total += seconds;
        written = out.size();
    }
    state.SetBytesProcessed(state.iterations() * written);
    record(name, total, state);
}

// The floor: the file's bytes read once (from the page cache).
void BM_ReadBytes(benchmark::State &state, const Sample *s, std::string name)
{
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QByteArray bytes = readFile(s->path);
        benchmark::DoNotOptimize(bytes.data());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.SetBytesProcessed(state.iterations() * s->data.size());
    record(name, total, state);
}

void BM_Program(benchmark::State &state, const Sample *s, std::string name, QString program)
{
    const QString outDir = g_dir->filePath(QStringLiteral("txt-") + program);
    QDir().mkpath(outDir);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        bool ok;
        if (program == QLatin1String("soffice")) {
            ok = runProgram(program, {QStringLiteral("-env:UserInstallation=") + profileUrl(), QStringLiteral("--headless"),
                                      QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                                      QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), outDir, s->path});
        } else {
            ok = runProgram(program, {QStringLiteral("--to=txt"),
                                      QStringLiteral("--to-name=") + outDir + '/' + QFileInfo(s->path).completeBaseName() + ".txt",
                                      s->path});
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!ok) {
            state.SkipWithError("the conversion failed");
            return;
        }
        state.SetIterationTime(seconds);
        g_seconds[name] = seconds;
    }
    state.SetBytesProcessed(state.iterations() * s->data.size());
}

void printSummary()
{
    std::printf("\n%-12s %-5s %8s %10s %9s %10s %10s %10s %9s %9s %10s\n", "producer", "size", "MB", "read ms", "read MB/s",
                "write ms", "bytes ms", "soffice s", "x soffice", "abiword s", "x abiword");
    for (const Sample &s : g_samples) {
        const auto get = [&](const char *what) {
            const auto it = g_seconds.find(nameOf(what, s));
            return it == g_seconds.end() ? -1.0 : it->second;
        };
        const double rd = get("read"), wr = get("write"), by = get("bytes"), so = get("soffice_txt"), ab = get("abiword_txt");
        const double mb = s.data.size() / 1e6;
        std::printf("%-12s %-5s %8.2f %10.2f %9.1f %10.2f %10.3f %10.2f %9.0f %9.2f %10.0f   read/bytes %.1f  "
                    "write/bytes %.1f  peak %.2fx\n",
                    qPrintable(s.producer), qPrintable(s.label), mb, rd * 1e3, rd > 0 ? mb / rd : 0, wr * 1e3, by * 1e3, so,
                    rd > 0 && so > 0 ? so / rd : 0, ab, rd > 0 && ab > 0 ? ab / rd : 0, by > 0 ? rd / by : 0, by > 0 ? wr / by : 0,
                    s.peakExtraKb * 1024.0 / s.data.size());
    }
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    g_dir = &dir;
    g_keepDir = qEnvironmentVariable("MIRVO_BENCH_RTF_DIR");
    prepare();
    const bool haveOffice = !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
    const bool haveAbiword = !QStandardPaths::findExecutable(QStringLiteral("abiword")).isEmpty();
    for (const Sample &s : std::as_const(g_samples)) {
        benchmark::RegisterBenchmark(nameOf("read", s).c_str(), BM_Read, &s, nameOf("read", s))->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(nameOf("write", s).c_str(), BM_Write, &s, nameOf("write", s))->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(nameOf("bytes", s).c_str(), BM_ReadBytes, &s, nameOf("bytes", s))->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    for (const Sample &s : std::as_const(g_samples)) {
        if (haveOffice)
            benchmark::RegisterBenchmark(nameOf("soffice_txt", s).c_str(), BM_Program, &s, nameOf("soffice_txt", s), QStringLiteral("soffice"))
                ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
        if (haveAbiword)
            benchmark::RegisterBenchmark(nameOf("abiword_txt", s).c_str(), BM_Program, &s, nameOf("abiword_txt", s), QStringLiteral("abiword"))
                ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
