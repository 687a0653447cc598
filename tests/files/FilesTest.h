#pragma once
// Shared set-up of the file and clipboard command tests: a real main window
// stored in MainWindow, its menu entries and toolbar buttons, and a script
// that answers the modal dialogs and message boxes as a user would.
#include "document/DocumentHost.h"
#include "document/RichTextBox.h"
#include "platform/SettingsStore.h"
#include "TestFiles.h"
#include "platform/Toolbar.h"
#include "document/frmDocument.h"
#include "app/frmMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace filestest {

inline const QString Untitled = QStringLiteral("Mirvo N\u00B0 ");

// What a modal widget showed when the script met it.
struct Shown {
    QString className;
    QString objectName;
    QString title;
    QString text;                 // message boxes
    QStringList buttons;          // message boxes: the texts of the buttons
    int standardButtons = 0;      // message boxes
    bool hasIcon = false;         // message boxes
    QStringList nameFilters;      // file dialogs
    QString fileName;             // file dialogs: the full name they offer at first
    bool saveMode = false;        // file dialogs
    int printRange = -1;          // print dialogs
    bool selectionOffered = false;
    bool pageRangeOffered = false;
};

inline Shown describe(QWidget *w)
{
    Shown s;
    s.className = QString::fromLatin1(w->metaObject()->className());
    s.objectName = w->objectName();
    s.title = w->windowTitle();
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        s.text = box->text();
        for (QAbstractButton *b : box->buttons())
            s.buttons << b->text();
        s.standardButtons = int(box->standardButtons());
        s.hasIcon = box->icon() != QMessageBox::NoIcon || !box->iconPixmap().isNull();
    }
    if (auto *d = qobject_cast<QFileDialog *>(w)) {
        s.nameFilters = d->nameFilters();
        s.fileName = d->selectedFiles().value(0);
        s.saveMode = d->acceptMode() == QFileDialog::AcceptSave;
    }
    if (auto *d = qobject_cast<QPrintDialog *>(w)) {
        s.printRange = int(d->printRange());
        s.selectionOffered = d->testOption(QAbstractPrintDialog::PrintSelection);
        s.pageRangeOffered = d->testOption(QAbstractPrintDialog::PrintPageRange);
    }
    return s;
}

// Answers the modal widgets that come up, one step each, in order. A modal
// widget that no step expects is recorded and closed, so that a test fails
// instead of hanging.
class ModalScript : public QObject {
public:
    using Step = std::function<void(QWidget *)>;

    ModalScript()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

    // Any step of the test's own.
    ModalScript &then(Step step)
    {
        m_steps.append(std::move(step));
        return *this;
    }

    // Types the name into a file dialog (a full path, as a user may) and
    // confirms it, or cancels the dialog when name is null.
    ModalScript &fileDialog(const QString &name, Shown *shown = nullptr, const QString &nameFilter = {})
    {
        m_steps.append([=, this](QWidget *w) {
            if (shown)
                *shown = describe(w);
            auto *d = qobject_cast<QFileDialog *>(w);
            if (!d) {
                m_unexpected << describe(w);
                w->close();
                return;
            }
            if (name.isNull()) {
                d->reject();
                return;
            }
            if (!nameFilter.isEmpty())
                d->selectNameFilter(nameFilter);
            auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (edit)
                edit->setText(name);
            else
                d->selectFile(name);
            static_cast<QDialog *>(d)->accept();
        });
        return *this;
    }

    // Clicks the button with that role in a message box (the OK of ours,
    // the Yes of the file dialog's overwrite question).
    ModalScript &messageBox(Shown *shown = nullptr, QMessageBox::StandardButton answer = QMessageBox::Ok)
    {
        m_steps.append([=, this](QWidget *w) {
            if (shown)
                *shown = describe(w);
            auto *box = qobject_cast<QMessageBox *>(w);
            QAbstractButton *button = box ? box->button(answer) : nullptr;
            if (!button) {
                m_unexpected << describe(w);
                w->close();
                return;
            }
            button->click();
        });
        return *this;
    }

    // Runs adjust on the print dialog, then accepts or cancels it.
    ModalScript &printDialog(bool accept, Shown *shown = nullptr,
                             std::function<void(QPrintDialog *)> adjust = {})
    {
        m_steps.append([=, this](QWidget *w) {
            if (shown)
                *shown = describe(w);
            auto *d = qobject_cast<QPrintDialog *>(w);
            if (!d) {
                m_unexpected << describe(w);
                w->close();
                return;
            }
            if (adjust)
                adjust(d);
            if (accept)
                static_cast<QDialog *>(d)->accept();
            else
                d->reject();
        });
        return *this;
    }

