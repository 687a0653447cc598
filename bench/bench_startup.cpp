// Time from process start to the main window shown on screen: Mirvo's own
// start-up (splash, main window, first document, toolbar, menus) against a
// bare Qt program that shows an empty QMainWindow, and against two small
// windows that show text (one label; a menu bar and one label).
//
// The benchmark starts this same executable as a child, once per iteration,
// in one of its modes; the child leaves as soon as its main window has been
// exposed and painted. All children load the same libraries, so the
// difference is the start-up work itself. The platform plugin is the one in
// QT_QPA_PLATFORM (offscreen when unset); run under Xvfb with
// QT_QPA_PLATFORM=xcb to include a real window system.
#include "document/DocumentHost.h"
#include "app/Module1.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Leaves the process once the watched window has been exposed and the
// expose (with its paint) has been handled.
class ExitWhenShown : public QObject {
public:
    explicit ExitWhenShown(std::function<QWidget *()> window) : m_window(std::move(window)) {}

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Expose) {
            QWidget *w = m_window();
            if (w && object == w->windowHandle() && w->windowHandle()->isExposed())
                QMetaObject::invokeMethod(qApp, [] { std::_Exit(0); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<QWidget *()> m_window;
};

int runChild(const char *mode, int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mirvo"));
    QApplication::setOrganizationName(QStringLiteral("Mirvo"));
    if (std::strcmp(mode, "mirvo") == 0) {
        ExitWhenShown watcher([] { return dynamic_cast<QWidget *>(MainWindow); });
        app.installEventFilter(&watcher);
        Main();
        return QApplication::exec();
    }
    QMainWindow window;
    if (std::strcmp(mode, "label") == 0) {
        // The least that a window showing any text costs: the font database
        // and one font.
        window.setCentralWidget(new QLabel(QStringLiteral("Mirvo")));
    } else if (std::strcmp(mode, "menu") == 0) {
        // What any main window with a menu and some text costs: the font
        // database, the menu bar's style icons.
        window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("&Esci"));
        window.setCentralWidget(new QLabel(QStringLiteral("Mirvo")));
    }
    ExitWhenShown watcher([&window] { return &window; });
    app.installEventFilter(&watcher);
    window.show();
    return QApplication::exec();
}

void runOnce(benchmark::State &state, const char *mode)
{
    char self[] = "/proc/self/exe";
    char flag[] = "--child";
    std::string modeArg = mode;
    char *args[] = {self, flag, modeArg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, args, environ) != 0) {
        state.SkipWithError("cannot start the child process");
        return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        state.SkipWithError("the child did not show its window");
}

void BM_StartupBareQt(benchmark::State &state)
{
    for (auto _ : state)
        runOnce(state, "bare");
}

void BM_StartupQtLabel(benchmark::State &state)
{
    for (auto _ : state)
        runOnce(state, "label");
}

void BM_StartupQtMenuAndLabel(benchmark::State &state)
{
    for (auto _ : state)
        runOnce(state, "menu");
}

void BM_StartupMirvo(benchmark::State &state)
{
    for (auto _ : state)
        runOnce(state, "mirvo");
}

BENCHMARK(BM_StartupBareQt)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StartupQtLabel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StartupQtMenuAndLabel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_StartupMirvo)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argv[2], argc, argv);

    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The children read and write no real settings.
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
