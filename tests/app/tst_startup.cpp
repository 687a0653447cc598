// Start-up and the main window's lifetime: the order of Main, the splash
// screen, the placement kept in the settings store.
#include "AppTest.h"
#include "document/RichTextBox.h"
#include "platform/ToolbarIcons.h"
#include "platform/Twips.h"
#include "document/frmDocument.h"
#include "app/frmSplash.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusBar>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QRect twipsToPixels(float left, float top, float width, float height)
{
    return {twips::toPixelsX(left), twips::toPixelsY(top), twips::toPixelsX(width), twips::toPixelsY(height)};
}

QWidget *visibleTopLevel(const char *className)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits(className) && w->isVisible())
            return w;
    return nullptr;
}

int documentCount()
{
    int n = 0;
    for (QWidget *w : QApplication::allWidgets())
        if (w->inherits("frmDocument"))
            ++n;
    return n;
}

// Watches the start-up: what existed when the splash screen was painted,
// and what when the main window was first shown.
class StartupWatcher : public QObject {
public:
    bool splashPainted = false;
    int documentsAtSplashPaint = -1;
    bool mainExistedAtSplashPaint = true;
    bool mainShown = false;
    bool splashPaintedBeforeMainShown = false;
    bool splashVisibleAtMainShow = true;
    int documentsAtMainShow = -1;
    QString firstCaptionAtMainShow;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !splashPainted && object->inherits("frmSplash")) {
            splashPainted = true;
            documentsAtSplashPaint = documentCount();
            mainExistedAtSplashPaint = false;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->inherits("frmMain"))
                    mainExistedAtSplashPaint = true;
        }
        if (event->type() == QEvent::Show && !mainShown && object->inherits("frmMain")) {
            mainShown = true;
            splashPaintedBeforeMainShown = splashPainted;
            splashVisibleAtMainShow = visibleTopLevel("frmSplash") != nullptr;
            auto *main = static_cast<frmMain *>(object);
            const auto windows = main->mdiArea()->subWindowList();
            documentsAtMainShow = int(windows.size());
            if (!windows.isEmpty())
                firstCaptionAtMainShow = windows.first()->windowTitle();
        }
        return false;
    }
};

// Frees a reader that blocks opening the FIFO (by opening its other end
// without blocking) every few seconds until stopped, and tells whether it
// ever had to: a test that would hang fails instead.
class FifoWatchdog {
public:
    explicit FifoWatchdog(const QString &path) : m_path(QFile::encodeName(path))
    {
        m_thread = std::thread([this] {
            std::unique_lock lock(m_mutex);
            while (!m_cv.wait_for(lock, std::chrono::seconds(3), [this] { return m_stop; })) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_freed = true;
                    ::close(fd);
                }
            }
        });
    }
    ~FifoWatchdog() { stop(); }
    // Whether a reader was found blocked on the FIFO.
    bool stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_freed;
    }

private:
    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stop = false;
    std::atomic<bool> m_freed = false;
    std::thread m_thread;
};

} // namespace

class tst_startup : public QObject {
    Q_OBJECT
private slots:
    void init() { apptest::clearSettings(); }

    void startupOrder();
    void splashScreen();
    void splashFonts_data();
    void splashFonts();
    void firstRunDefaults();
    void restartRestoresStoredPlacement();
    void closingMaximisedStoresMaximisedPlacement();
    void closingWhileMinimisedLeavesStoredValues_data();
    void closingWhileMinimisedLeavesStoredValues();
    void nonNumericValueUsesDefault_data();
    void nonNumericValueUsesDefault();
    void placementKeptWithinScreens_data();
    void placementKeptWithinScreens();
    void settingsFileNotRegular_data();
    void settingsFileNotRegular();
    void filesFromCommandLine_data();
    void filesFromCommandLine();
    void exitSavesLikeCloseBox();
    void closingDiscardsEditedDocuments();
    void barsVisibleAfterRestart();
};

