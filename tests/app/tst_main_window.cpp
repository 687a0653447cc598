// The main window: document numbering, the status bar, the menu tree, the
// View toggles, the window list, the arrangements and the menu shortcuts
// while an editor has the focus.
#include "AppTest.h"
#include "document/RichTextBox.h"
#include "app/StatusBar.h"
#include "platform/Toolbar.h"
#include "platform/Twips.h"
#include "document/frmDocument.h"

#include <QClipboard>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTimer>
#include <limits>

using exercise::WordItems;

namespace {

const QString Untitled = QStringLiteral("Mirvo N\u00B0 ");

QStringList captions(const frmMain *main)
{
    QStringList result;
    for (QMdiSubWindow *window : main->mdiArea()->subWindowList(QMdiArea::CreationOrder))
        result.append(window->windowTitle());
    return result;
}

// The window list: the non-separator entries below "&Disponi icone".
QList<QAction *> windowList(frmMain *main)
{
    auto *menu = main->findChild<QMenu *>(QStringLiteral("mnuWindow"));
    emit menu->aboutToShow();
    const QList<QAction *> all = menu->actions();
    QList<QAction *> result;
    bool below = false;
    for (QAction *a : all) {
        if (below && !a->isSeparator())
            result.append(a);
        if (a->objectName() == QLatin1String("mnuWindowArrangeIcons"))
            below = true;
    }
    return result;
}

} // namespace

class tst_main_window : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void captionsAndNumbering();
    void counterOverflow_data();
    void counterOverflow();
    void statusBarPanels();
    void statusBarKeepsTimeCurrent();
    void menuBarOrder();
    void menuEntries_data();
    void menuEntries();
    void viewToggles_data();
    void viewToggles();
    void windowList();
    void tileHorizontally();
    void tileVertically();
    void tileRestoresMaximisedWindow();
    void tileLeavesRoomForMinimised();
    void cascade_data();
    void cascade();
    void cascadeStartsAgainAtTheCorner();
    void arrangeIcons();
    void arrangeWithoutWindows_data();
    void arrangeWithoutWindows();
    void shortcutsWhileEditorHasFocus_data();
    void shortcutsWhileEditorHasFocus();
    void newDocumentPlacement();
    void closingActiveDocument();
    void restoreText_data();
    void restoreText();
    void aboutBox();

private:
    frmMain *main = nullptr;
};

void tst_main_window::init()
{
    apptest::clearSettings();
    main = apptest::start();
    QVERIFY(main);
    QVERIFY(QTest::qWaitForWindowExposed(main));
}

void tst_main_window::cleanup()
{
    apptest::finish(main);
    main = nullptr;
}

void tst_main_window::captionsAndNumbering()
{
    QCOMPARE(captions(main), QStringList{Untitled + "1"});
    main->CreateDocument();
    main->CreateDocument();
    QCOMPARE(main->ActiveDocument()->Caption(), Untitled + "3");

    // Numbers are not reused after a window closes.
    main->mdiArea()->subWindowList(QMdiArea::CreationOrder).at(1)->close();
    QCOMPARE(main->mdiArea()->subWindowList().size(), 2);
    main->CreateDocument();
    QCOMPARE(main->ActiveDocument()->Caption(), Untitled + "4");

    // The menus' New and New window and the toolbar's New share the counter.
    main->findChild<QAction *>(QStringLiteral("mnuFileNew"))->trigger();
    QCOMPARE(main->ActiveDocument()->Caption(), Untitled + "5");
    main->findChild<QAction *>(QStringLiteral("mnuWindowNewWindow"))->trigger();
    QCOMPARE(main->ActiveDocument()->Caption(), Untitled + "6");
    main->toolbar()->Buttons(QStringLiteral("New"))->click();
    QCOMPARE(main->ActiveDocument()->Caption(), Untitled + "7");

    QCOMPARE(captions(main), (QStringList{Untitled + "1", Untitled + "3", Untitled + "4", Untitled + "5",
                                          Untitled + "6", Untitled + "7"}));
    // Every new window is shown and is the active one.
    QCOMPARE(main->mdiArea()->currentSubWindow()->widget(), main->ActiveDocument());
    for (QMdiSubWindow *window : main->mdiArea()->subWindowList())
        QVERIFY(window->isVisible());
    QCOMPARE(main->DocumentCounter, 7);
}

void tst_main_window::counterOverflow_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("CreateDocument itself") << "call";
    QTest::newRow("File > New") << "mnuFileNew";
    QTest::newRow("Window > New window") << "mnuWindowNewWindow";
    QTest::newRow("toolbar New") << "toolbar";
}

