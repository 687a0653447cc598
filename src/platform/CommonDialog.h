#pragma once
// The common dialog: one object that keeps a title, a cancel policy, a file
// filter, flags and the last chosen file name between uses, and shows Qt's
// own open, save and print dialogs with them.
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

class QPrinter;
class QWidget;

// A cancelled dialog when CancelError is set. code() is the common dialog's
// cancel code.
class DialogCancelled : public std::runtime_error {
public:
    static constexpr int CancelCode = 32755;
    DialogCancelled() : std::runtime_error("dialog cancelled") {}
    int code() const noexcept { return CancelCode; }
};

// Flags of the print dialog.
namespace PrinterFlags {
constexpr qint32 Selection = 1;    // the selection range is preselected
constexpr qint32 PageNums = 2;     // the page range is preselected
constexpr qint32 NoSelection = 4;  // the selection choice is not offered
constexpr qint32 NoPageNums = 8;   // the page-range choice is not offered
constexpr qint32 ReturnDC = 256;   // yield the chosen printer (always done here)
}

class CommonDialog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString DialogTitle READ DialogTitle WRITE setDialogTitle)
    Q_PROPERTY(bool CancelError READ CancelError WRITE setCancelError)
    Q_PROPERTY(QString Filter READ Filter WRITE setFilter)
    Q_PROPERTY(qint32 Flags READ Flags WRITE setFlags)
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
public:
    // Object names of the dialogs while they are shown, for tests and tools.
    static constexpr const char *FileDialogName = "CommonFileDialog";
    static constexpr const char *PrintDialogName = "CommonPrintDialog";

    // The dialogs are shown over the owner window.
    explicit CommonDialog(QWidget *owner = nullptr);
    ~CommonDialog() override;

    QString DialogTitle() const { return m_title; }
    void setDialogTitle(const QString &title) { m_title = title; }
    bool CancelError() const { return m_cancelError; }
    void setCancelError(bool on) { m_cancelError = on; }
    // Pipe-separated pairs of description and pattern:
    // "File mirvo(*.mrv)|*.mrv|Tutti i file(*.*)|*.*".
    QString Filter() const { return m_filter; }
    void setFilter(const QString &filter) { m_filter = filter; }
    // Read by the print dialog only; the file dialogs take no flags.
    qint32 Flags() const { return m_flags; }
    void setFlags(qint32 flags) { m_flags = flags; }
    QString FileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name; }

    // Modal. True when the user confirmed; FileName then holds the full path
    // of the chosen file. A cancel returns false and leaves FileName as it
    // was, or throws DialogCancelled when CancelError is set.
    bool ShowOpen();
    bool ShowSave();
    // Modal print dialog on printer(). True when accepted; a cancel returns
    // false, or throws DialogCancelled when CancelError is set.
    bool ShowPrinter();

    // The printer that the print dialog sets up; it lives as long as this object.
    // Made on first use: a printer loads the print system, which start-up
    // does not need.
    QPrinter *printer() const;

    // The descriptions of Filter, as the dialog lists them.
    QStringList nameFilters() const;
    // The file patterns of the description at that index ("*.*" meaning every file).
    QStringList patterns(int index) const;

private:
    bool showFileDialog(bool save);
    QWidget *owner() const;

    QString m_title;
    bool m_cancelError = false;
    QString m_filter;
    qint32 m_flags = 0;
    QString m_fileName;
    mutable std::unique_ptr<QPrinter> m_printer;
};
