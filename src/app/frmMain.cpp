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
#include "document/RichTextBox.h"
#include "platform/SettingsStore.h"
#include "app/StatusBar.h"
#include "platform/Toolbar.h"
#include "platform/ToolbarIcons.h"
#include "platform/Twips.h"
#include "document/frmDocument.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {
const QString SettingsSection = QStringLiteral("Settings");
const QString UntitledPrefix = QStringLiteral("Mirvo N\u00B0 ");

// Placement values beyond this many twips are out of any screen's reach;
// clamping keeps the conversion to pixels defined.
constexpr float PlacementLimit = 1e9f;

// One toolbar entry; a null key is a separator.
struct ToolbarEntry {
    const char *key;
    const char *toolTip;
    int picture;
    ToolbarButton::Style style;
};

constexpr auto Plain = ToolbarButton::Style::Plain;
constexpr auto Group = ToolbarButton::Style::Group;

const ToolbarEntry ToolbarEntries[] = {
    {"New", QT_TRANSLATE_NOOP("frmMain", "Nuovo"), 1, Plain},
    {"Open", QT_TRANSLATE_NOOP("frmMain", "Apri"), 2, Plain},
    {"Save", QT_TRANSLATE_NOOP("frmMain", "Salva"), 3, Plain},
    {nullptr, nullptr, 0, Plain},
    {"Print", QT_TRANSLATE_NOOP("frmMain", "Stampa"), 4, Plain},
    {nullptr, nullptr, 0, Plain},
    {"Cut", QT_TRANSLATE_NOOP("frmMain", "Taglia"), 5, Plain},
    {"Copy", QT_TRANSLATE_NOOP("frmMain", "Copia"), 6, Plain},
    {"Paste", QT_TRANSLATE_NOOP("frmMain", "Incolla"), 7, Plain},
    {nullptr, nullptr, 0, Plain},
    {"Bold", QT_TRANSLATE_NOOP("frmMain", "Grassetto"), 8, Plain},
    {"Italic", QT_TRANSLATE_NOOP("frmMain", "Corsivo"), 9, Plain},
    {"Underline", QT_TRANSLATE_NOOP("frmMain", "Sottolineato"), 10, Plain},
    {nullptr, nullptr, 0, Plain},
    {"Align Left", QT_TRANSLATE_NOOP("frmMain", "Allinea a sinistra"), 11, Group},
    {"Center", QT_TRANSLATE_NOOP("frmMain", "Allinea al centro"), 12, Group},
    {"Align Right", QT_TRANSLATE_NOOP("frmMain", "Allinea  a destra"), 13, Plain},
    {nullptr, nullptr, 0, Plain},
    {"split", QT_TRANSLATE_NOOP("frmMain", "Segnaposto"), 14, Plain},
    {nullptr, nullptr, 0, Plain},
    {"mirvo", QT_TRANSLATE_NOOP("frmMain", "Mirvo"), 15, Plain},
    {nullptr, nullptr, 0, Plain},
    {"trita", QT_TRANSLATE_NOOP("frmMain", "Tritafrase"), 16, Plain},
};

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

    createActions();
    createMenus();
    createToolBar();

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

