#include "app/frmMain.h"

#include "files/ClipboardCommands.h"
#include "platform/CommonDialog.h"
#include "files/FileCommands.h"
#include "document/FormattingCommands.h"
#include "about/frmAbout.h"
#include "app/MdiClient.h"
#include "platform/MessageBox.h"
#include "app/Module1.h"
#include "platform/Policy.h"
#include "platform/ScreenPlacement.h"
#include "document/RichTextBox.h"
#include "platform/SettingsStore.h"
#include "app/StatusBar.h"
#include "platform/Toolbar.h"
#include "platform/ToolbarIcons.h"
#include "platform/Twips.h"
#include "document/frmDocument.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

using exercise::ActiveControl;
using exercise::BuildGapFill;
using exercise::EngineTables;
using exercise::ExerciseControl;
using exercise::MarkGap;
using exercise::MarkGapResult;
using exercise::RandomSource;
using exercise::RestoreText;
using exercise::ShredSentences;

namespace {
const QString SettingsSection = QStringLiteral("Settings");

// Placement values beyond this many twips are out of any screen's reach;
// clamping keeps the conversion to pixels defined.
constexpr float PlacementLimit = 1e9f;

// Decimal text for the settings store: the shortest form that reads back as
// the same single-precision number, never in exponent notation.
QString decimalText(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

QSize frameExtent(const QWidget *w)
{
    return w->frameGeometry().size() - w->geometry().size();
}
}

frmMain::frmMain(SettingsStore &settings, RandomSource &rnd, QWidget *parent)
    : QMainWindow(parent), m_settings(settings), m_rnd(rnd)
{
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(AppTitle());
    setWindowIcon(ApplicationIcon());

    m_mdi = new MdiClient(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdi);

    createMenus();
    createToolBar();
    createShortcuts();

    dlgCommonDialog = new CommonDialog(this);
    dlgCommonDialog->setObjectName(QStringLiteral("dlgCommonDialog"));

    sbStatusBar = new StatusBar(this);
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    setStatusBar(sbStatusBar);
}

// The documents go first, while the window they reach through MainWindow is
// still whole.
frmMain::~frmMain()
{
    delete m_mdi;
}

// ---- command table ------------------------------------------------------

namespace {
// The toolbar part of a command.
struct ToolbarKey {
    const char *key = nullptr; // the command key; null: no toolbar button
    const char *toolTip = nullptr;
    int picture = 0;
    ToolbarButton::Style style = ToolbarButton::Style::Plain;
    bool separatorBefore = false;
    // What the key runs; null: the Click handler of the command's menu entry,
    // through the entry itself.
    void (*action)(frmMain &, ToolbarButton *) = nullptr;
};
}

// One row of the command table. The menu bar takes the menus, entries and
// separators in table order; the toolbar takes the keys in table order, so
// the keys of menu entries come first and the toolbar's own keys last.
struct frmMain::Command {
    enum class Kind { Menu, Entry, Separator, KeyOnly };
    enum State { Normal = 0, Hidden = 1, Checked = 2 };
    using Click = void (frmMain::*)();

    Kind kind;
    const char *name = nullptr; // object name of the menu, entry or separator
    const char *caption = nullptr;
    QKeyCombination shortcut = {};
    int state = Normal; // a Checked entry is checkable, its mark set
    Click click = nullptr;
    ToolbarKey toolbar = {};

