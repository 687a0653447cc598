#include "platform/CommonDialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

namespace {
struct FilterEntry {
    QString description;
    QStringList patterns;
};

QList<FilterEntry> parseFilter(const QString &filter)
{
    QList<FilterEntry> entries;
    if (filter.isEmpty())
        return entries;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i < parts.size(); i += 2) {
        FilterEntry e;
        e.description = parts.at(i);
        const QString pattern = i + 1 < parts.size() ? parts.at(i + 1) : QStringLiteral("*");
        for (QString p : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            p = p.trimmed();
            // "*.*" stands for every file, also those without a dot.
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
            if (!p.isEmpty())
                e.patterns << p;
        }
        if (e.patterns.isEmpty())
            e.patterns << QStringLiteral("*");
        entries << e;
    }
    return entries;
}
}

CommonDialog::CommonDialog(QWidget *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("dlgCommonDialog"));
}

CommonDialog::~CommonDialog() = default;

QPrinter *CommonDialog::printer() const
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

QWidget *CommonDialog::owner() const
{
    return qobject_cast<QWidget *>(parent());
}

QStringList CommonDialog::nameFilters() const
{
    QStringList list;
    for (const FilterEntry &e : parseFilter(m_filter))
        list << e.description;
    return list;
}

QStringList CommonDialog::patterns(int index) const
{
    return parseFilter(m_filter).value(index).patterns;
}

bool CommonDialog::ShowOpen()
{
    return showFileDialog(false);
}

bool CommonDialog::ShowSave()
{
    return showFileDialog(true);
}

bool CommonDialog::showFileDialog(bool save)
{
    QFileDialog dialog(owner(), m_title);
    // Qt's own dialog, so that tests and screen readers can drive it.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setObjectName(QLatin1String(FileDialogName));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name is saved exactly as typed: no extension is added.
    dialog.setDefaultSuffix(QString());

    const QList<FilterEntry> entries = parseFilter(m_filter);
    if (!entries.isEmpty()) {
        QStringList descriptions;
        for (const FilterEntry &e : entries)
            descriptions << e.description;
        dialog.setNameFilters(descriptions);

        // Qt derives the patterns from the text in brackets of each entry and,
        // in a save dialog, rewrites the typed name's extension when the entry
        // changes ("*.*" would give "name.*"). Our entries carry their own
        // patterns, so the list is filtered by those and the typed name is
        // left alone.
        auto *model = dialog.findChild<QFileSystemModel *>();
        auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        if (model && combo) {
            QObject::disconnect(combo, SIGNAL(activated(int)), &dialog, SLOT(_q_useNameFilter(int)));
            auto apply = [model, entries](int index) {
                if (index >= 0 && index < entries.size())
                    model->setNameFilters(entries.at(index).patterns);
            };
            QObject::connect(combo, &QComboBox::activated, &dialog, apply);
            apply(0);
        }
    }

    if (!m_fileName.isEmpty()) {
        const QFileInfo last(QDir::fromNativeSeparators(m_fileName));
        dialog.setDirectory(last.absolutePath());
        dialog.selectFile(last.fileName());
    } else {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        dialog.setDirectory(QDir(docs).exists() ? docs : QDir::homePath());
    }

    if (dialog.exec() != QDialog::Accepted) {
        if (m_cancelError)
            throw DialogCancelled();
        return false;
    }
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return false;
    m_fileName = QDir::toNativeSeparators(QFileInfo(files.first()).absoluteFilePath());
    return true;
}

bool CommonDialog::ShowPrinter()
{
    QPrintDialog dialog(printer(), owner());
    dialog.setObjectName(QLatin1String(PrintDialogName));
    if (!m_title.isEmpty())
        dialog.setWindowTitle(m_title);

    QAbstractPrintDialog::PrintDialogOptions options = dialog.options();
    options.setFlag(QAbstractPrintDialog::PrintSelection, !(m_flags & PrinterFlags::NoSelection));
    options.setFlag(QAbstractPrintDialog::PrintPageRange, !(m_flags & PrinterFlags::NoPageNums));
    options.setFlag(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOptions(options);

    // The preselected range follows the flags of this use only, never an earlier one.
    if ((m_flags & PrinterFlags::Selection) && !(m_flags & PrinterFlags::NoSelection))
        dialog.setPrintRange(QAbstractPrintDialog::Selection);
    else if ((m_flags & PrinterFlags::PageNums) && !(m_flags & PrinterFlags::NoPageNums))
        dialog.setPrintRange(QAbstractPrintDialog::PageRange);
    else
        dialog.setPrintRange(QAbstractPrintDialog::AllPages);

    if (dialog.exec() != QDialog::Accepted) {
        if (m_cancelError)
            throw DialogCancelled();
        return false;
    }
    return true;
}
