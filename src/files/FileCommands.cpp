#include "files/FileCommands.h"

#include "platform/CommonDialog.h"
#include "exercise/Engine.h"
#include "platform/MessageBox.h"
#include "platform/Policy.h"
#include "document/RichTextBox.h"
#include "document/frmDocument.h"

#include "docfile/DocumentFile.h"
#include "rtf/Rtf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <new>

using exercise::ControlError;
using exercise::TakeSnapshot;

namespace {
// 256: yield the chosen printer; 8: no page-range choice.
constexpr qint32 PrintFlags = PrinterFlags::ReturnDC + PrinterFlags::NoPageNums;

std::optional<DiskStamp> stampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return DiskStamp{path, info.size(), info.lastModified()};
}

// True when the file at path may be replaced by RTF: it is RTF already, or
// no regular file is there. A file that cannot be read is not known to be
// RTF, so it is kept.
bool holdsRtfOrNothing(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // looksLikeRtf allows white space before "{\rtf"; a few kilobytes are plenty.
    return rtf::looksLikeRtf(file.read(4096));
}

// The same folder and name with the extension .mrv.
QString mrvBeside(const QString &path)
{
    const QFileInfo info(path);
    QString base = info.completeBaseName();
    if (base.isEmpty())
        base = info.fileName();
    return QDir::toNativeSeparators(info.dir().filePath(base + QStringLiteral(".mrv")));
}

// True when the document's file is no longer as the document last read or
// wrote it. A file that is gone holds nothing to lose.
bool changedOnDisk(const frmDocument &document, const QString &path)
{
    if (!document.fileStamp || document.fileStamp->path != path)
        return false;
    const std::optional<DiskStamp> now = stampOf(path);
    return now && (now->size != document.fileStamp->size || now->modified != document.fileStamp->modified);
}
}

QString FileCommands::FileFilter()
{
    return tr("File mirvo(*.mrv)") + QStringLiteral("|*.mrv|") + tr("Tutti i file(*.*)")
        + QStringLiteral("|*.*");
}

QString FileCommands::UntitledPrefix()
{
    return QStringLiteral("Mirvo N\u00B0 ");
}

QString FileCommands::UntitledMark()
{
    return UntitledPrefix().left(8);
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
    } catch (const ControlError &) {
        return false;
    }
    document.fileStamp = stampOf(path);
    return true;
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
    OpenPath(dialog.FileName());
}

void FileCommands::OpenPath(const QString &path)
{
    frmDocument *document = m_host.ActiveDocument();
    if (!document)
        return;
    // Taken before the read: a change made while it reads counts as a change.
    const std::optional<DiskStamp> stamp = stampOf(path);
    const QString failed = tr("Impossibile aprire il file \"%1\".").arg(path) + u' ';
    docfile::ReadNotes notes;
    try {
        const docfile::Content content = docfile::ReadFile(path, &notes);
        document->rtfText->setContent(content);
        try {
            TakeSnapshot(*document->rtfText, m_host.Tables());
        } catch (const std::bad_alloc &) {
            // The snapshot stays as it was; so must the document.
            document->rtfText->takeBackLastStep();
            throw;
        }
    } catch (const docfile::FileError &e) {
        // Nothing was changed; caption and snapshot stay as they were.
        ShowMessage(m_host.MessageParent(),
                    failed
                        + (e.kind() == docfile::FileError::TooLarge
                               ? tr("Il file è troppo grande: Mirvo apre file fino a %1 MB.")
                                     .arg(docfile::MaxFileSize / (1024 * 1024))
                               : tr("Mirvo apre documenti RTF (.mrv, .rtf) e file di testo.")));
        return;
    } catch (const std::bad_alloc &) {
        ShowMessage(m_host.MessageParent(), failed + tr("La memoria non basta per aprirlo."));
        return;
    }
    document->setCaption(path);
    document->fileStamp = stamp;
    // What the reading lost or will not keep, told once, in one message.
    QStringList told;
    if (notes.textLost)
        told << tr("Il file \"%1\" è danneggiato o incompleto: una parte del testo potrebbe mancare.").arg(path);
    if (notes.dropped.any())
        told << tr("Il file \"%1\" contiene elementi che Mirvo non conserva: %2. Salvando il documento "
                   "andranno persi.")
                    .arg(path, DroppedNames(notes.dropped));
    if (!told.isEmpty())
        ShowMessage(m_host.MessageParent(), told.join(u' '));
}

QString FileCommands::DroppedNames(const rtf::DroppedCounts &dropped)
{
    using rtf::Dropped;
    const std::pair<Dropped, QString> names[] = {
        {Dropped::Pictures, tr("immagini")},
        {Dropped::Tables, tr("tabelle dentro altre tabelle (il testo resta)")},
        {Dropped::HeadersFooters, tr("intestazioni e piè di pagina")},
        {Dropped::Footnotes, tr("note a piè di pagina")},
        {Dropped::TextBoxes, tr("caselle di testo")},
        {Dropped::Drawings, tr("disegni e forme")},
        {Dropped::Objects, tr("oggetti incorporati")},
        {Dropped::Annotations, tr("commenti")},
        {Dropped::Revisions, tr("revisioni")},
        {Dropped::FormFields, tr("campi modulo")},
        {Dropped::FloatingPictures, tr("posizione delle immagini mobili (l'immagine resta nel testo)")},
    };
    static_assert(std::size(names) == size_t(Dropped::Count));
    QStringList met;
    for (const auto &[kind, name] : names)
        if (dropped[kind] > 0)
            met << name;
    return met.join(QStringLiteral(", "));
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
    if (caption.left(8) == UntitledMark()) {
        // Untitled: ask every time, and keep the untitled caption.
        saveThroughDialog(std::nullopt, false);
        return;
    }
    // A file of another kind (plain text) is never replaced by RTF: the
    // document is saved as a new .mrv file beside it, which it then names.
    if (!holdsRtfOrNothing(caption)) {
        saveThroughDialog(mrvBeside(caption), true);
        return;
    }
    if (changedOnDisk(*document, caption)
        && !AskYesNo(m_host.MessageParent(),
                     tr("Il file \"%1\" è stato modificato da un altro programma dopo l'apertura o "
                        "l'ultimo salvataggio. Sovrascriverlo?")
                         .arg(caption)))
        return;
    if (!write(*document, caption))
        reportSaveFailure(caption);
}

void FileCommands::saveThroughDialog(const std::optional<QString> &proposal, bool retitle)
{
    prepareFileDialog(tr("Salva"));
    CommonDialog &dialog = m_host.Dialog();
    if (proposal)
        dialog.setFileName(*proposal);
    if (!dialog.ShowSave() || dialog.FileName().isEmpty())
        return;
    frmDocument *document = m_host.ActiveDocument();
    if (!document)
        return;
    const QString path = dialog.FileName();
    if (!write(*document, path)) {
        reportSaveFailure(path);
        return;
    }
    if (retitle)
        document->setCaption(path);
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
