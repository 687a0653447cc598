#include "document/DocumentHost.h"

DocumentHost *MainWindow = nullptr;