void tst_main_window::counterOverflow()
{
    QFETCH(QString, how);
    main->DocumentCounter = std::numeric_limits<qint32>::max() - 1;
    main->CreateDocument();
    QCOMPARE(main->ActiveDocument()->Caption(), Untitled + "2147483647");
    const auto before = main->mdiArea()->subWindowList().size();

    if (how == QLatin1String("call"))
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, main->CreateDocument());
    else if (how == QLatin1String("toolbar"))
        main->toolbar()->Buttons(QStringLiteral("New"))->click();
    else
        main->findChild<QAction *>(how)->trigger();

    // Nothing changed and nothing is shown.
    QCOMPARE(main->DocumentCounter, std::numeric_limits<qint32>::max());
    QCOMPARE(main->mdiArea()->subWindowList().size(), before);
    QCOMPARE(main->ActiveDocument()->Caption(), Untitled + "2147483647");
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_main_window::statusBarPanels()
{
    auto *bar = main->findChild<StatusBar *>(QStringLiteral("sbStatusBar"));
    QVERIFY(bar);
    QCOMPARE(bar->panelText(1), QStringLiteral("Stato"));
    QCOMPARE(bar->panelText(2), QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));

    const QDateTime fixed(QDate(2026, 3, 9), QTime(14, 5, 30));
    QMainWindow holder;
    auto *own = new StatusBar(&holder, [fixed] { return fixed; });
    holder.setStatusBar(own);
    holder.resize(800, 300);
    holder.show();
    QVERIFY(QTest::qWaitForWindowExposed(&holder));
    QCOMPARE(own->panelText(2), QLocale().toString(fixed.date(), QLocale::ShortFormat));
    QCOMPARE(own->panelText(3), QLocale().toString(fixed.time(), QLocale::ShortFormat));
    const int minimum = twips::toPixelsX(1440, own);
    QVERIFY(own->panel(2)->width() >= minimum);
    QVERIFY(own->panel(3)->width() >= minimum);
    // "Stato" takes the width that the other two leave.
    QVERIFY(own->panel(1)->width() > 800 - own->panel(2)->width() - own->panel(3)->width() - 60);
    QVERIFY(own->height() >= twips::toPixelsY(270, own));
}

void tst_main_window::statusBarKeepsTimeCurrent()
{
    // The clock is just before a full minute: the bar's own timer brings
    // the next minute in without anyone writing to it.
    QDateTime now(QDate(2026, 3, 9), QTime(14, 5, 59, 950));
    StatusBar bar(nullptr, [&now] { return now; });
    QCOMPARE(bar.panelText(3), QLocale().toString(now.time(), QLocale::ShortFormat));
    now = QDateTime(QDate(2026, 3, 9), QTime(14, 6, 0, 10));
    QTRY_COMPARE(bar.panelText(3), QLocale().toString(QTime(14, 6), QLocale::ShortFormat));

    // Past midnight the date follows as well.
    QDateTime late(QDate(2026, 3, 9), QTime(23, 59, 59, 950));
    StatusBar nightBar(nullptr, [&late] { return late; });
    QCOMPARE(nightBar.panelText(2), QLocale().toString(QDate(2026, 3, 9), QLocale::ShortFormat));
    late = QDateTime(QDate(2026, 3, 10), QTime(0, 0, 0, 10));
    QTRY_COMPARE(nightBar.panelText(2), QLocale().toString(QDate(2026, 3, 10), QLocale::ShortFormat));
    QCOMPARE(nightBar.panelText(3), QLocale().toString(QTime(0, 0), QLocale::ShortFormat));
}