    static Command menu(const char *name, const char *caption) { return {Kind::Menu, name, caption}; }
    static Command entry(const char *name, const char *caption, Click click, QKeyCombination shortcut = {},
                         int state = Normal, ToolbarKey toolbar = {})
    {
        return {Kind::Entry, name, caption, shortcut, state, click, toolbar};
    }
    static Command separator(const char *name, int state = Normal) { return {Kind::Separator, name, nullptr, {}, state}; }
    static Command keyOnly(ToolbarKey toolbar) { return {Kind::KeyOnly, nullptr, nullptr, {}, Normal, nullptr, toolbar}; }
};

const QList<frmMain::Command> &frmMain::commands()
{
    using C = Command;
    constexpr auto Plain = ToolbarButton::Style::Plain;
    constexpr auto Toggle = ToolbarButton::Style::Toggle;
    constexpr auto Group = ToolbarButton::Style::Group;
    constexpr bool Apart = true; // a separator entry before the button
    constexpr QKeyCombination None;
    static const QList<Command> table{
        C::menu("mnuFile", QT_TR_NOOP("&File")),
        C::entry("mnuFileNew", QT_TR_NOOP("Nu&ovo"), &frmMain::mnuFileNew_Click, Qt::CTRL | Qt::Key_N, C::Normal,
                 {"New", QT_TR_NOOP("Nuovo"), 1, Plain, false, [](frmMain &w, ToolbarButton *) { w.CreateDocument(); }}),
        C::entry("mnuFileOpen", QT_TR_NOOP("&Apri..."), &frmMain::mnuFileOpen_Click, Qt::CTRL | Qt::Key_O, C::Normal,
                 {"Open", QT_TR_NOOP("Apri"), 2}),
        C::entry("mnuFileClose", QT_TR_NOOP("&Chiudi"), &frmMain::mnuFileClose_Click),
        C::separator("mnuFileBar0"),
        C::entry("mnuFileSave", QT_TR_NOOP("&Salva"), &frmMain::mnuFileSave_Click, None, C::Normal,
                 {"Save", QT_TR_NOOP("Salva"), 3}),
        C::entry("mnuFileSaveAs", QT_TR_NOOP("Sal&va con nome..."), &frmMain::mnuFileSaveAs_Click),
        C::separator("mnuFileBar1"),
        C::entry("mnuFilePrint", QT_TR_NOOP("S&tampa..."), &frmMain::mnuFilePrint_Click, None, C::Normal,
                 {"Print", QT_TR_NOOP("Stampa"), 4, Plain, Apart}),
        C::separator("mnuFileBar5", C::Hidden),
        C::entry("mnuFileExit", QT_TR_NOOP("&Esci"), &frmMain::mnuFileExit_Click),

        C::menu("mnuEdit", QT_TR_NOOP("&Modifica")),
        C::entry("mnuripristina", QT_TR_NOOP("&Ripristina il testo"), &frmMain::mnuripristina_Click),
        C::separator("mnuEditBar0"),
        C::entry("mnuEditCut", QT_TR_NOOP("&Taglia"), &frmMain::mnuEditCut_Click, Qt::CTRL | Qt::Key_X, C::Normal,
                 {"Cut", QT_TR_NOOP("Taglia"), 5, Plain, Apart}),
        C::entry("mnuEditCopy", QT_TR_NOOP("&Copia"), &frmMain::mnuEditCopy_Click, Qt::CTRL | Qt::Key_C, C::Normal,
                 {"Copy", QT_TR_NOOP("Copia"), 6}),
        C::entry("mnuEditPaste", QT_TR_NOOP("&Incolla"), &frmMain::mnuEditPaste_Click, Qt::CTRL | Qt::Key_V,
                 C::Normal, {"Paste", QT_TR_NOOP("Incolla"), 7}),

        // Both bars start visible whatever they were at the last close.
        C::menu("mnuView", QT_TR_NOOP("&Visualizza")),
        C::entry("mnuViewToolbar", QT_TR_NOOP("Barra degli &strumenti"), &frmMain::mnuViewToolbar_Click, None,
                 C::Checked),
        C::entry("mnuViewStatusBar", QT_TR_NOOP("&Barra di stato"), &frmMain::mnuViewStatusBar_Click, None,
                 C::Checked),

        C::menu("mnuWindow", QT_TR_NOOP("Fi&nestra")),
        C::entry("mnuWindowNewWindow", QT_TR_NOOP("Nuova &finestra"), &frmMain::mnuWindowNewWindow_Click),
        C::separator("mnuWindowBar0"),
        C::entry("mnuWindowCascade", QT_TR_NOOP("&Sovrapponi"), &frmMain::mnuWindowCascade_Click),
        C::entry("mnuWindowTileHorizontal", QT_TR_NOOP("Affianca &orizzontalmente"),
                 &frmMain::mnuWindowTileHorizontal_Click),
        C::entry("mnuWindowTileVertical", QT_TR_NOOP("Affianca &verticalmente"), &frmMain::mnuWindowTileVertical_Click),
        C::entry("mnuWindowArrangeIcons", QT_TR_NOOP("&Disponi icone"), &frmMain::mnuWindowArrangeIcons_Click),

        C::menu("mnuHelp", QT_TR_NOOP("&?")),
        C::entry("mnuHelpAbout", QT_TR_NOOP("&Informazioni su "), &frmMain::mnuHelpAbout_Click),

        // The toolbar's own keys: the formatting and exercise commands.
        C::keyOnly({"Bold", QT_TR_NOOP("Grassetto"), 8, Toggle, Apart,
                    [](frmMain &w, ToolbarButton *b) { ToggleAttribute(w.activeEditor(), CharAttribute::Bold, b); }}),
        C::keyOnly({"Italic", QT_TR_NOOP("Corsivo"), 9, Toggle, false,
                    [](frmMain &w, ToolbarButton *b) { ToggleAttribute(w.activeEditor(), CharAttribute::Italic, b); }}),
        C::keyOnly({"Underline", QT_TR_NOOP("Sottolineato"), 10, Toggle, false, [](frmMain &w, ToolbarButton *b) {
                        ToggleAttribute(w.activeEditor(), CharAttribute::Underline, b);
                    }}),
        C::keyOnly({"Align Left", QT_TR_NOOP("Allinea a sinistra"), 11, Group, Apart,
                    [](frmMain &w, ToolbarButton *) { SetAlignment(w.activeEditor(), 0); }}),
        C::keyOnly({"Center", QT_TR_NOOP("Allinea al centro"), 12, Group, false,
                    [](frmMain &w, ToolbarButton *) { SetAlignment(w.activeEditor(), 2); }}),
        C::keyOnly({"Align Right", QT_TR_NOOP("Allinea  a destra"), 13, Toggle, false,
                    [](frmMain &w, ToolbarButton *) { SetAlignment(w.activeEditor(), 1); }}),
        C::keyOnly({"split", QT_TR_NOOP("Segnaposto"), 14, Plain, Apart,
                    [](frmMain &w, ToolbarButton *) {
                        if (MarkGap(w.activeControl()) == MarkGapResult::Refused)
                            ShowMessage(&w, tr("Si può selezionare solo una parola"));
                    }}),
        C::keyOnly({"mirvo", QT_TR_NOOP("Mirvo"), 15, Plain, Apart,
                    [](frmMain &w, ToolbarButton *) { BuildGapFill(w.activeControl(), w.m_tables, w.m_rnd); }}),
        C::keyOnly({"trita", QT_TR_NOOP("Tritafrase"), 16, Plain, Apart,
                    [](frmMain &w, ToolbarButton *) { ShredSentences(w.activeControl(), w.m_tables, w.m_rnd); }}),
    };
    return table;
}

void frmMain::createMenus()
{
    QMenu *menu = nullptr;
    for (const Command &command : commands()) {
        const QString name = QString::fromLatin1(command.name);
        QAction *action = nullptr;
        switch (command.kind) {
        case Command::Kind::KeyOnly:
            continue;
        case Command::Kind::Menu:
            menu = menuBar()->addMenu(tr(command.caption));
            menu->setObjectName(name);
            action = menu->menuAction();
            break;
        case Command::Kind::Separator:
            action = new QAction(this);
            action->setObjectName(name);
            action->setSeparator(true);
            menu->addAction(action);
            break;
        case Command::Kind::Entry:
            action = new QAction(tr(command.caption), this);
            action->setObjectName(name);
            if (command.shortcut.key() != Qt::Key_unknown) // the default: no shortcut
                action->setShortcut(command.shortcut);
            action->setCheckable(command.state & Command::Checked);
            action->setChecked(command.state & Command::Checked);
            menu->addAction(action);
            connect(action, &QAction::triggered, this, command.click);
            break;
        }
        action->setVisible(!(command.state & Command::Hidden));
        m_menuEntries.insert(name, action);
    }
    connect(menuEntry("mnuWindow")->menu(), &QMenu::aboutToShow, this, &frmMain::updateWindowList);
}

QAction *frmMain::menuEntry(const char *name) const
{
    QAction *action = m_menuEntries.value(QLatin1String(name));
    Q_ASSERT(action);
    return action;
}

void frmMain::createToolBar()
{
    tbToolBar = new Toolbar(this);
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    for (const Command &command : commands()) {
        const ToolbarKey &key = command.toolbar;
        if (!key.key)
            continue;
        if (key.separatorBefore)
            tbToolBar->addSeparatorEntry();
        tbToolBar->addButton(QString::fromLatin1(key.key), tr(key.toolTip), ToolbarIcon(key.picture), key.style);
    }
    addToolBar(Qt::TopToolBarArea, tbToolBar);
    connect(tbToolBar, &Toolbar::ButtonClick, this, &frmMain::tbToolBar_ButtonClick);
}

// In a document, the formatting keys click the toolbar's buttons, so that
// the buttons follow as on a click, and Ctrl+S and Ctrl+P run the menu's
// Save and Print, whose entries show no shortcut. F6 takes the keyboard to
// the toolbar and back.
void frmMain::createShortcuts()
{
    struct Key {
        QKeyCombination keys;
        const char *button;
        const char *entry;
    };
    const Key keys[] = {
        {Qt::CTRL | Qt::Key_B, "Bold", nullptr},         {Qt::CTRL | Qt::Key_I, "Italic", nullptr},
        {Qt::CTRL | Qt::Key_U, "Underline", nullptr},    {Qt::CTRL | Qt::Key_L, "Align Left", nullptr},
        {Qt::CTRL | Qt::Key_E, "Center", nullptr},       {Qt::CTRL | Qt::Key_R, "Align Right", nullptr},
        {Qt::CTRL | Qt::Key_S, nullptr, "mnuFileSave"}, {Qt::CTRL | Qt::Key_P, nullptr, "mnuFilePrint"},
    };
    for (const Key &key : keys) {
        auto *shortcut = new QShortcut(QKeySequence(key.keys), m_mdi);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        const QString button = QString::fromLatin1(key.button);
        QAction *entry = key.entry ? menuEntry(key.entry) : nullptr;
        connect(shortcut, &QShortcut::activated, this, [this, button, entry] {
            if (entry)
                entry->trigger();
            else if (ToolbarButton *b = tbToolBar->Buttons(button))
                b->click();
        });
    }

    auto *toolbarKey = new QShortcut(QKeySequence(Qt::Key_F6), this);
    connect(toolbarKey, &QShortcut::activated, this, [this] {
        if (tbToolBar->isAncestorOf(QApplication::focusWidget()))
            leaveToolbar();
        else
            tbToolBar->focusFirstButton();
    });
    connect(tbToolBar, &Toolbar::leaveRequested, this, &frmMain::leaveToolbar);
}

// Back to the active document, or wherever the window puts the focus.
void frmMain::leaveToolbar()
{
    if (RichTextBox *editor = activeEditor())
        editor->setFocus(Qt::OtherFocusReason);
    else
        tbToolBar->clearFocus();
}

// ---- placement ----------------------------------------------------------

float frmMain::readPlacement(const QString &key, float defaultValue) const
{
    const QString text = m_settings.GetSetting(AppTitle(), SettingsSection, key, decimalText(defaultValue));
    bool ok = false;
    const float value = text.toFloat(&ok);
    // A value that is not a number must not stop the program.
    if (!ok || !std::isfinite(value))
        return defaultValue;
    return std::clamp(value, -PlacementLimit, PlacementLimit);
}

void frmMain::writePlacement(const QString &key, float value)
{
    m_settings.SaveSetting(AppTitle(), SettingsSection, key, decimalText(value));
}

void frmMain::Load()
{
    const float left = readPlacement(QStringLiteral("MainLeft"), 1000);
    const float top = readPlacement(QStringLiteral("MainTop"), 1000);
    const float width = readPlacement(QStringLiteral("MainWidth"), 6500);
    const float height = readPlacement(QStringLiteral("MainHeight"), 6500);
    // A stored value, whatever it is, must not put the window out of reach.
    const QRect placed = ReachablePlacement(twips::toPixelRect(this, left, top, width, height));
    // Before the first show, move() places the outer frame; the size is the
    // outer size too, less the frame once the window system has drawn one.
    move(placed.topLeft());
    const QSize outer = placed.size();
    const QSize frame = frameExtent(this);
    resize(outer - frame);
    m_pendingOuterSize = frame.isNull() ? outer : QSize();

    CreateDocument();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // A failure ends the handler, never the close.
    Attempt([this] {
        if (isMinimized())
            return;
        const QRect outer = frameGeometry();
        writePlacement(QStringLiteral("MainLeft"), twips::fromPixelsX(outer.x(), this));
        writePlacement(QStringLiteral("MainTop"), twips::fromPixelsY(outer.y(), this));
        writePlacement(QStringLiteral("MainWidth"), twips::fromPixelsX(outer.width(), this));
        writePlacement(QStringLiteral("MainHeight"), twips::fromPixelsY(outer.height(), this));
    });
    event->accept();
}

void frmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The window opens maximised, so the frame of its restored placement is
    // known only when the user first restores it: take it off the size read
    // at Load then, so that the stored outer size does not grow at each run.
    if (event->type() != QEvent::WindowStateChange || !m_pendingOuterSize.isValid())
        return;
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    QTimer::singleShot(0, this, [this] {
        const QSize frame = frameExtent(this);
        if (!m_pendingOuterSize.isValid() || frame.isNull() || windowState() != Qt::WindowNoState)
            return;
        resize(m_pendingOuterSize - frame);
        m_pendingOuterSize = QSize();
    });
}