void tst_startup::startupOrder()
{
    StartupWatcher watcher;
    qApp->installEventFilter(&watcher);
    frmMain *main = apptest::start();
    qApp->removeEventFilter(&watcher);
    QVERIFY(main);
    QCOMPARE(MainWindow, static_cast<DocumentHost *>(main));

    QVERIFY2(watcher.splashPainted, "the splash screen was not painted during start-up");
    QVERIFY2(!watcher.mainExistedAtSplashPaint, "the main window existed before the splash was painted");
    QCOMPARE(watcher.documentsAtSplashPaint, 0);
    QVERIFY(watcher.mainShown);
    QVERIFY(watcher.splashPaintedBeforeMainShown);
    QVERIFY2(!watcher.splashVisibleAtMainShow, "the splash screen was still open when the main window showed");
    QCOMPARE(watcher.documentsAtMainShow, 1);
    QCOMPARE(watcher.firstCaptionAtMainShow, QStringLiteral("Mirvo N\u00B0 1"));

    QVERIFY(main->isVisible());
    QVERIFY(main->isMaximized());
    QVERIFY(!visibleTopLevel("frmSplash"));
    apptest::finish(main);
}

void tst_startup::splashScreen()
{
    frmSplash splash;
    QCOMPARE(splash.lblVersion->text(), QStringLiteral("Version 1.0.7"));
    QCOMPARE(splash.lblProductName->text(), QStringLiteral("Mirvo"));
    QCOMPARE(splash.lblPlatform->text(), QStringLiteral("Piattaforma"));
    QCOMPARE(splash.lblWarning->text(), QStringLiteral("Avviso"));
    QCOMPARE(splash.lblCompany->text(), QString::fromUtf8("Società"));
    QVERIFY(!splash.picLogo->pixmap().isNull());

    // No title bar, no task-bar entry.
    QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(splash.windowType(), Qt::SplashScreen);

    // The client area inside the drawn border, centred on the screen.
    const int border = splash.frameWidth();
    QCOMPARE(splash.size(), QSize(twips::toPixelsX(7455) + 2 * border, twips::toPixelsY(4605) + 2 * border));
    const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
    QVERIFY(qAbs(splash.geometry().center().x() - screenCentre.x()) <= 1);
    QVERIFY(qAbs(splash.geometry().center().y() - screenCentre.y()) <= 1);

    QCOMPARE(splash.fraMainFrame->geometry(), twipsToPixels(45, -15, 7380, 4590));
    QCOMPARE(splash.picLogo->geometry(), twipsToPixels(510, 855, 735, 705));
    QCOMPARE(splash.lblProductName->pos(), twipsToPixels(2520, 1080, 0, 0).topLeft());
    QCOMPARE(splash.lblCompany->pos(), twipsToPixels(4710, 3330, 0, 0).topLeft());
    QCOMPARE(splash.lblWarning->pos(), twipsToPixels(300, 3720, 0, 0).topLeft());

    // Every label is whole inside the frame.
    const QRect inside = splash.fraMainFrame->rect();
    for (QLabel *label : splash.fraMainFrame->findChildren<QLabel *>()) {
        QVERIFY2(inside.contains(label->geometry()), qPrintable(label->objectName()));
        if (label != splash.picLogo)
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName()));
    }
}

void tst_startup::splashFonts_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<qreal>("points");
    QTest::addColumn<bool>("rightAligned");
    QTest::newRow("product name 29.25 pt bold") << "lblProductName" << 29.25 << false;
    QTest::newRow("platform 13.5 pt bold, right") << "lblPlatform" << 13.5 << true;
    QTest::newRow("version 12 pt bold, right") << "lblVersion" << 12.0 << true;
}

