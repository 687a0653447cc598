// mirvo-worksheet: worksheets from the command line, made by Mirvo's own
// exercise engine and rich-text control.
#include "worksheet/Batch.h"

#include <QApplication>

#include <cstdio>

namespace {

// The program reports its own problems; Qt's warnings about the session (no
// runtime folder, fonts, a headless platform) would only bury them. Critical
// and fatal messages still go out.
void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(quietHandler);
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // A command-line tool shows no window: without a display (a server, a
    // terminal over ssh) the default platform would abort.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mirvo-worksheet"));
    return worksheet::run(QCoreApplication::arguments().mid(1));
}