// ---- documents ----------------------------------------------------------

void frmMain::CreateDocument()
{
    if (DocumentCounter == std::numeric_limits<qint32>::max())
        throw std::overflow_error("DocumentCounter overflow");
    ++DocumentCounter;
    auto *document = new frmDocument;
    document->setCaption(FileCommands::UntitledPrefix() + QString::number(DocumentCounter));
    document->rtfText->setContextActions({menuEntry("mnuEditCut"), menuEntry("mnuEditCopy"), menuEntry("mnuEditPaste")});
    QMdiSubWindow *window = m_mdi->addDocumentWindow(document);
    window->show();
    m_mdi->setActiveSubWindow(window);
}

frmDocument *frmMain::ActiveDocument() const
{
    const QMdiSubWindow *window = m_mdi->currentSubWindow();
    return window ? qobject_cast<frmDocument *>(window->widget()) : nullptr;
}

QMdiArea *frmMain::mdiArea() const
{
    return m_mdi;
}

RichTextBox *frmMain::activeEditor() const
{
    const frmDocument *document = ActiveDocument();
    return document ? document->rtfText : nullptr;
}

// The engine looks the active document up afresh for every access.
ActiveControl frmMain::activeControl() const
{
    return [this]() -> ExerciseControl * { return activeEditor(); };
}