    bool done() const { return m_steps.isEmpty(); }
    int pending() const { return int(m_steps.size()); }
    // Class and title of every modal widget that no step expected.
    QStringList unexpected() const
    {
        QStringList list;
        for (const Shown &s : m_unexpected)
            list << s.className + QLatin1String(": ") + s.title + QLatin1Char(' ') + s.text;
        return list;
    }

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        for (const QPointer<QWidget> &seen : m_seen)
            if (seen == w)
                return;
        m_seen.append(w);
        Step step;
        if (m_steps.isEmpty()) {
            step = [this](QWidget *w) {
                m_unexpected << describe(w);
                if (auto *d = qobject_cast<QDialog *>(w))
                    d->reject();
                else
                    w->close();
            };
        } else {
            step = m_steps.takeFirst();
        }
        // Run outside this timer's event: a timer does not fire again while
        // its own event runs, and a step may bring up the next modal widget.
        const QPointer<QWidget> target(w);
        QTimer::singleShot(0, this, [step, target] {
            if (target)
                step(target);
        });
    }

    QTimer m_timer;
    QList<Step> m_steps;
    QList<QPointer<QWidget>> m_seen;
    QList<Shown> m_unexpected;
};

// A real main window as start-up makes it, kept in MainWindow.
class MainFixture {
public:
    frmMain *main = nullptr;

    void start()
    {
        static SettingsStore settings;
        main = new frmMain(settings);
        MainWindow = main;
        main->Load();
        main->show();
        QApplication::processEvents();
    }

    void finish()
    {
        if (!main)
            return;
        const QPointer<frmMain> guard(main);
        main->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        delete guard.data();
        MainWindow = nullptr;
        main = nullptr;
    }

    QAction *action(const char *name) const { return main->findChild<QAction *>(QLatin1String(name)); }
    void trigger(const char *name) const
    {
        QAction *a = action(name);
        QVERIFY2(a, name);
        a->trigger();
    }
    void click(const QString &key) const
    {
        auto *toolbar = main->findChild<Toolbar *>(QStringLiteral("tbToolBar"));
        QVERIFY(toolbar);
        ToolbarButton *button = toolbar->Buttons(key);
        QVERIFY2(button, qPrintable(key));
        button->click();
    }

    frmDocument *active() const { return main->ActiveDocument(); }
    RichTextBox *editor() const { return active() ? active()->rtfText : nullptr; }
    QStringList captions() const
    {
        QStringList list;
        for (QMdiSubWindow *w : main->mdiArea()->subWindowList(QMdiArea::CreationOrder))
            list << w->windowTitle();
        return list;
    }
    void closeAllDocuments() const
    {
        main->mdiArea()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

// The plain text of a file as the control reads it.
inline QString textOfFile(const QString &path)
{
    RichTextBox box;
    box.LoadFile(path);
    return box.Text();
}

using testfiles::readBytes;
using testfiles::writeBytes;

// Selects the first occurrence of word in the editor.
inline bool selectWord(RichTextBox *editor, const QString &word)
{
    QTextCursor c = editor->document()->find(word);
    if (c.isNull())
        return false;
    editor->setTextCursor(c);
    return true;
}

// The headless platform cannot size windows to their hints and says so for
// every dialog; that says nothing about the program. Call it once the test
// runs, so that the notes are dropped before QtTest's own handler.
inline void quietPlatformNotes()
{
    static const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (message.contains(QLatin1String("does not support propagateSizeHints")))
                return;
            if (previous)
                previous(type, context, message);
        });
}

} // namespace filestest

// Test main: headless unless a platform is set, a settings folder of its own.
#define MIRVO_FILES_TEST_MAIN(TestClass)                                                   \
    int main(int argc, char *argv[])                                                       \
    {                                                                                      \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                       \
        QTemporaryDir config;                                                              \
        if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"))                                \
            qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());                       \
        QApplication app(argc, argv);                                                      \
        QApplication::setApplicationName(QStringLiteral("Mirvo"));                         \
        QApplication::setOrganizationName(QStringLiteral("Mirvo"));                        \
        QApplication::setQuitOnLastWindowClosed(false);                                    \
        TestClass test;                                                                    \
        return QTest::qExec(&test, argc, argv);                                            \
    }
