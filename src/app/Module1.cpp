#include "app/Module1.h"

#include "platform/DeferredIconStyle.h"
#include "platform/SettingsStore.h"
#include "platform/ToolbarIcons.h"
#include "app/frmMain.h"
#include "app/frmSplash.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QString VersionText()
{
    return QCoreApplication::translate("Module1", "Version ") + QString::number(MIRVO_VERSION_MAJOR)
        + QLatin1Char('.') + QString::number(MIRVO_VERSION_MINOR) + QLatin1Char('.')
        + QString::number(MIRVO_VERSION_PATCH);
}

void InstallQtTranslations()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale::system(), QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

void Main(const QStringList &files)
{
    InstallQtTranslations();
    UseDeferredIconStyle();
    // Every window of the program, the document windows among them, shows
    // the program's own icon.
    QApplication::setWindowIcon(ApplicationIcon());
    // Drawn at once, so that it is on screen while the main window loads.
    auto *splash = new frmSplash;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    splash->repaint();
    QCoreApplication::processEvents();

    // The settings store lives as long as the program.
    static SettingsStore settings;
    auto *main = new frmMain(settings);
    MainWindow = main;
    main->Load();

    splash->close();
    main->showMaximized();
    main->OpenFiles(files);
}