void tst_main_window::menuBarOrder()
{
    QStringList menus;
    for (QAction *a : main->menuBar()->actions())
        menus.append(a->menu()->objectName() + QLatin1Char('=') + a->text());
    QCOMPARE(menus, (QStringList{"mnuFile=&File", "mnuEdit=&Modifica", "mnuView=&Visualizza",
                                  "mnuWindow=Fi&nestra", "mnuHelp=&?"}));

    auto names = [this](const char *menu) {
        QStringList result;
        for (QAction *a : main->findChild<QMenu *>(QString::fromLatin1(menu))->actions())
            if (!a->objectName().isEmpty())
                result.append(a->objectName());
        return result;
    };
    QCOMPARE(names("mnuFile"), (QStringList{"mnuFileNew", "mnuFileOpen", "mnuFileClose", "mnuFileBar0",
                                            "mnuFileSave", "mnuFileSaveAs", "mnuFileBar1", "mnuFilePrint",
                                            "mnuFileBar5", "mnuFileExit"}));
    QCOMPARE(names("mnuEdit"),
             (QStringList{"mnuripristina", "mnuEditBar0", "mnuEditCut", "mnuEditCopy", "mnuEditPaste"}));
    QCOMPARE(names("mnuView"), (QStringList{"mnuViewToolbar", "mnuViewStatusBar"}));
    QCOMPARE(names("mnuWindow"),
             (QStringList{"mnuWindowNewWindow", "mnuWindowBar0", "mnuWindowCascade", "mnuWindowTileHorizontal",
                          "mnuWindowTileVertical", "mnuWindowArrangeIcons"}));
    QCOMPARE(names("mnuHelp"), QStringList{"mnuHelpAbout"});

    // "S&tampa..." stands directly above "&Esci": no visible separator between.
    QStringList shownFile;
    for (QAction *a : main->findChild<QMenu *>(QStringLiteral("mnuFile"))->actions())
        if (a->isVisible())
            shownFile.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(shownFile.mid(shownFile.indexOf("S&tampa..."), 2), (QStringList{"S&tampa...", "&Esci"}));
}

void tst_main_window::menuEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption"); // "-" for a separator
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("checked");
    auto row = [](const char *name, const char *caption, const char *shortcut = "", bool visible = true,
                  bool checked = false) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption)
                            << QString::fromLatin1(shortcut) << visible << checked;
    };
    row("mnuFileNew", "Nu&ovo", "Ctrl+N");
    row("mnuFileOpen", "&Apri...", "Ctrl+O");
    row("mnuFileClose", "&Chiudi");
    row("mnuFileBar0", "-");
    row("mnuFileSave", "&Salva");
    row("mnuFileSaveAs", "Sal&va con nome...");
    row("mnuFileBar1", "-");
    row("mnuFilePrint", "S&tampa...");
    row("mnuFileBar5", "-", "", false);
    row("mnuFileExit", "&Esci");
    row("mnuripristina", "&Ripristina il testo");
    row("mnuEditBar0", "-");
    row("mnuEditCut", "&Taglia", "Ctrl+X");
    row("mnuEditCopy", "&Copia", "Ctrl+C");
    row("mnuEditPaste", "&Incolla", "Ctrl+V");
    row("mnuViewToolbar", "Barra degli &strumenti", "", true, true);
    row("mnuViewStatusBar", "&Barra di stato", "", true, true);
    row("mnuWindowNewWindow", "Nuova &finestra");
    row("mnuWindowBar0", "-");
    row("mnuWindowCascade", "&Sovrapponi");
    row("mnuWindowTileHorizontal", "Affianca &orizzontalmente");
    row("mnuWindowTileVertical", "Affianca &verticalmente");
    row("mnuWindowArrangeIcons", "&Disponi icone");
    row("mnuHelpAbout", "&Informazioni su ");
}

void tst_main_window::menuEntries()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QFETCH(bool, visible);
    QFETCH(bool, checked);
    auto *action = main->findChild<QAction *>(name);
    QVERIFY(action);
    if (caption == QLatin1String("-")) {
        QVERIFY(action->isSeparator());
    } else {
        QVERIFY(!action->isSeparator());
        QCOMPARE(action->text(), caption);
        QVERIFY(action->isEnabled());
    }
    QCOMPARE(action->shortcut(), QKeySequence(shortcut, QKeySequence::PortableText));
    QCOMPARE(action->isVisible(), visible);
    QCOMPARE(action->isChecked(), checked);
}

void tst_main_window::viewToggles_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("bar");
    QTest::newRow("toolbar") << "mnuViewToolbar" << "tbToolBar";
    QTest::newRow("status bar") << "mnuViewStatusBar" << "sbStatusBar";
}

void tst_main_window::viewToggles()
{
    QFETCH(QString, entry);
    QFETCH(QString, bar);
    auto *action = main->findChild<QAction *>(entry);
    auto *widget = main->findChild<QWidget *>(bar);
    QVERIFY(action && widget);
    QVERIFY(widget->isVisible());
    action->trigger();
    QVERIFY(!action->isChecked());
    QVERIFY(!widget->isVisible());
    action->trigger();
    QVERIFY(action->isChecked());
    QVERIFY(widget->isVisible());
}