void frmMain::createActions()
{
    auto action = [this](const char *name, const QString &text, const QKeySequence &shortcut = {}) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(shortcut);
        return a;
    };
    auto separator = [this](const char *name) {
        auto *a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        a->setSeparator(true);
        return a;
    };

    mnuFileNew = action("mnuFileNew", tr("Nu&ovo"), QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuFileOpen = action("mnuFileOpen", tr("&Apri..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFileClose = action("mnuFileClose", tr("&Chiudi"));
    mnuFileBar0 = separator("mnuFileBar0");
    mnuFileSave = action("mnuFileSave", tr("&Salva"));
    mnuFileSaveAs = action("mnuFileSaveAs", tr("Sal&va con nome..."));
    mnuFileBar1 = separator("mnuFileBar1");
    mnuFilePrint = action("mnuFilePrint", tr("S&tampa..."));
    mnuFileBar5 = separator("mnuFileBar5");
    mnuFileBar5->setVisible(false);
    mnuFileExit = action("mnuFileExit", tr("&Esci"));

    mnuripristina = action("mnuripristina", tr("&Ripristina il testo"));
    mnuEditBar0 = separator("mnuEditBar0");
    mnuEditCut = action("mnuEditCut", tr("&Taglia"), QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuEditCopy = action("mnuEditCopy", tr("&Copia"), QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuEditPaste = action("mnuEditPaste", tr("&Incolla"), QKeySequence(Qt::CTRL | Qt::Key_V));

    // Both bars start visible whatever they were at the last close.
    mnuViewToolbar = action("mnuViewToolbar", tr("Barra degli &strumenti"));
    mnuViewToolbar->setCheckable(true);
    mnuViewToolbar->setChecked(true);
    mnuViewStatusBar = action("mnuViewStatusBar", tr("&Barra di stato"));
    mnuViewStatusBar->setCheckable(true);
    mnuViewStatusBar->setChecked(true);

    mnuWindowNewWindow = action("mnuWindowNewWindow", tr("Nuova &finestra"));
    mnuWindowBar0 = separator("mnuWindowBar0");
    mnuWindowCascade = action("mnuWindowCascade", tr("&Sovrapponi"));
    mnuWindowTileHorizontal = action("mnuWindowTileHorizontal", tr("Affianca &orizzontalmente"));
    mnuWindowTileVertical = action("mnuWindowTileVertical", tr("Affianca &verticalmente"));
    mnuWindowArrangeIcons = action("mnuWindowArrangeIcons", tr("&Disponi icone"));

    mnuHelpAbout = action("mnuHelpAbout", tr("&Informazioni su "));

    connect(mnuFileNew, &QAction::triggered, this, &frmMain::mnuFileNew_Click);
    connect(mnuFileOpen, &QAction::triggered, this, &frmMain::mnuFileOpen_Click);
    connect(mnuFileClose, &QAction::triggered, this, &frmMain::mnuFileClose_Click);
    connect(mnuFileSave, &QAction::triggered, this, &frmMain::mnuFileSave_Click);
    connect(mnuFileSaveAs, &QAction::triggered, this, &frmMain::mnuFileSaveAs_Click);
    connect(mnuFilePrint, &QAction::triggered, this, &frmMain::mnuFilePrint_Click);
    connect(mnuFileExit, &QAction::triggered, this, &frmMain::mnuFileExit_Click);
    connect(mnuripristina, &QAction::triggered, this, &frmMain::mnuripristina_Click);
    connect(mnuEditCut, &QAction::triggered, this, &frmMain::mnuEditCut_Click);
    connect(mnuEditCopy, &QAction::triggered, this, &frmMain::mnuEditCopy_Click);
    connect(mnuEditPaste, &QAction::triggered, this, &frmMain::mnuEditPaste_Click);
    connect(mnuViewToolbar, &QAction::triggered, this, &frmMain::mnuViewToolbar_Click);
    connect(mnuViewStatusBar, &QAction::triggered, this, &frmMain::mnuViewStatusBar_Click);
    connect(mnuWindowNewWindow, &QAction::triggered, this, &frmMain::mnuWindowNewWindow_Click);
    connect(mnuWindowCascade, &QAction::triggered, this, &frmMain::mnuWindowCascade_Click);
    connect(mnuWindowTileHorizontal, &QAction::triggered, this, &frmMain::mnuWindowTileHorizontal_Click);
    connect(mnuWindowTileVertical, &QAction::triggered, this, &frmMain::mnuWindowTileVertical_Click);
    connect(mnuWindowArrangeIcons, &QAction::triggered, this, &frmMain::mnuWindowArrangeIcons_Click);
    connect(mnuHelpAbout, &QAction::triggered, this, &frmMain::mnuHelpAbout_Click);
}

void frmMain::createMenus()
{
    auto menu = [this](const char *name, const QString &title, const QList<QAction *> &entries) {
        QMenu *m = menuBar()->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        m->addActions(entries);
        return m;
    };
    mnuFile = menu("mnuFile", tr("&File"),
                   {mnuFileNew, mnuFileOpen, mnuFileClose, mnuFileBar0, mnuFileSave, mnuFileSaveAs,
                    mnuFileBar1, mnuFilePrint, mnuFileBar5, mnuFileExit});
    mnuEdit = menu("mnuEdit", tr("&Modifica"),
                   {mnuripristina, mnuEditBar0, mnuEditCut, mnuEditCopy, mnuEditPaste});
    mnuView = menu("mnuView", tr("&Visualizza"), {mnuViewToolbar, mnuViewStatusBar});
    mnuWindow = menu("mnuWindow", tr("Fi&nestra"),
                     {mnuWindowNewWindow, mnuWindowBar0, mnuWindowCascade, mnuWindowTileHorizontal,
                      mnuWindowTileVertical, mnuWindowArrangeIcons});
    mnuHelp = menu("mnuHelp", tr("&?"), {mnuHelpAbout});
    connect(mnuWindow, &QMenu::aboutToShow, this, &frmMain::updateWindowList);
}

void frmMain::createToolBar()
{
    tbToolBar = new Toolbar(this);
    tbToolBar->setObjectName(QStringLiteral("tbToolBar"));
    for (const ToolbarEntry &entry : ToolbarEntries) {
        if (!entry.key)
            tbToolBar->addSeparatorEntry();
        else
            tbToolBar->addButton(QString::fromLatin1(entry.key), tr(entry.toolTip),
                                 ToolbarIcon(entry.picture), entry.style);
    }
    addToolBar(Qt::TopToolBarArea, tbToolBar);
    connect(tbToolBar, &Toolbar::ButtonClick, this, &frmMain::tbToolBar_ButtonClick);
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
    // Before the first show, move() places the outer frame; the size is the
    // outer size too, less the frame once the window system has drawn one.
    move(twips::toPixelsX(left, this), twips::toPixelsY(top, this));
    const QSize outer(twips::toPixelsX(width, this), twips::toPixelsY(height, this));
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
    document->setCaption(UntitledPrefix + QString::number(DocumentCounter));
    document->rtfText->setContextActions({mnuEditCut, mnuEditCopy, mnuEditPaste});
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

// Every click runs under the continue-on-failure policy: an action's first
// failure ends it quietly, keeping what it did, and no click ends the program.
void frmMain::tbToolBar_ButtonClick(ToolbarButton *Button)
{
    Attempt([&] {
        const QString &key = Button->Key();
        if (key == QLatin1String("New"))
            CreateDocument();
        else if (key == QLatin1String("Open"))
            mnuFileOpen->trigger();
        else if (key == QLatin1String("Save"))
            mnuFileSave->trigger();
        else if (key == QLatin1String("Print"))
            mnuFilePrint->trigger();
        else if (key == QLatin1String("Cut"))
            mnuEditCut->trigger();
        else if (key == QLatin1String("Copy"))
            mnuEditCopy->trigger();
        else if (key == QLatin1String("Paste"))
            mnuEditPaste->trigger();
        else if (key == QLatin1String("Bold"))
            ToggleAttribute(activeEditor(), CharAttribute::Bold, Button);
        else if (key == QLatin1String("Italic"))
            ToggleAttribute(activeEditor(), CharAttribute::Italic, Button);
        else if (key == QLatin1String("Underline"))
            ToggleAttribute(activeEditor(), CharAttribute::Underline, Button);
        else if (key == QLatin1String("Align Left"))
            SetAlignment(activeEditor(), 0);
        else if (key == QLatin1String("Center"))
            SetAlignment(activeEditor(), 2);
        else if (key == QLatin1String("Align Right"))
            SetAlignment(activeEditor(), 1);
        else if (key == QLatin1String("split")) {
            if (MarkGap(activeControl()) == MarkGapResult::Refused)
                ShowMessage(this, tr("Si può selezionare solo una parola"));
        } else if (key == QLatin1String("mirvo"))
            BuildGapFill(activeControl(), m_tables, m_rnd);
        else if (key == QLatin1String("trita"))
            ShredSentences(activeControl(), m_tables, m_rnd);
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
    tbToolBar->setVisible(mnuViewToolbar->isChecked());
}

void frmMain::mnuViewStatusBar_Click()
{
    sbStatusBar->setVisible(mnuViewStatusBar->isChecked());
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
    if (m_mdi->subWindowList().isEmpty())
        return;
    switch (arrangement) {
    case 0:
        m_mdi->cascadeSubWindows();
        break;
    case 1:
        tile(Qt::Vertical);
        break;
    case 2:
        tile(Qt::Horizontal);
        break;
    case 3:
        arrangeIcons();
        break;
    default:
        throw std::invalid_argument("Arrange: unknown arrangement");
    }
}

// The shown document windows that are not minimised, in creation order.
QList<QMdiSubWindow *> frmMain::normalWindows() const
{
    QList<QMdiSubWindow *> result;
    for (QMdiSubWindow *window : m_mdi->subWindowList(QMdiArea::CreationOrder))
        if (window->isVisible() && !window->isMinimized())
            result.append(window);
    return result;
}

// Lines the minimised windows up along the bottom, left to right, starting
// a new row above when one is full. Returns the top of the rows (the area's
// height when nothing is minimised).
int frmMain::arrangeIcons()
{
    const QRect area = m_mdi->viewport()->rect();
    int x = 0;
    int bottom = area.height();
    int rowHeight = 0;
    int top = area.height();
    for (QMdiSubWindow *window : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isVisible() || !window->isMinimized())
            continue;
        const QSize size = window->size();
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            bottom -= rowHeight;
            rowHeight = 0;
        }
        window->move(x, bottom - size.height());
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
        top = std::min(top, bottom - size.height());
    }
    return top;
}

// Vertical: the windows one above another, each as wide as the area.
// Horizontal: side by side, each as high as the area. The minimised windows
// keep their row at the bottom.
void frmMain::tile(Qt::Orientation orientation)
{
    const QList<QMdiSubWindow *> windows = normalWindows();
    const int iconsTop = arrangeIcons();
    if (windows.isEmpty())
        return;
    const QRect area(0, 0, m_mdi->viewport()->width(), iconsTop);
    const int count = int(windows.size());
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow *window = windows[i];
        if (window->isMaximized())
            window->showNormal();
        if (orientation == Qt::Vertical) {
            const int y0 = area.height() * i / count;
            const int y1 = area.height() * (i + 1) / count;
            window->setGeometry(0, y0, area.width(), y1 - y0);
        } else {
            const int x0 = area.width() * i / count;
            const int x1 = area.width() * (i + 1) / count;
            window->setGeometry(x0, 0, x1 - x0, area.height());
        }
    }
}
