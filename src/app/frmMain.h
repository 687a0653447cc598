#pragma once
// The main window: the document windows in its client area, the toolbar and
// its dispatch, the menu bar, the status bar, the placement kept in the
// settings store, and the tables of the exercise engine shared by all
// documents.
#include "document/DocumentHost.h"
#include "exercise/Engine.h"

#include <QHash>
#include <QMainWindow>
#include <QSize>

class QAction;
class QMdiArea;
class QMenu;
class CommonDialog;
class MdiClient;
class RichTextBox;
class SettingsStore;
class StatusBar;
class Toolbar;
class ToolbarButton;
class frmDocument;

class frmMain : public QMainWindow, public DocumentHost {
    Q_OBJECT
public:
    explicit frmMain(SettingsStore &settings, exercise::RandomSource &rnd = exercise::Rnd(),
                     QWidget *parent = nullptr);
    ~frmMain() override;

    // The Load handler: restores the placement from the settings store and
    // opens the first document. The window is not shown.
    void Load();

    // Opens a new untitled document window, shown and active. Throws
    // std::overflow_error, before anything changes, when the counter is full.
    void CreateDocument();

    // Opens each file, in order, into a document window of its own, as
    // File > Apri... does (caption, snapshot, the message for a file that
    // cannot be read). The untitled document made at start, and a window
    // whose file could not be read, take the next file, so that no empty
    // window is left behind but when nothing opens. Relative paths are
    // taken from the working folder.
    void OpenFiles(const QStringList &paths);

    // Arranges the document windows: 0 cascade, 1 tile horizontally, 2 tile
    // vertically, 3 arrange the icons (MdiClient::arrange).
    void Arrange(int arrangement);

    // The document window that has the focus in the client area, or nullptr.
    frmDocument *ActiveDocument() const;
    QMdiArea *mdiArea() const;
    exercise::EngineTables &Tables() { return m_tables; }
    exercise::RandomSource &Random() const { return m_rnd; }

    Toolbar *toolbar() const override { return tbToolBar; }

    // Numbers of the untitled documents of this run; never lowered.
    qint32 DocumentCounter = 0;
    // The open, save and print dialogs of the file commands.
    CommonDialog *dlgCommonDialog = nullptr;

protected:
    // The Unload handler: stores the placement unless minimised; it never
    // cancels, and the documents are discarded without a question.
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    // No context menu for hiding the bars: their visibility follows the View
    // menu's check marks only.
    QMenu *createPopupMenu() override { return nullptr; }

private slots:
    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    void mnuFileClose_Click();
    void mnuFileSave_Click();
    void mnuFileSaveAs_Click();
    void mnuFilePrint_Click();
    void mnuFileExit_Click();
    void mnuripristina_Click();
    void mnuEditCut_Click();
    void mnuEditCopy_Click();
    void mnuEditPaste_Click();
    void mnuViewToolbar_Click();
    void mnuViewStatusBar_Click();
    void mnuWindowNewWindow_Click();
    void mnuWindowCascade_Click();
    void mnuWindowTileHorizontal_Click();
    void mnuWindowTileVertical_Click();
    void mnuWindowArrangeIcons_Click();
    void mnuHelpAbout_Click();
    void tbToolBar_ButtonClick(ToolbarButton *Button);

private:
    struct Command;
    // The command table: every menu, menu entry, separator and toolbar key.
    static const QList<Command> &commands();

    void createMenus();
    void createToolBar();
    void createShortcuts();
    void leaveToolbar();
    // The menu entry, separator or menu (its menu action) of this object name.
    QAction *menuEntry(const char *name) const;
    void updateWindowList();

    float readPlacement(const QString &key, float defaultValue) const;
    void writePlacement(const QString &key, float value);
    RichTextBox *activeEditor() const;
    exercise::ActiveControl activeControl() const;

    SettingsStore &m_settings;
    exercise::RandomSource &m_rnd;
    exercise::EngineTables m_tables;
    // The outer size read at Load; applied once the window system's frame
    // is known (the frame is not known before the window is first shown).
    QSize m_pendingOuterSize;

    MdiClient *m_mdi = nullptr;
    Toolbar *tbToolBar = nullptr;
    StatusBar *sbStatusBar = nullptr;
    // The menu tree built from the command table, by object name.
    QHash<QString, QAction *> m_menuEntries;
    QList<QAction *> m_windowList;
};