void tst_main_window::windowList()
{
    main->CreateDocument();
    main->CreateDocument();
    QList<QAction *> list = ::windowList(main);
    QStringList texts;
    for (QAction *a : list)
        texts.append(a->text());
    QCOMPARE(texts, (QStringList{Untitled + "1", Untitled + "2", Untitled + "3"}));
    QCOMPARE(list.at(2)->isChecked(), true);
    QCOMPARE(list.at(0)->isChecked() || list.at(1)->isChecked(), false);

    // Choosing an entry makes that document the active one.
    list.at(0)->trigger();
    QCOMPARE(main->ActiveDocument()->Caption(), Untitled + "1");
    list = ::windowList(main);
    QVERIFY(list.at(0)->isChecked());
    QVERIFY(!list.at(2)->isChecked());

    // A closed window leaves the list.
    main->mdiArea()->subWindowList(QMdiArea::CreationOrder).at(1)->close();
    list = ::windowList(main);
    texts.clear();
    for (QAction *a : list)
        texts.append(a->text());
    QCOMPARE(texts, (QStringList{Untitled + "1", Untitled + "3"}));
}

void tst_main_window::tileHorizontally()
{
    main->CreateDocument();
    main->findChild<QAction *>(QStringLiteral("mnuWindowTileHorizontal"))->trigger();
    const QSize area = main->mdiArea()->viewport()->size();
    const auto windows = main->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(windows.at(0)->geometry(), QRect(0, 0, area.width(), area.height() / 2));
    QCOMPARE(windows.at(1)->geometry(), QRect(0, area.height() / 2, area.width(), area.height() - area.height() / 2));
}

void tst_main_window::tileVertically()
{
    main->CreateDocument();
    main->findChild<QAction *>(QStringLiteral("mnuWindowTileVertical"))->trigger();
    const QSize area = main->mdiArea()->viewport()->size();
    const auto windows = main->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(windows.at(0)->geometry(), QRect(0, 0, area.width() / 2, area.height()));
    QCOMPARE(windows.at(1)->geometry(), QRect(area.width() / 2, 0, area.width() - area.width() / 2, area.height()));
}

void tst_main_window::tileRestoresMaximisedWindow()
{
    main->CreateDocument();
    const auto windows = main->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    windows.at(1)->showMaximized();
    main->Arrange(2);
    const QSize area = main->mdiArea()->viewport()->size();
    QVERIFY(!windows.at(1)->isMaximized());
    QCOMPARE(windows.at(0)->geometry(), QRect(0, 0, area.width() / 2, area.height()));
    QCOMPARE(windows.at(1)->geometry(), QRect(area.width() / 2, 0, area.width() - area.width() / 2, area.height()));
}

void tst_main_window::tileLeavesRoomForMinimised()
{
    main->CreateDocument();
    main->CreateDocument();
    const auto windows = main->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    windows.at(2)->showMinimized();
    main->Arrange(1);
    const QSize area = main->mdiArea()->viewport()->size();
    const QRect icon = windows.at(2)->geometry();
    QCOMPARE(icon.bottom() + 1, area.height());
    QCOMPARE(icon.left(), 0);
    // The two others share the height above the icon.
    QCOMPARE(windows.at(0)->geometry().top(), 0);
    QCOMPARE(windows.at(1)->geometry().bottom() + 1, icon.top());
    QCOMPARE(windows.at(0)->geometry().bottom() + 1, windows.at(1)->geometry().top());
}

void tst_main_window::cascade_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("maximiseOne");
    QTest::newRow("one window") << 1 << false;
    QTest::newRow("two windows") << 2 << false;
    QTest::newRow("five windows") << 5 << false;
    QTest::newRow("five windows, one maximised") << 5 << true;
}

