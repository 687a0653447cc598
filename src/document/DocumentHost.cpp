#include "DocumentHost.h"

DocumentHost *MainWindow = nullptr;
