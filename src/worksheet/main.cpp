// mirvo-worksheet: worksheets from the command line, made by Mirvo's own
// exercise engine and document files.
#include "worksheet/Batch.h"
#include "worksheet/Options.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

namespace {

// The program reports its own problems; Qt's warnings about the session (no
// runtime folder, fonts, a headless platform) would only bury them. Critical
// and fatal messages still go out.
void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// Only printing lays text out, and only layout needs fonts and so a GUI
// application; RTF and text start no platform at all.
bool printsPdf(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const worksheet::ParsedArguments parsed = worksheet::parseArguments(args);
    return parsed.options && parsed.options->format == worksheet::Format::Pdf;
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(quietHandler);
    std::unique_ptr<QCoreApplication> app;
    if (printsPdf(argc, argv)) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
        // A command-line tool shows no window: without a display (a server, a
        // terminal over ssh) the default platform would abort.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("mirvo-worksheet"));
    return worksheet::run(QCoreApplication::arguments().mid(1));
}
