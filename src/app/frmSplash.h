#pragma once
// The splash screen: the program's name and version on a fixed, frameless
// panel in the middle of the screen while the main window loads.
#include <QFrame>

class QLabel;

class frmSplash : public QFrame {
    Q_OBJECT
public:
    explicit frmSplash(QWidget *parent = nullptr);

    QFrame *fraMainFrame = nullptr;
    QLabel *picLogo = nullptr;
    QLabel *lblSubtitle = nullptr;
    QLabel *lblProductName = nullptr;
    QLabel *lblPlatform = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblWarning = nullptr;
    QLabel *lblCompany = nullptr;
    QLabel *lblRights = nullptr;

private:
    // The Load handler: version text and product name.
    void Load();
    void centreOnScreen();
};