void tst_startup::splashFonts()
{
    QFETCH(QString, label);
    QFETCH(qreal, points);
    QFETCH(bool, rightAligned);
    frmSplash splash;
    auto *l = splash.findChild<QLabel *>(label);
    QVERIFY(l);
    QCOMPARE(l->font().pointSizeF(), points);
    QVERIFY(l->font().bold());
    QCOMPARE(bool(l->alignment() & Qt::AlignRight), rightAligned);
    // Where "MS Sans Serif" is missing, the face used is the sans-serif substitute.
    if (!QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif"))
        && QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")))
        QCOMPARE(QFontInfo(l->font()).family(), QStringLiteral("Liberation Sans"));
}

void tst_startup::firstRunDefaults()
{
    frmMain *main = apptest::start();
    QVERIFY(main);
    QTRY_VERIFY(main->isMaximized());
    QCOMPARE(main->normalGeometry(), twipsToPixels(1000, 1000, 6500, 6500));
    QCOMPARE(main->windowTitle(), QStringLiteral("Mirvo"));
    QVERIFY(!main->windowIcon().isNull());
    QCOMPARE(main->mdiArea()->subWindowList().size(), 1);
    // The document window carries the program's icon, not the style's.
    QCOMPARE(main->mdiArea()->subWindowList().first()->windowIcon().pixmap(16, 16).toImage(),
             ApplicationIcon().pixmap(16, 16).toImage());
    QVERIFY(main->ActiveDocument());
    QCOMPARE(main->ActiveDocument()->Caption(), QStringLiteral("Mirvo N\u00B0 1"));
    // Loading writes nothing.
    QVERIFY(apptest::stored(QStringLiteral("MainLeft")).isNull());
    apptest::finish(main);
}

void tst_startup::restartRestoresStoredPlacement()
{
    apptest::store(QStringLiteral("MainLeft"), QStringLiteral("1500"));
    apptest::store(QStringLiteral("MainTop"), QStringLiteral("750"));
    apptest::store(QStringLiteral("MainWidth"), QStringLiteral("9000"));
    apptest::store(QStringLiteral("MainHeight"), QStringLiteral("6000.5"));
    frmMain *main = apptest::start();
    QTRY_VERIFY(main->isMaximized());
    QCOMPARE(main->normalGeometry(), twipsToPixels(1500, 750, 9000, 6000.5f));
    // Restoring the window gives back that placement, as the outer frame.
    main->showNormal();
    QTRY_COMPARE(main->frameGeometry(), twipsToPixels(1500, 750, 9000, 6000.5f));
    const QRect outer = main->frameGeometry();
    apptest::finish(main);

    QCOMPARE(apptest::stored(QStringLiteral("MainLeft")).toFloat(), twips::fromPixelsX(outer.x()));
    QCOMPARE(apptest::stored(QStringLiteral("MainTop")).toFloat(), twips::fromPixelsY(outer.y()));
    QCOMPARE(apptest::stored(QStringLiteral("MainWidth")).toFloat(), twips::fromPixelsX(outer.width()));
    QCOMPARE(apptest::stored(QStringLiteral("MainHeight")).toFloat(), twips::fromPixelsY(outer.height()));

    main = apptest::start();
    QTRY_VERIFY(main->isMaximized());
    QCOMPARE(main->normalGeometry(), outer);
    apptest::finish(main);
}

void tst_startup::closingMaximisedStoresMaximisedPlacement()
{
    frmMain *main = apptest::start();
    QTRY_VERIFY(main->isMaximized());
    QVERIFY(QTest::qWaitForWindowExposed(main));
    const QRect available = main->screen()->availableGeometry();
    QTRY_COMPARE(main->frameGeometry(), available);
    apptest::finish(main);

    // Decimal text, the maximised outer placement in twips.
    const QStringList keys{"MainLeft", "MainTop", "MainWidth", "MainHeight"};
    const QList<float> expected{twips::fromPixelsX(available.x()), twips::fromPixelsY(available.y()),
                                twips::fromPixelsX(available.width()), twips::fromPixelsY(available.height())};
    for (int i = 0; i < keys.size(); ++i) {
        const QString text = apptest::stored(keys[i]);
        bool ok = false;
        QCOMPARE(text.toFloat(&ok), expected[i]);
        QVERIFY2(ok, qPrintable(text));
        QVERIFY2(!text.contains(QLatin1Char('e')), qPrintable(text));
    }

    // The next start uses it as the restored placement.
    main = apptest::start();
    QTRY_VERIFY(main->isMaximized());
    QCOMPARE(main->normalGeometry(), available);
    apptest::finish(main);
}

void tst_startup::closingWhileMinimisedLeavesStoredValues_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::newRow("nothing stored") << QStringList{QString(), QString(), QString(), QString()};
    QTest::newRow("values stored") << QStringList{"1234.5", "99", "7000", "8000"};
}

