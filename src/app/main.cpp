// The executable: a QApplication named after the program, then Main, then
// the event loop until the main window closes.
#include "app/Module1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppTitle());
    QApplication::setOrganizationName(AppTitle());
    Main();
    return QApplication::exec();
}
