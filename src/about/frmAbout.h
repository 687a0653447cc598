#pragma once
// The About box: title, version, description, a contact line and the usage
// notes, with OK and a button that starts the system's information tool.
#include <QDialog>

class QLabel;
class QPushButton;
class Registry;
class FileTest;
class Launcher;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    // The services are the caller's and must outlive the box.
    frmAbout(Registry &registry, FileTest &files, Launcher &launcher, QWidget *owner = nullptr);

    // Starts the system-information tool found through the registry, or
    // tells the user that there is none.
    void StartSysInfo();

    // Reads the value SubKeyRef of the key KeyName below the root KeyRoot
    // into KeyVal. Returns false, with KeyVal empty, when the key or the
    // value cannot be read; a value that is neither text nor a 32-bit number
    // leaves KeyVal as it was passed.
    bool GetKeyValue(quint32 KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal);

    QLabel *picIcon = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *lblDescription = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *lblDisclaimer = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdSysInfo = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void cmdOK_Click();
    void cmdSysInfo_Click();

private:
    // The Load handler: version, title, description and usage notes.
    void Load();

    Registry &m_registry;
    FileTest &m_files;
    Launcher &m_launcher;
};

// The About command: shows a new About box modal over owner, with the
// system's registry, file test and launcher, and deletes it once closed.
void ShowAboutBox(QWidget *owner);