void tst_startup::closingWhileMinimisedLeavesStoredValues()
{
    QFETCH(QStringList, before);
    const QStringList keys{"MainLeft", "MainTop", "MainWidth", "MainHeight"};
    for (int i = 0; i < keys.size(); ++i)
        if (!before[i].isNull())
            apptest::store(keys[i], before[i]);

    frmMain *main = apptest::start();
    main->showMinimized();
    QTRY_VERIFY(main->isMinimized());
    apptest::finish(main);

    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(apptest::stored(keys[i]), before[i]);
}

void tst_startup::nonNumericValueUsesDefault_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("letters in MainLeft") << "MainLeft" << "abc";
    QTest::newRow("empty MainTop") << "MainTop" << "";
    QTest::newRow("unit after the number in MainWidth") << "MainWidth" << "9000twips";
    QTest::newRow("not a number in MainHeight") << "MainHeight" << "nan";
    QTest::newRow("infinite MainWidth") << "MainWidth" << "inf";
}

void tst_startup::nonNumericValueUsesDefault()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    const QStringList keys{"MainLeft", "MainTop", "MainWidth", "MainHeight"};
    const QList<float> stored{1500, 1200, 9000, 7500};
    const QList<float> defaults{1000, 1000, 6500, 6500};
    QList<float> expected = stored;
    for (int i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) {
            apptest::store(keys[i], text);
            expected[i] = defaults[i];
        } else {
            apptest::store(keys[i], QString::number(stored[i]));
        }
    }

    frmMain *main = apptest::start();
    QVERIFY(main);
    QTRY_VERIFY(main->isMaximized());
    QCOMPARE(main->normalGeometry(), twipsToPixels(expected[0], expected[1], expected[2], expected[3]));
    QCOMPARE(main->mdiArea()->subWindowList().size(), 1);
    apptest::finish(main);
}

void tst_startup::placementKeptWithinScreens_data()
{
    // The offscreen platform has one screen of 800 by 800 pixels at 96 dpi:
    // 15 twips to the pixel.
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("huge values: the whole screen")
        << QStringList{"100000", "100000", "100000", "100000"} << QRect(0, 0, 800, 800);
    QTest::newRow("negative place: pulled to the top left corner")
        << QStringList{"-100000", "-3000", "6500", "6500"} << QRect(0, 0, 433, 433);
    QTest::newRow("beyond the right and bottom edges: pulled back whole")
        << QStringList{"1000000000", "15000", "6000", "4500"} << QRect(400, 500, 400, 300);
    QTest::newRow("tiny size: the minimum")
        << QStringList{"1500", "1500", "15", "0"} << QRect(100, 100, 200, 150);
    QTest::newRow("negative size: the minimum")
        << QStringList{"1500", "1500", "-6000", "-6000"} << QRect(100, 100, 200, 150);
    QTest::newRow("inside the screen: as stored")
        << QStringList{"1500", "750", "9000", "6000"} << QRect(100, 50, 600, 400);
}

// Whatever the store holds, restoring the window puts it where the user can
// reach it; it still opens maximised.
void tst_startup::placementKeptWithinScreens()
{
    QFETCH(QStringList, values);
    QFETCH(QRect, expected);
    QRect screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens |= screen->availableGeometry();
    if (screens != QRect(0, 0, 800, 800) || twips::logicalDpiX() != 96 || twips::logicalDpiY() != 96)
        QSKIP("the rows are worked out for one 800 by 800 screen at 96 dpi");
    const QStringList keys{"MainLeft", "MainTop", "MainWidth", "MainHeight"};
    for (int i = 0; i < keys.size(); ++i)
        apptest::store(keys[i], values[i]);

    frmMain *main = apptest::start();
    QTRY_VERIFY(main->isMaximized());
    main->showNormal();
    QTRY_COMPARE(main->frameGeometry().topLeft(), expected.topLeft());
    // The window's own minimum size may be larger than the placement's.
    const QSize frame = main->frameGeometry().size() - main->geometry().size();
    QTRY_COMPARE(main->frameGeometry().size(), expected.size().expandedTo(main->minimumSize() + frame));
    QVERIFY(screens.contains(main->frameGeometry()));
    const QRect outer = main->frameGeometry();
    apptest::finish(main);
    // The close writes what the window system reports.
    QCOMPARE(apptest::stored(QStringLiteral("MainLeft")).toFloat(), twips::fromPixelsX(outer.x()));
    QCOMPARE(apptest::stored(QStringLiteral("MainWidth")).toFloat(), twips::fromPixelsX(outer.width()));
    QCOMPARE(apptest::stored(QStringLiteral("MainHeight")).toFloat(), twips::fromPixelsY(outer.height()));
}

