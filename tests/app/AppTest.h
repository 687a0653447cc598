#pragma once
// Shared set-up of the shell's tests: a settings folder of the test's own,
// created before the application object, and the start and end of a run.
#include "document/DocumentHost.h"
#include "app/Module1.h"
#include "app/frmMain.h"

#include <QApplication>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#define MIRVO_APP_TEST_MAIN(TestClass)                                                      \
    int main(int argc, char *argv[])                                                        \
    {                                                                                       \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                 \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                        \
        QTemporaryDir config;                                                               \
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());                            \
        QApplication app(argc, argv);                                                       \
        QApplication::setApplicationName(AppTitle());                                       \
        QApplication::setOrganizationName(AppTitle());                                      \
        QApplication::setQuitOnLastWindowClosed(false);                                     \
        TestClass test;                                                                     \
        return QTest::qExec(&test, argc, argv);                                             \
    }

namespace apptest {

// Runs the program's start-up and returns its main window.
inline frmMain *start()
{
    Main();
    return dynamic_cast<frmMain *>(MainWindow);
}

// Closes the main window as its close box does and lets it be destroyed.
inline void finish(frmMain *window)
{
    if (!window)
        return;
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

inline void clearSettings()
{
    QSettings settings(AppTitle(), AppTitle());
    settings.remove(QStringLiteral("Settings"));
    settings.sync();
}

inline void store(const QString &key, const QString &value)
{
    QSettings settings(AppTitle(), AppTitle());
    settings.setValue(QStringLiteral("Settings/") + key, value);
    settings.sync();
}

// The stored text, or a null string when the key is missing.
inline QString stored(const QString &key)
{
    QSettings settings(AppTitle(), AppTitle());
    const QVariant v = settings.value(QStringLiteral("Settings/") + key);
    return v.isValid() ? v.toString() : QString();
}

} // namespace apptest
