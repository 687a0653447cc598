// The program's message boxes: modal, no icon, title "Mirvo"; OK only, or
// Yes and No for a question.
#include "platform/MessageBox.h"
#include "ModalDriver.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

class TstMessageBox : public QObject {
    Q_OBJECT
private slots:
    void shownAsSpecified_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("close message") << QString::fromUtf8("Aggiunge il codice per 'mnuFileClose_Click'.");
        QTest::newRow("single word refusal") << QString::fromUtf8("Si può selezionare solo una parola");
        QTest::newRow("markup shown literally") << "<b>lezioni/a&b.mrv</b>";
        QTest::newRow("two lines") << "prima riga\nseconda riga";
    }
    void shownAsSpecified()
    {
        QFETCH(QString, text);
        QWidget parent;
        parent.show();
        QString name, title, shownText;
        Qt::TextFormat format = Qt::AutoText;
        QMessageBox::Icon icon = QMessageBox::Warning;
        QList<QMessageBox::StandardButton> buttons;
        int pushButtons = -1;
        bool modal = false;
        whenModal([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box) {
                w->close();
                return;
            }
            name = box->objectName();
            title = box->windowTitle();
            shownText = box->text();
            format = box->textFormat();
            icon = box->icon();
            modal = box->isModal();
            for (QAbstractButton *b : box->buttons())
                buttons << box->standardButton(b);
            pushButtons = box->findChildren<QPushButton *>().size();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        ShowMessage(&parent, text);
        QCOMPARE(name, QStringLiteral("MirvoMessageBox"));
        QCOMPARE(title, QStringLiteral("Mirvo"));
        QCOMPARE(shownText, text);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(icon, QMessageBox::NoIcon);
        QVERIFY(modal);
        QCOMPARE(buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        QCOMPARE(pushButtons, 1);
    }

    void escapeClosesIt()
    {
        bool closed = false;
        whenModal([&](QWidget *w) {
            QTest::keyClick(w, Qt::Key_Escape);
            closed = !w->isVisible();
        });
        ShowMessage(nullptr, QStringLiteral("testo"));
        QVERIFY(closed);
    }

    // No is the safe answer: the default button, and what Escape and Enter give.
    void question_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("expected");
        QTest::newRow("Yes clicked") << "yes" << true;
        QTest::newRow("No clicked") << "no" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("Enter") << "enter" << false;
    }
    void question()
    {
        QFETCH(QString, answer);
        QFETCH(bool, expected);
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::Warning;
        int buttons = 0;
        whenModal([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box) {
                w->close();
                return;
            }
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = int(box->standardButtons());
            if (answer == QLatin1String("yes"))
                QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
            else if (answer == QLatin1String("no"))
                QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
            else
                QTest::keyClick(box, answer == QLatin1String("escape") ? Qt::Key_Escape : Qt::Key_Return);
        });
        QCOMPARE(AskYesNo(nullptr, QStringLiteral("Sovrascriverlo?")), expected);
        QCOMPARE(title, QStringLiteral("Mirvo"));
        QCOMPARE(text, QStringLiteral("Sovrascriverlo?"));
        QCOMPARE(icon, QMessageBox::NoIcon);
        QCOMPARE(buttons, int(QMessageBox::Yes | QMessageBox::No));
    }
};

QTEST_MAIN(TstMessageBox)
#include "tst_messagebox.moc"
