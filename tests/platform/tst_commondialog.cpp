// The common dialog on Qt's real file and print dialogs, driven offscreen.
#include "platform/CommonDialog.h"
#include "ModalDriver.h"

#include <QAbstractPrintDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kFilter = QStringLiteral("File mirvo(*.mrv)|*.mrv|Tutti i file(*.*)|*.*");

void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

struct Seen {
    QString objectName;
    QString title;
    QStringList filters;
    QString nameText;
    QString directory;
    bool nonNative = false;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
};

// Shows how the dialog came up, types a name (if given) and accepts or rejects.
void driveFileDialog(Seen *seen, const QString &typed, bool accept)
{
    whenModal([=](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog) {
            w->close();
            return;
        }
        seen->objectName = dialog->objectName();
        seen->title = dialog->windowTitle();
        seen->filters = dialog->nameFilters();
        seen->directory = dialog->directory().absolutePath();
        seen->mode = dialog->acceptMode();
        seen->nonNative = dialog->testOption(QFileDialog::DontUseNativeDialog);
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (edit)
            seen->nameText = edit->text();
        if (!typed.isNull())
            typeFileName(dialog, typed);
        if (accept)
            static_cast<QDialog *>(dialog)->accept();
        else
            dialog->reject();
    });
}
}

class TstCommonDialog : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        touch(path("lezione.mrv"));
        touch(path("appunti.txt"));
        touch(path("senzaestensione"));
    }

    void filterParsing_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("descriptions");
        QTest::addColumn<QStringList>("firstPatterns");
        QTest::addColumn<QStringList>("secondPatterns");
        QTest::newRow("program filter") << kFilter
                                        << QStringList{"File mirvo(*.mrv)", "Tutti i file(*.*)"}
                                        << QStringList{"*.mrv"} << QStringList{"*"};
        QTest::newRow("several patterns") << "Testi|*.txt;*.rtf|Tutto|*"
                                          << QStringList{"Testi", "Tutto"}
                                          << QStringList{"*.txt", "*.rtf"} << QStringList{"*"};
        QTest::newRow("description without pattern") << "Solo testo"
                                                     << QStringList{"Solo testo"}
                                                     << QStringList{"*"} << QStringList{};
        QTest::newRow("empty") << "" << QStringList{} << QStringList{} << QStringList{};
    }
    void filterParsing()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, descriptions);
        QFETCH(QStringList, firstPatterns);
        QFETCH(QStringList, secondPatterns);
        CommonDialog dlg;
        dlg.setFilter(filter);
        QCOMPARE(dlg.Filter(), filter);
        QCOMPARE(dlg.nameFilters(), descriptions);
        QCOMPARE(dlg.patterns(0), firstPatterns);
        QCOMPARE(dlg.patterns(1), secondPatterns);
    }

    void openConfirmedAndCancelled()
    {
        CommonDialog dlg;
        dlg.setDialogTitle(QStringLiteral("Apri"));
        dlg.setFilter(kFilter);
        Seen seen;
        driveFileDialog(&seen, path("lezione.mrv"), true);
        QVERIFY(dlg.ShowOpen());
        QCOMPARE(seen.objectName, QString::fromLatin1(CommonDialog::FileDialogName));
        QCOMPARE(seen.title, QStringLiteral("Apri"));
        QVERIFY(seen.nonNative);
        QCOMPARE(seen.mode, QFileDialog::AcceptOpen);
        QCOMPARE(seen.filters, (QStringList{"File mirvo(*.mrv)", "Tutti i file(*.*)"}));
        QCOMPARE(dlg.FileName(), path("lezione.mrv"));

        // The next dialog opens on the last name; a cancel keeps it.
        Seen again;
        driveFileDialog(&again, path("appunti.txt"), false);
        QVERIFY(!dlg.ShowOpen());
        QCOMPARE(again.nameText, QStringLiteral("lezione.mrv"));
        QCOMPARE(again.directory, dir.path());
        QCOMPARE(dlg.FileName(), path("lezione.mrv"));
    }

    void cancelWithCancelErrorThrows_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("open") << false;
        QTest::newRow("save") << true;
    }
    void cancelWithCancelErrorThrows()
    {
        QFETCH(bool, save);
        CommonDialog dlg;
        dlg.setFilter(kFilter);
        dlg.setFileName(path("lezione.mrv"));
        dlg.setCancelError(true);
        Seen seen;
        driveFileDialog(&seen, QString(), false);
        int code = 0;
        try {
            save ? dlg.ShowSave() : dlg.ShowOpen();
        } catch (const DialogCancelled &e) {
            code = e.code();
        }
        QCOMPARE(code, 32755);
        QCOMPARE(dlg.FileName(), path("lezione.mrv"));
    }

    void saveKeepsTypedNameExactly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("no extension") << "lettera";
        QTest::newRow("other extension") << "lettera.txt";
        QTest::newRow("trailing dot") << "lettera.";
        QTest::newRow("with spaces") << "Mirvo N 1 compito";
    }
    void saveKeepsTypedNameExactly()
    {
        QFETCH(QString, typed);
        CommonDialog dlg;
        dlg.setDialogTitle(QStringLiteral("Salva"));
        dlg.setFilter(kFilter);
        dlg.setFileName(path("lezione.mrv"));
        Seen seen;
        driveFileDialog(&seen, typed, true);
        QVERIFY(dlg.ShowSave());
        QCOMPARE(seen.mode, QFileDialog::AcceptSave);
        QCOMPARE(seen.title, QStringLiteral("Salva"));
        QCOMPARE(dlg.FileName(), path(typed));
        QVERIFY(!QFile::exists(path(typed))); // the dialog writes nothing
    }

    void openTakesNameOfMissingFile()
    {
        // The open dialog accepts any name; the caller finds out when it loads.
        CommonDialog dlg;
        dlg.setFilter(kFilter);
        Seen seen;
        driveFileDialog(&seen, path("manca.mrv"), true);
        QVERIFY(dlg.ShowOpen());
        QCOMPARE(dlg.FileName(), path("manca.mrv"));
    }

    void saveOverExistingFileAsksFirst_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("answer yes: confirmed") << true;
        QTest::newRow("answer no: dialog stays, then cancelled") << false;
    }
    void saveOverExistingFileAsksFirst()
    {
        QFETCH(bool, replace);
        CommonDialog dlg;
        dlg.setFilter(kFilter);
        dlg.setFileName(path("appunti.txt"));
        bool asked = false, dialogStillOpen = false;
        whenModal([&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            typeFileName(dialog, path("lezione.mrv"));
            // Qt asks in a message box over the dialog; answer it from a timer.
            auto *timer = new QTimer(dialog);
            timer->setInterval(10);
            connect(timer, &QTimer::timeout, timer, [&, timer, dialog] {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!box)
                    return;
                timer->stop();
                asked = true;
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
                QTimer::singleShot(0, dialog, [&, dialog] {
                    dialogStillOpen = dialog->isVisible();
                    if (dialogStillOpen)
                        dialog->reject();
                });
            });
            timer->start();
            static_cast<QDialog *>(dialog)->accept();
        });
        const bool confirmed = dlg.ShowSave();
        QVERIFY(asked);
        QCOMPARE(confirmed, replace);
        QCOMPARE(dlg.FileName(), replace ? path("lezione.mrv") : path("appunti.txt"));
        if (!replace)
            QVERIFY(dialogStillOpen);
    }

    void switchingFilterListsAndKeepsName()
    {
        CommonDialog dlg;
        dlg.setFilter(kFilter);
        dlg.setFileName(path("nuovo.mrv"));
        QStringList mrvOnly, all;
        QString nameAfterSwitch;
        whenModal([&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            auto *model = dialog->findChild<QFileSystemModel *>();
            auto listed = [&] {
                QStringList names;
                const QModelIndex root = model->index(dir.path());
                for (int r = 0; r < model->rowCount(root); ++r)
                    names << model->index(r, 0, root).data().toString();
                names.sort();
                return names;
            };
            QTRY_COMPARE(listed().size(), 1);
            mrvOnly = listed();
            combo->setCurrentIndex(1);
            emit combo->activated(1);
            QTRY_COMPARE(listed().size(), 3);
            all = listed();
            nameAfterSwitch = edit->text();
            dialog->reject();
        });
        QVERIFY(!dlg.ShowSave());
        QCOMPARE(mrvOnly, QStringList{"lezione.mrv"});
        QCOMPARE(all, (QStringList{"appunti.txt", "lezione.mrv", "senzaestensione"}));
        QCOMPARE(nameAfterSwitch, QStringLiteral("nuovo.mrv"));
        QCOMPARE(dlg.FileName(), path("nuovo.mrv"));
    }

    void propertiesKeepTheirValues()
    {
        CommonDialog dlg;
        QCOMPARE(dlg.objectName(), QStringLiteral("dlgCommonDialog"));
        dlg.setDialogTitle("Stampa");
        dlg.setCancelError(true);
        dlg.setFlags(265);
        dlg.setFilter(kFilter);
        dlg.setFileName("x");
        QCOMPARE(dlg.property("DialogTitle").toString(), QStringLiteral("Stampa"));
        QCOMPARE(dlg.property("CancelError").toBool(), true);
        QCOMPARE(dlg.property("Flags").toInt(), 265);
        QCOMPARE(dlg.property("Filter").toString(), kFilter);
        QCOMPARE(dlg.property("FileName").toString(), QStringLiteral("x"));
    }

    void printerDialog_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("range");
        QTest::newRow("264: all pages, no page range") << 264 << int(QAbstractPrintDialog::AllPages);
        QTest::newRow("265: selection preselected") << 265 << int(QAbstractPrintDialog::Selection);
    }
    void printerDialog()
    {
        QFETCH(int, flags);
        QFETCH(int, range);
        CommonDialog dlg;
        dlg.setDialogTitle(QStringLiteral("Stampa"));
        dlg.setCancelError(true);
        dlg.setFlags(flags);
        const QString pdf = path(QStringLiteral("stampa-%1.pdf").arg(flags));
        dlg.printer()->setOutputFileName(pdf);

        QString name, title;
        bool selectionOffered = false, pageRangeOffered = true;
        int shownRange = -1;
        whenModal([&](QWidget *w) {
            auto *dialog = qobject_cast<QPrintDialog *>(w);
            name = w->objectName();
            title = w->windowTitle();
            if (dialog) {
                selectionOffered = dialog->testOption(QAbstractPrintDialog::PrintSelection);
                pageRangeOffered = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
                shownRange = int(dialog->printRange());
                static_cast<QDialog *>(dialog)->accept();
            } else {
                w->close();
            }
        });
        QVERIFY(dlg.ShowPrinter());
        QCOMPARE(name, QString::fromLatin1(CommonDialog::PrintDialogName));
        QCOMPARE(title, QStringLiteral("Stampa"));
        QVERIFY(selectionOffered);
        QVERIFY(!pageRangeOffered);
        QCOMPARE(shownRange, range);
        QCOMPARE(dlg.printer()->outputFileName(), pdf);

        // The printer it yields really prints.
        {
            QPainter painter;
            QVERIFY(painter.begin(dlg.printer()));
            painter.drawText(QPointF(100, 100), QStringLiteral("Prova di stampa"));
        }
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        if (!pdftotext.waitForFinished())
            QSKIP("pdftotext is not available");
        QVERIFY(QString::fromUtf8(pdftotext.readAllStandardOutput()).contains("Prova di stampa"));
    }

    void printerSelectionNotSticky()
    {
        // 265 once, then 264: the second dialog starts on all pages.
        CommonDialog dlg;
        dlg.printer()->setOutputFileName(path("sticky.pdf"));
        int shown = -1;
        auto drive = [&] {
            whenModal([&](QWidget *w) {
                auto *dialog = qobject_cast<QPrintDialog *>(w);
                shown = dialog ? int(dialog->printRange()) : -1;
                w->close();
            });
        };
        dlg.setFlags(265);
        drive();
        QVERIFY(!dlg.ShowPrinter());
        QCOMPARE(shown, int(QAbstractPrintDialog::Selection));
        dlg.setFlags(264);
        drive();
        QVERIFY(!dlg.ShowPrinter());
        QCOMPARE(shown, int(QAbstractPrintDialog::AllPages));
    }

    void printerCancel_data()
    {
        QTest::addColumn<bool>("cancelError");
        QTest::newRow("CancelError true throws 32755") << true;
        QTest::newRow("CancelError false returns false") << false;
    }
    void printerCancel()
    {
        QFETCH(bool, cancelError);
        CommonDialog dlg;
        dlg.setCancelError(cancelError);
        dlg.setFlags(264);
        const QString pdf = path("annullata.pdf");
        dlg.printer()->setOutputFileName(pdf);
        whenModal([](QWidget *w) {
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
        });
        int code = 0;
        bool result = true;
        try {
            result = dlg.ShowPrinter();
        } catch (const DialogCancelled &e) {
            code = e.code();
        }
        QCOMPARE(code, cancelError ? 32755 : 0);
        if (!cancelError)
            QVERIFY(!result);
        QVERIFY(!QFile::exists(pdf));
    }
};

QTEST_MAIN(TstCommonDialog)
#include "tst_commondialog.moc"