// ---- toolbar ------------------------------------------------------------

// Runs the command of the first row whose key equals the button's key
// exactly; a key equal to none runs nothing. Every click runs under the
// continue-on-failure policy: an action's first failure ends it quietly,
// keeping what it did, and no click ends the program.
void frmMain::tbToolBar_ButtonClick(ToolbarButton *Button)
{
    Attempt([&] {
        const QString &key = Button->Key();
        for (const Command &command : commands()) {
            if (!command.toolbar.key || key != QLatin1String(command.toolbar.key))
                continue;
            if (command.toolbar.action)
                command.toolbar.action(*this, Button);
            else
                menuEntry(command.name)->trigger();
            return;
        }
    });
}

// ---- menu commands ------------------------------------------------------

namespace {
// What the file commands see of the main window.
class MainFileHost final : public FileHost {
public:
    explicit MainFileHost(frmMain &main) : m_main(main) {}
    frmDocument *ActiveDocument() const override { return m_main.ActiveDocument(); }
    void CreateDocument() override { m_main.CreateDocument(); }
    CommonDialog &Dialog() const override { return *m_main.dlgCommonDialog; }
    EngineTables &Tables() const override { return m_main.Tables(); }
    QWidget *MessageParent() const override { return &m_main; }

private:
    frmMain &m_main;
};
}

