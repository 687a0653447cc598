#include "files/FileCommands.h"

#include "platform/CommonDialog.h"
#include "exercise/Engine.h"
#include "platform/MessageBox.h"
#include "platform/Policy.h"
#include "document/RichTextBox.h"
#include "document/frmDocument.h"

#include <QPointer>

namespace {
// 256: yield the chosen printer; 8: no page-range choice.
constexpr qint32 PrintFlags = PrinterFlags::ReturnDC + PrinterFlags::NoPageNums;
}

QString FileCommands::FileFilter()
{
    return tr("File mirvo(*.mrv)") + QStringLiteral("|*.mrv|") + tr("Tutti i file(*.*)")
        + QStringLiteral("|*.*");
}

QString FileCommands::UntitledMark()
{
    return QStringLiteral("Mirvo N\u00B0");
}

void FileCommands::prepareFileDialog(const QString &title)
{
    CommonDialog &dialog = m_host.Dialog();
    dialog.setDialogTitle(title);
    dialog.setCancelError(false);
    dialog.setFilter(FileFilter());
}

bool FileCommands::write(frmDocument &document, const QString &path)
{
    try {
        document.rtfText->SaveFile(path);
        return true;
    } catch (const ControlError &) {
        return false;
    }
}

void FileCommands::reportSaveFailure(const QString &path)
{
    ShowMessage(m_host.MessageParent(), tr("Impossibile salvare il file \"%1\".").arg(path));
}

void FileCommands::New()
{
    m_host.CreateDocument();
}

void FileCommands::Open()
{
    // Before the dialog: a cancelled Open leaves the new document open.
    if (!m_host.ActiveDocument())
        m_host.CreateDocument();

    prepareFileDialog(tr("Apri"));
    CommonDialog &dialog = m_host.Dialog();
    // The dialog's result tells a cancel; the name it keeps from an earlier use does not.
    if (!dialog.ShowOpen() || dialog.FileName().isEmpty())
        return;
    const QString path = dialog.FileName();

    frmDocument *document = m_host.ActiveDocument();
    if (!document)
        return;
    try {
        document->rtfText->LoadFile(path);
    } catch (const ControlError &) {
        // The control changed nothing; caption and snapshot stay as they were.
        ShowMessage(m_host.MessageParent(), tr("Impossibile aprire il file \"%1\".").arg(path));
        return;
    }
    TakeSnapshot(*document->rtfText, m_host.Tables());
    document->setCaption(path);
}

void FileCommands::Close()
{
    ShowMessage(m_host.MessageParent(), tr("Aggiunge il codice per 'mnuFileClose_Click'."));
}

void FileCommands::Save()
{
    frmDocument *document = m_host.ActiveDocument();
    if (!document)
        return;
    const QString caption = document->Caption();
    if (caption.left(8) != UntitledMark()) {
        if (!write(*document, caption))
            reportSaveFailure(caption);
        return;
    }

    // Untitled: ask every time, and keep the untitled caption.
    prepareFileDialog(tr("Salva"));
    CommonDialog &dialog = m_host.Dialog();
    if (!dialog.ShowSave() || dialog.FileName().isEmpty())
        return;
    document = m_host.ActiveDocument();
    if (!document)
        return;
    const QString path = dialog.FileName();
    if (!write(*document, path))
        reportSaveFailure(path);
}

void FileCommands::SaveAs()
{
    if (!m_host.ActiveDocument())
        return;
    prepareFileDialog(tr("Salva con nome"));
    CommonDialog &dialog = m_host.Dialog();
    if (!dialog.ShowSave() || dialog.FileName().isEmpty())
        return;
    frmDocument *document = m_host.ActiveDocument();
    if (!document)
        return;
    const QString path = dialog.FileName();
    const QString earlier = document->Caption();
    document->setCaption(path);
    // A caption must never name a file that does not hold the document.
    if (!write(*document, path)) {
        document->setCaption(earlier);
        reportSaveFailure(path);
    }
}

// Every step runs even when an earlier one failed; only a cancel ends it.
void FileCommands::Print()
{
    const QPointer<frmDocument> document = m_host.ActiveDocument();
    if (!document)
        return;
    CommonDialog &dialog = m_host.Dialog();

    Attempt([&] { dialog.setDialogTitle(tr("Stampa")); });
    Attempt([&] { dialog.setCancelError(true); });
    Attempt([&] { dialog.setFlags(PrintFlags); });
    Attempt([&] {
        if (document->rtfText->SelLength() != 0)
            dialog.setFlags(dialog.Flags() + PrinterFlags::Selection);
    });

    bool cancelled = false;
    Attempt([&] {
        try {
            // With CancelError set a cancel throws; a false return is a cancel all the same.
            cancelled = !dialog.ShowPrinter();
        } catch (const DialogCancelled &e) {
            cancelled = e.code() == DialogCancelled::CancelCode;
        }
    });
    if (cancelled)
        return;

    Attempt([&] {
        if (!document)
            throw ControlError("document closed");
        document->rtfText->SelPrint(dialog.printer());
    });
}
