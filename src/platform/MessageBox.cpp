#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>

void ShowMessage(QWidget *parent, const QString &text)
{
    QMessageBox box(parent);
    box.setObjectName(QLatin1String(MessageBoxName));
    box.setWindowTitle(QCoreApplication::translate("Mirvo", "Mirvo"));
    box.setIcon(QMessageBox::NoIcon);
    // File names and the like are shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
