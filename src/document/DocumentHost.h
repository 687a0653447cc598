#pragma once
// What a document window needs of the main window: the toolbar whose
// formatting buttons follow the selection. The main window implements it and
// start-up stores it in MainWindow, the program's only global.
class Toolbar;

class DocumentHost {
public:
    virtual ~DocumentHost() = default;
    virtual Toolbar *toolbar() const = 0;
};

// Set once by Main before the main window loads; never cleared.
extern DocumentHost *MainWindow;