// Each window three quarters of the area, one title bar's height further
// down and to the right than the one behind it; the active one in front.
void tst_main_window::cascade()
{
    QFETCH(int, count);
    QFETCH(bool, maximiseOne);
    QTRY_VERIFY(main->isMaximized());
    for (int i = 1; i < count; ++i)
        main->CreateDocument();
    QMdiArea *area = main->mdiArea();
    const auto windows = area->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(windows.size(), count);
    // Scattered and shrunk to a bare title bar, as a user may leave them.
    for (int i = 0; i < count; ++i)
        windows[i]->setGeometry(40 * i + 13, 25 * i + 7, 120, 28);
    if (maximiseOne)
        windows[1]->showMaximized();
    QMdiSubWindow *active = area->activeSubWindow();
    QVERIFY(active);

    main->findChild<QAction *>(QStringLiteral("mnuWindowCascade"))->trigger();

    const QSize viewport = area->viewport()->size();
    const QSize size(viewport.width() * 3 / 4, viewport.height() * 3 / 4);
    const QList<QMdiSubWindow *> stacked = area->subWindowList(QMdiArea::StackingOrder);
    QCOMPARE(stacked.size(), count);
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow *window = stacked[i];
        const int step = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
        QVERIFY(step > 0);
        QVERIFY(!window->isMaximized());
        QCOMPARE(window->geometry(), QRect(QPoint(i * step, i * step), size));
        QVERIFY(area->viewport()->rect().contains(window->geometry()));
    }
    QCOMPARE(stacked.last(), active);
    QCOMPARE(area->activeSubWindow(), active);
    // Typing goes into a document that can be seen.
    QVERIFY(qobject_cast<frmDocument *>(active->widget())->rtfText->height() > size.height() / 2);
}

void tst_main_window::cascadeStartsAgainAtTheCorner()
{
    QTRY_VERIFY(main->isMaximized());
    QMdiArea *area = main->mdiArea();
    QMdiSubWindow *first = area->subWindowList().first();
    const int step = first->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, first);
    const QSize viewport = area->viewport()->size();
    // The steps that fit in the quarter left beside a window of three quarters.
    const int fit = std::min(viewport.width() / 4, viewport.height() / 4) / step + 1;
    for (int i = 1; i < fit + 2; ++i)
        main->CreateDocument();
    main->findChild<QAction *>(QStringLiteral("mnuWindowCascade"))->trigger();
    const QList<QMdiSubWindow *> stacked = area->subWindowList(QMdiArea::StackingOrder);
    for (int i = 0; i < stacked.size(); ++i) {
        QCOMPARE(stacked[i]->pos(), QPoint((i % fit) * step, (i % fit) * step));
        QVERIFY(area->viewport()->rect().contains(stacked[i]->geometry()));
    }
}

void tst_main_window::arrangeIcons()
{
    main->CreateDocument();
    const auto windows = main->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *window : windows)
        window->showMinimized();
    windows.at(0)->move(300, 40);
    windows.at(1)->move(120, 200);
    main->findChild<QAction *>(QStringLiteral("mnuWindowArrangeIcons"))->trigger();
    const QSize area = main->mdiArea()->viewport()->size();
    QCOMPARE(windows.at(0)->geometry().bottom() + 1, area.height());
    QCOMPARE(windows.at(1)->geometry().bottom() + 1, area.height());
    QCOMPARE(windows.at(0)->x(), 0);
    QCOMPARE(windows.at(1)->x(), windows.at(0)->width());
    QVERIFY(windows.at(0)->isMinimized() && windows.at(1)->isMinimized());
}

void tst_main_window::arrangeWithoutWindows_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("cascade") << "mnuWindowCascade";
    QTest::newRow("tile horizontally") << "mnuWindowTileHorizontal";
    QTest::newRow("tile vertically") << "mnuWindowTileVertical";
    QTest::newRow("arrange icons") << "mnuWindowArrangeIcons";
}

void tst_main_window::arrangeWithoutWindows()
{
    QFETCH(QString, entry);
    main->mdiArea()->closeAllSubWindows();
    QVERIFY(main->mdiArea()->subWindowList().isEmpty());
    const QRect before = main->mdiArea()->geometry();
    main->findChild<QAction *>(entry)->trigger();
    QVERIFY(main->mdiArea()->subWindowList().isEmpty());
    QCOMPARE(main->mdiArea()->geometry(), before);
    QVERIFY(!main->ActiveDocument());
    QCOMPARE(main->DocumentCounter, 1);
}

void tst_main_window::shortcutsWhileEditorHasFocus_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("entry");
    QTest::newRow("Ctrl+X runs Cut") << int(Qt::Key_X) << "mnuEditCut";
    QTest::newRow("Ctrl+C runs Copy") << int(Qt::Key_C) << "mnuEditCopy";
    QTest::newRow("Ctrl+V runs Paste") << int(Qt::Key_V) << "mnuEditPaste";
    QTest::newRow("Ctrl+N runs New") << int(Qt::Key_N) << "mnuFileNew";
    QTest::newRow("Ctrl+O runs Open") << int(Qt::Key_O) << "mnuFileOpen";
}

