// Qt's own dialogs speak the system's language (Italian on an Italian
// desktop, English where Qt has no catalogue for it, as on a C locale); the
// program's own texts stay as written. The test runs once per language; the
// environment says which (MIRVO_EXPECT_LANGUAGE).
#include "AppTest.h"
#include "platform/MessageBox.h"
#include "../platform/ModalDriver.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace {
bool italian() { return qgetenv("MIRVO_EXPECT_LANGUAGE") == "it"; }

QString pick(const char *it, const char *en) { return QString::fromUtf8(italian() ? it : en); }

QStringList buttonTexts(QWidget *w)
{
    QStringList texts;
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->isVisible())
            texts.append(b->text());
    return texts;
}
}

class tst_translations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fileDialog();
    void printDialog();
    void question();
    void ownTextsStay();

private:
    frmMain *main = nullptr;
};

void tst_translations::initTestCase()
{
    const QByteArray expected = qgetenv("MIRVO_EXPECT_LANGUAGE");
    QVERIFY2(expected == "it" || expected == "en", "MIRVO_EXPECT_LANGUAGE must be it or en");
    QCOMPARE(QLocale::system().language() == QLocale::Italian, italian());
}

void tst_translations::init()
{
    main = apptest::start();
    QVERIFY(main);
    QVERIFY(QTest::qWaitForWindowExposed(main));
}

void tst_translations::cleanup()
{
    apptest::finish(main);
    main = nullptr;
}

// File > Apri... shows Qt's file dialog under the program's title.
void tst_translations::fileDialog()
{
    QString title, lookIn, name;
    QStringList buttons;
    whenModal([&](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (dialog) {
            title = dialog->windowTitle();
            lookIn = dialog->findChild<QLabel *>(QStringLiteral("lookInLabel"))->text();
            name = dialog->findChild<QLabel *>(QStringLiteral("fileNameLabel"))->text();
            buttons = buttonTexts(dialog->findChild<QDialogButtonBox *>());
        }
        w->close();
    });
    main->findChild<QAction *>(QStringLiteral("mnuFileOpen"))->trigger();
    QCOMPARE(title, QStringLiteral("Apri"));
    QCOMPARE(lookIn, pick("Cerca in:", "Look in:"));
    QCOMPARE(name, pick("&Nome del file:", "File &name:"));
    QVERIFY2(buttons.contains(pick("Annulla", "Cancel")), qPrintable(buttons.join(u'|')));
}

void tst_translations::printDialog()
{
    QStringList buttons;
    bool isPrintDialog = false;
    whenModal([&](QWidget *w) {
        isPrintDialog = qobject_cast<QPrintDialog *>(w) != nullptr;
        buttons = buttonTexts(w);
        w->close();
    });
    main->findChild<QAction *>(QStringLiteral("mnuFilePrint"))->trigger();
    QVERIFY(isPrintDialog);
    QVERIFY2(buttons.contains(pick("Stam&pa", "&Print")), qPrintable(buttons.join(u'|')));
    QVERIFY2(buttons.contains(pick("Annulla", "Cancel")), qPrintable(buttons.join(u'|')));
}

// The program's question keeps its Italian text; its buttons are Qt's.
void tst_translations::question()
{
    QString text;
    QStringList buttons;
    whenModal([&](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            text = box->text();
        buttons = buttonTexts(w);
        w->close();
    });
    AskYesNo(main, QStringLiteral("Sovrascrivere il file?"));
    QCOMPARE(text, QStringLiteral("Sovrascrivere il file?"));
    QCOMPARE(buttons.size(), 2);
    QVERIFY2(buttons.contains(pick("&Sì", "&Yes")), qPrintable(buttons.join(u'|')));
    QVERIFY2(buttons.contains(QStringLiteral("&No")), qPrintable(buttons.join(u'|')));
}

void tst_translations::ownTextsStay()
{
    QStringList menus;
    for (QAction *a : main->menuBar()->actions())
        menus.append(a->text());
    QCOMPARE(menus, QStringList({"&File", "&Modifica", "&Visualizza", "Fi&nestra", "&?"}));
    QCOMPARE(main->findChild<QAction *>(QStringLiteral("mnuFileOpen"))->text(), QStringLiteral("&Apri..."));
    QCOMPARE(main->findChild<QAction *>(QStringLiteral("mnuHelpAbout"))->text(), QStringLiteral("&Informazioni su "));
    QCOMPARE(main->findChild<QToolButton *>(QStringLiteral("Align Right"))->toolTip(),
             QStringLiteral("Allinea  a destra"));

    QString sysInfo;
    whenModal([&](QWidget *w) {
        if (auto *b = w->findChild<QPushButton *>(QStringLiteral("cmdSysInfo")))
            sysInfo = b->text();
        w->close();
    });
    main->findChild<QAction *>(QStringLiteral("mnuHelpAbout"))->trigger();
    QCOMPARE(sysInfo, QStringLiteral("&System Info..."));
}

MIRVO_APP_TEST_MAIN(tst_translations)
#include "tst_translations.moc"