void tst_startup::settingsFileNotRegular_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO as Mirvo/Mirvo.conf") << "Mirvo/Mirvo.conf" << "fifo";
    QTest::newRow("folder as Mirvo/Mirvo.conf") << "Mirvo/Mirvo.conf" << "folder";
    QTest::newRow("FIFO as the organisation's Mirvo.conf") << "Mirvo.conf" << "fifo";
}

// Something other than a regular file where the settings are kept: the
// window opens with the default placement, and closing writes nothing there.
void tst_startup::settingsFileNotRegular()
{
    QFETCH(QString, place);
    QFETCH(QString, kind);
    const QString path = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(place);
    QVERIFY(QFile::remove(path) || !QFileInfo::exists(path));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(path));
    const auto cleanUp = qScopeGuard([&] {
        if (kind == QLatin1String("fifo"))
            QFile::remove(path);
        else
            QDir().rmdir(path);
    });

    FifoWatchdog watchdog(path);
    frmMain *main = apptest::start();
    QVERIFY(main);
    QVERIFY(main->isVisible());
    QTRY_VERIFY(main->isMaximized());
    QCOMPARE(main->normalGeometry(), twipsToPixels(1000, 1000, 6500, 6500));
    QCOMPARE(main->mdiArea()->subWindowList().size(), 1);
    apptest::finish(main);
    QVERIFY2(!watchdog.stop(), "the settings store blocked opening the FIFO");

    const QFileInfo after(path);
    if (kind == QLatin1String("fifo")) {
        struct stat st {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
        QVERIFY2(S_ISFIFO(st.st_mode), "the FIFO was replaced");
    } else {
        QVERIFY(after.isDir());
        QVERIFY(QDir(path).isEmpty());
    }
}

void tst_startup::filesFromCommandLine_data()
{
    // Names of files in a temporary folder; "missing" does not exist, a
    // leading "./" is given relative to the working folder.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("opened"); // the documents' files, in creation order
    QTest::addColumn<int>("messages");
    QTest::newRow("no files: one empty untitled document") << QStringList{} << QStringList{} << 0;
    QTest::newRow("one file: in the first window") << QStringList{"uno.rtf"} << QStringList{"uno.rtf"} << 0;
    QTest::newRow("two files, in order") << QStringList{"uno.rtf", "due.txt"} << QStringList{"uno.rtf", "due.txt"} << 0;
    QTest::newRow("a missing file between two")
        << QStringList{"uno.rtf", "missing.mrv", "due.txt"} << QStringList{"uno.rtf", "due.txt"} << 1;
    QTest::newRow("a missing file first") << QStringList{"missing.mrv", "due.txt"} << QStringList{"due.txt"} << 1;
    QTest::newRow("only a missing file: the empty document stays")
        << QStringList{"missing.mrv"} << QStringList{} << 1;
    QTest::newRow("a relative path") << QStringList{"./due.txt"} << QStringList{"due.txt"} << 0;
}