void tst_main_window::shortcutsWhileEditorHasFocus()
{
    QFETCH(int, key);
    QFETCH(QString, entry);
    // Only the routing is under test: the entries' own commands are cut off.
    const QStringList entries{"mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuFileNew", "mnuFileOpen"};
    QList<QSignalSpy *> spies;
    for (const QString &name : entries) {
        auto *action = main->findChild<QAction *>(name);
        QObject::disconnect(action, &QAction::triggered, main, nullptr);
        spies.append(new QSignalSpy(action, &QAction::triggered));
    }

    RichTextBox *editor = main->ActiveDocument()->rtfText;
    editor->setText(QStringLiteral("una parola"));
    editor->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("dagli appunti"));
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());

    QTest::keyClick(editor, Qt::Key(key), Qt::ControlModifier);

    for (int i = 0; i < entries.size(); ++i)
        QCOMPARE(spies[i]->count(), entries[i] == entry ? 1 : 0);
    // The editor did not act on the keys itself.
    QCOMPARE(editor->Text(), QStringLiteral("una parola"));
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("dagli appunti"));
    qDeleteAll(spies);
}

void tst_main_window::newDocumentPlacement()
{
    // The first document was made before the window was shown; it still
    // gets three quarters of the maximised area.
    QTRY_VERIFY(main->isMaximized());
    QMdiArea *area = main->mdiArea();
    const QSize size = area->viewport()->size();
    const QSize expected(size.width() * 3 / 4, size.height() * 3 / 4);
    QMdiSubWindow *first = area->subWindowList().first();
    QTRY_COMPARE(first->geometry(), QRect(QPoint(0, 0), expected));

    // The next one a step further down and to the right, the same size.
    main->CreateDocument();
    QMdiSubWindow *second = area->subWindowList(QMdiArea::CreationOrder).at(1);
    QCOMPARE(second->size(), expected);
    QVERIFY(second->x() > 0 && second->x() == second->y());

    // A window the user has moved stays where it is when the area changes.
    first->move(30, 40);
    main->showNormal();
    QTRY_VERIFY(area->viewport()->size() != size);
    QCOMPARE(first->pos(), QPoint(30, 40));
}

void tst_main_window::closingActiveDocument()
{
    // Closing the active document makes the one active before it active again.
    main->CreateDocument();
    main->CreateDocument();
    main->mdiArea()->setActiveSubWindow(main->mdiArea()->subWindowList(QMdiArea::CreationOrder).at(1));
    main->mdiArea()->setActiveSubWindow(main->mdiArea()->subWindowList(QMdiArea::CreationOrder).at(2));
    main->mdiArea()->currentSubWindow()->close();
    QVERIFY(main->ActiveDocument());
    QCOMPARE(main->ActiveDocument()->Caption(), Untitled + "2");
    main->mdiArea()->currentSubWindow()->close();
    QCOMPARE(main->ActiveDocument()->Caption(), Untitled + "1");
    main->mdiArea()->currentSubWindow()->close();
    QVERIFY(!main->ActiveDocument());
}

void tst_main_window::restoreText_data()
{
    QTest::addColumn<bool>("snapshot");
    QTest::addColumn<bool>("document");
    QTest::addColumn<QString>("expected");
    QTest::newRow("snapshot into the active document") << true << true << "uno  due\r\ntre ";
    QTest::newRow("no snapshot yet: nothing changes") << false << true << "testo scritto";
    QTest::newRow("no document: nothing happens") << true << false << QString();
}

void tst_main_window::restoreText()
{
    QFETCH(bool, snapshot);
    QFETCH(bool, document);
    QFETCH(QString, expected);
    main->ActiveDocument()->rtfText->setText(QStringLiteral("testo scritto"));
    if (snapshot)
        main->Tables().SnapshotWords = WordItems(QStringList{"uno", "", "due\r\ntre", ""});
    if (!document)
        main->mdiArea()->closeAllSubWindows();
    main->findChild<QAction *>(QStringLiteral("mnuripristina"))->trigger();
    if (document)
        QCOMPARE(main->ActiveDocument()->rtfText->Text(), expected);
    else
        QVERIFY(main->mdiArea()->subWindowList().isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_main_window::aboutBox()
{
    QString shown;
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, this, [&shown] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            shown = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    closer.start();
    main->findChild<QAction *>(QStringLiteral("mnuHelpAbout"))->trigger();
    QCOMPARE(shown, QStringLiteral("frmAbout"));
}

MIRVO_APP_TEST_MAIN(tst_main_window)
#include "tst_main_window.moc"