// A command ends silently at its first failure.

void frmMain::mnuFileNew_Click()
{
    Attempt([this] { CreateDocument(); });
}

void frmMain::mnuFileOpen_Click()
{
    Attempt([this] {
        MainFileHost host(*this);
        FileCommands(host).Open();
    });
}

void frmMain::OpenFiles(const QStringList &paths)
{
    // The document that takes the next file: still untitled and empty.
    auto unused = [](frmDocument *d) {
        return d && d->Caption().startsWith(FileCommands::UntitledPrefix()) && d->rtfText->Text().isEmpty();
    };
    QPointer<frmDocument> free;
    if (m_mdi->subWindowList().size() == 1 && unused(ActiveDocument()))
        free = ActiveDocument();
    for (const QString &path : paths) {
        // A file that fails leaves the others to open.
        Attempt([&] {
            if (free && unused(free)) {
                const auto windows = m_mdi->subWindowList();
                for (QMdiSubWindow *window : windows)
                    if (window->widget() == free)
                        m_mdi->setActiveSubWindow(window);
            } else {
                CreateDocument();
                free = ActiveDocument();
            }
            MainFileHost host(*this);
            FileCommands(host).OpenPath(QFileInfo(path).absoluteFilePath());
        });
    }
}

void frmMain::mnuFileClose_Click()
{
    MainFileHost host(*this);
    FileCommands(host).Close();
}