// Each file in a window of its own, as File > Apri... opens it: its full
// path as the caption, its text, the snapshot of the last one opened.
void tst_startup::filesFromCommandLine()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, opened);
    QFETCH(int, messages);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QMap<QString, QString> texts{{"uno.rtf", QString::fromUtf8("Il gatto è sul divano.")},
                                      {"due.txt", QStringLiteral("Oggi piove.")}};
    {
        QFile rtf(dir.filePath(QStringLiteral("uno.rtf")));
        QVERIFY(rtf.open(QIODevice::WriteOnly));
        rtf.write("{\\rtf1\\ansi\\ansicpg1252 Il gatto \\'e8 sul divano.\\par}");
        QFile txt(dir.filePath(QStringLiteral("due.txt")));
        QVERIFY(txt.open(QIODevice::WriteOnly));
        txt.write("Oggi piove.");
    }
    const QString earlier = QDir::currentPath();
    QDir::setCurrent(dir.path());
    const auto back = qScopeGuard([&] { QDir::setCurrent(earlier); });
    QStringList arguments;
    for (const QString &f : files)
        arguments.append(f.startsWith(QLatin1String("./")) ? f : dir.filePath(f));

    QStringList shown;
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown.append(box->text());
            box->close();
        }
    });
    closer.start();
    Main(arguments);
    closer.stop();
    auto *main = dynamic_cast<frmMain *>(MainWindow);
    QVERIFY(main);
    QVERIFY(main->isVisible());

    QCOMPARE(shown.size(), messages);
    for (const QString &text : shown)
        QCOMPARE(text, QStringLiteral("Impossibile aprire il file \"%1\". Mirvo apre documenti RTF (.mrv, .rtf) e file di testo.")
                           .arg(dir.filePath(QStringLiteral("missing.mrv"))));
    const auto windows = main->mdiArea()->subWindowList(QMdiArea::CreationOrder);
    QStringList captions;
    for (QMdiSubWindow *window : windows)
        captions.append(window->windowTitle());
    QStringList expected;
    for (const QString &f : opened)
        expected.append(dir.filePath(f));
    if (opened.isEmpty())
        expected.append(QStringLiteral("Mirvo N\u00B0 1"));
    QCOMPARE(captions, expected);
    for (int i = 0; i < opened.size(); ++i)
        QCOMPARE(qobject_cast<frmDocument *>(windows[i]->widget())->rtfText->Text(), texts.value(opened[i]));
    if (opened.isEmpty()) {
        QVERIFY(main->ActiveDocument()->rtfText->Text().isEmpty());
    } else {
        // The last file opened is the active document and the snapshot.
        QCOMPARE(main->ActiveDocument()->Caption(), expected.last());
        main->ActiveDocument()->rtfText->setText(QStringLiteral("altro"));
        main->findChild<QAction *>(QStringLiteral("mnuripristina"))->trigger();
        QCOMPARE(main->ActiveDocument()->rtfText->Text(), texts.value(opened.last()));
    }
    apptest::finish(main);
}

void tst_startup::exitSavesLikeCloseBox()
{
    frmMain *main = apptest::start();
    QTRY_VERIFY(main->isMaximized());
    const QPointer<frmMain> guard(main);
    auto *exit = main->findChild<QAction *>(QStringLiteral("mnuFileExit"));
    QVERIFY(exit);
    exit->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(!guard);
    QVERIFY(!apptest::stored(QStringLiteral("MainLeft")).isNull());
    QVERIFY(!apptest::stored(QStringLiteral("MainHeight")).isNull());
}

void tst_startup::closingDiscardsEditedDocuments()
{
    frmMain *main = apptest::start();
    main->CreateDocument();
    for (QMdiSubWindow *window : main->mdiArea()->subWindowList())
        qobject_cast<frmDocument *>(window->widget())->rtfText->setText(QStringLiteral("non salvato"));
    const QPointer<frmMain> guard(main);
    const QPointer<frmDocument> document(main->ActiveDocument());
    main->close();
    QVERIFY(!QApplication::activeModalWidget());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(!guard);
    QVERIFY(!document);
}

void tst_startup::barsVisibleAfterRestart()
{
    frmMain *main = apptest::start();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    main->findChild<QAction *>(QStringLiteral("mnuViewToolbar"))->trigger();
    main->findChild<QAction *>(QStringLiteral("mnuViewStatusBar"))->trigger();
    QVERIFY(!main->findChild<QToolBar *>(QStringLiteral("tbToolBar"))->isVisible());
    apptest::finish(main);

    main = apptest::start();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QVERIFY(main->findChild<QToolBar *>(QStringLiteral("tbToolBar"))->isVisible());
    QVERIFY(main->findChild<QStatusBar *>(QStringLiteral("sbStatusBar"))->isVisible());
    QVERIFY(main->findChild<QAction *>(QStringLiteral("mnuViewToolbar"))->isChecked());
    QVERIFY(main->findChild<QAction *>(QStringLiteral("mnuViewStatusBar"))->isChecked());
    apptest::finish(main);
}

MIRVO_APP_TEST_MAIN(tst_startup)
#include "tst_startup.moc"
