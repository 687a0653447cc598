#pragma once
// The File menu's commands: New, Open, Close, Save, Save As and Print. They
// act on the main window's active document through a small host interface,
// so that they hold no state of their own and tests can give them any host.
#include <QCoreApplication>
#include <QString>
#include <optional>

namespace rtf {
struct DroppedCounts;
}
class CommonDialog;
class QWidget;
class frmDocument;
namespace exercise {
struct EngineTables;
}

// What the file commands need of the main window.
class FileHost {
public:
    virtual ~FileHost() = default;
    // The document window that has the focus, or nullptr.
    virtual frmDocument *ActiveDocument() const = 0;
    // Opens a new untitled document, which becomes the active one.
    virtual void CreateDocument() = 0;
    // The one common dialog shared by the file and print dialogs.
    virtual CommonDialog &Dialog() const = 0;
    // The engine's tables, which hold the text snapshot.
    virtual exercise::EngineTables &Tables() const = 0;
    // Owner of the message boxes.
    virtual QWidget *MessageParent() const = 0;
};

class FileCommands {
    Q_DECLARE_TR_FUNCTIONS(FileCommands)
public:
    explicit FileCommands(FileHost &host) : m_host(host) {}

    // The filter of the open and save dialogs, as CommonDialog reads it.
    static QString FileFilter();
    // An untitled document's caption is this prefix and its number.
    static QString UntitledPrefix();
    // The first eight characters of an untitled document's caption.
    static QString UntitledMark();
    // The kinds of content met that a document does not keep, named for the
    // teacher ("immagini, commenti").
    static QString DroppedNames(const rtf::DroppedCounts &dropped);

    // Each command ends at its first failing step by throwing; the failures
    // that the teacher must know of (a file that cannot be read or written)
    // are shown in a message instead. Print carries the continue-on-failure
    // policy and never throws.
    void New();
    void Open();
    void Close();
    void Save();
    void SaveAs();
    void Print();

    // What Open does once the dialog has given a path: loads the file into
    // the active document, takes the snapshot and sets the caption, or
    // shows why the file cannot be opened.
    void OpenPath(const QString &path);

private:
    void prepareFileDialog(const QString &title);
    // Asks for a name through the dialog titled "Salva" (proposing one when
    // given, else the dialog's last name) and writes there; with retitle the
    // document takes the new name as its caption.
    void saveThroughDialog(const std::optional<QString> &proposal, bool retitle);
    // Writes the document and records the file's stamp; false when the file
    // could not be written.
    bool write(frmDocument &document, const QString &path);
    void reportSaveFailure(const QString &path);

    FileHost &m_host;
};