void frmMain::mnuFileSave_Click()
{
    Attempt([this] {
        MainFileHost host(*this);
        FileCommands(host).Save();
    });
}

void frmMain::mnuFileSaveAs_Click()
{
    Attempt([this] {
        MainFileHost host(*this);
        FileCommands(host).SaveAs();
    });
}

void frmMain::mnuFilePrint_Click()
{
    MainFileHost host(*this);
    FileCommands(host).Print();
}

void frmMain::mnuFileExit_Click()
{
    close();
}

void frmMain::mnuripristina_Click()
{
    Attempt([this] { RestoreText(activeControl(), m_tables); });
}

void frmMain::mnuEditCut_Click()
{
    ClipboardCommands([this] { return activeEditor(); }).Cut();
}

void frmMain::mnuEditCopy_Click()
{
    ClipboardCommands([this] { return activeEditor(); }).Copy();
}

void frmMain::mnuEditPaste_Click()
{
    ClipboardCommands([this] { return activeEditor(); }).Paste();
}

// The entries are checkable, so Qt has already inverted the check mark when
// the handler runs; the bar follows the mark.
void frmMain::mnuViewToolbar_Click()
{
    tbToolBar->setVisible(menuEntry("mnuViewToolbar")->isChecked());
}

void frmMain::mnuViewStatusBar_Click()
{
    sbStatusBar->setVisible(menuEntry("mnuViewStatusBar")->isChecked());
}

void frmMain::mnuWindowNewWindow_Click()
{
    Attempt([this] { CreateDocument(); });
}

void frmMain::mnuWindowCascade_Click()
{
    Arrange(0);
}

void frmMain::mnuWindowTileHorizontal_Click()
{
    Arrange(1);
}

void frmMain::mnuWindowTileVertical_Click()
{
    Arrange(2);
}

void frmMain::mnuWindowArrangeIcons_Click()
{
    Arrange(3);
}

void frmMain::mnuHelpAbout_Click()
{
    Attempt([this] { ShowAboutBox(this); });
}

// ---- window list and arrangement ----------------------------------------

// The captions of the open documents below the menu's own entries, the
// active one checked; choosing one activates it.
void frmMain::updateWindowList()
{
    qDeleteAll(m_windowList);
    m_windowList.clear();
    QMenu *mnuWindow = menuEntry("mnuWindow")->menu();
    const QList<QMdiSubWindow *> windows = m_mdi->subWindowList();
    if (windows.isEmpty())
        return;
    m_windowList.append(mnuWindow->addSeparator());
    const QMdiSubWindow *current = m_mdi->currentSubWindow();
    for (QMdiSubWindow *window : windows) {
        QString caption = window->windowTitle();
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        QAction *entry = mnuWindow->addAction(caption);
        entry->setCheckable(true);
        entry->setChecked(window == current);
        const QPointer<QMdiSubWindow> target(window);
        connect(entry, &QAction::triggered, this, [this, target] {
            if (target)
                m_mdi->setActiveSubWindow(target);
        });
        m_windowList.append(entry);
    }
}

void frmMain::Arrange(int arrangement)
{
    m_mdi->arrange(arrangement);
}
