// The executable: a QApplication named after the program, then Main, then
// the event loop until the main window closes.
#include "FontWarmUp.h"
#include "Module1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    FontWarmUp fonts;
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppTitle());
    QApplication::setOrganizationName(AppTitle());
    fonts.finish();
    Main();
    return QApplication::exec();
}
