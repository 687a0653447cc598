#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace {

int showBox(QWidget *parent, const QString &text, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton safe)
{
    QMessageBox box(parent);
    box.setObjectName(QLatin1String(MessageBoxName));
    box.setWindowTitle(QCoreApplication::translate("Mirvo", "Mirvo"));
    box.setIcon(QMessageBox::NoIcon);
    // File names and the like are shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setStandardButtons(buttons);
    box.setDefaultButton(safe);
    box.setEscapeButton(safe);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec();
}

} // namespace

void ShowMessage(QWidget *parent, const QString &text)
{
    showBox(parent, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool AskYesNo(QWidget *parent, const QString &text)
{
    return showBox(parent, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}
