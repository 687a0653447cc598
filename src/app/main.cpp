// The executable: a QApplication named after the program, then Main with
// the files named on the command line (Qt has taken out its own options),
// then the event loop until the main window closes.
#include "app/Module1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppTitle());
    QApplication::setOrganizationName(AppTitle());
    Main(QCoreApplication::arguments().mid(1));
    return QApplication::exec();
}
