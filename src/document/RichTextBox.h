#pragma once
// The document's rich-text control: the one class that knows QTextEdit. It
// offers the control operations with their own names; geometry is in twips,
// text uses CR LF between paragraphs, and a request it cannot carry out
// throws ControlError and changes nothing.
#include "docfile/DocumentFile.h"
#include "exercise/Control.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QTextCursor>
#include <QTextEdit>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QPrinter;
class QTimer;

class RichTextBox : public QTextEdit, public exercise::ExerciseControl {
    Q_OBJECT
public:
    explicit RichTextBox(QWidget *parent = nullptr);
    ~RichTextBox() override;

    // The font of a new document and of text assigned through Text.
    static QFont initialFont();

    // Whole content as plain text, paragraphs (and line breaks) as CR LF.
    QString Text() const override;
    // Replaces everything, formatting included; CR LF, lone CR and lone LF
    // all end a paragraph. Cheap: the document is built when first needed
    // (by any operation of this class, the QTextEdit accessors below, an
    // input event, a paint, or the next turn of the event loop).
    void setText(const QString &text) override;

    // QTextEdit's accessors of the content, which see the text last
    // assigned: a pending document is built first.
    QTextDocument *document() const;
    QTextCursor textCursor() const;
    void setTextCursor(const QTextCursor &cursor);
    QString toPlainText() const;
    QString toHtml() const;
    void selectAll();

    QString SelText() const override;
    // Replaces the selection (or inserts at the caret) as plain text.
    void setSelText(const QString &text);
    // The selection as one RTF document.
    QString SelRTF() const;
    // An RTF document goes in with its formatting, any other string as plain text.
    void setSelRTF(const QString &rtf) override;
    int SelLength() const;

    // True or false for the whole selection, nullopt when mixed; with nothing
    // selected, the format the next typed text gets. Writing nullopt leaves
    // the formatting as it was.
    std::optional<bool> SelBold() const;
    void setSelBold(std::optional<bool> on);
    std::optional<bool> SelItalic() const;
    void setSelItalic(std::optional<bool> on);
    std::optional<bool> SelUnderline() const;
    void setSelUnderline(std::optional<bool> on);

    // 0 left, 1 right, 2 centre for every paragraph the selection touches;
    // nullopt when they differ, and for justified paragraphs, which none of
    // the three describes. A paragraph at whose very start a non-empty
    // selection ends is not touched. Writing nullopt changes nothing; any
    // other value throws.
    std::optional<int> SelAlignment() const;
    void setSelAlignment(std::optional<int> alignment);

    // Reads a file: RTF when it begins like RTF, otherwise plain text (UTF-8
    // with or without BOM, UTF-16 with BOM, else Windows-1252). Binary data,
    // a missing or unreadable file throw.
    void LoadFile(const QString &path);
    // Replaces the whole content with what a file held, as one step of the
    // undo history; a failure on the way (memory running out) leaves the
    // content as it was.
    void setContent(const docfile::Content &content);
    // Takes the last step of the undo history back for good (Redo does not
    // bring it back): for a command that cannot finish after it replaced
    // the content.
    void takeBackLastStep();
    // Writes the whole content as RTF; an existing file is replaced only
    // once the new one is complete.
    void SaveFile(const QString &path);
    // The selection, or everything when nothing is selected.
    void SelPrint(QPrinter *printer);

    // Placement in the parent's client area, in twips.
    void Move(float left, float top, float width, float height);
    float Left() const;
    float Top() const;
    float Width() const;
    float Height() const;
    // Lines wrap and align at this distance from the control's left edge;
    // 0 wraps at the control's own width.
    void setRightMargin(float twips);
    float RightMargin() const;

    // Entries that the context menu offers besides Undo, Redo and Select All
    // (the program's Cut, Copy and Paste).
    void setContextActions(const QList<QAction *> &actions);
    // The context menu as it would be shown now; the caller owns it.
    QMenu *buildContextMenu(QWidget *parent = nullptr);

    // Ctrl+click on a link opens it with this (by default the desktop's
    // handler), but only a web or mail address: see IsOpenableLink().
    void setLinkOpener(std::function<bool(const QUrl &)> opener);
    // http, https and mailto addresses; a file, program or script address
    // from a document is never opened.
    static bool IsOpenableLink(const QUrl &url);

signals:
    // Once for each change of the selection or of the caret position.
    void SelChange();

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    // Builds the document now if an assigned text is still pending, and
    // finishes a paste that is still going in.
    void ensureDocument() const;
    // Only the first: what a paint or a scroll needs.
    void buildPending() const;

    struct SelectionSummary;
    const SelectionSummary &summary() const;
    std::optional<bool> attribute(int which) const;
    void setAttribute(int which, std::optional<bool> on);
    void replaceContent(bool leftToRight, const std::function<void(QTextCursor &)> &insert);
    void setLeftToRight(bool leftToRight);
    void layOutInSteps();
    void layOutLater();
    void cursorMoved();
    void typeAfterNoteAsText();
    void applyWrap();
    void checkWordLengths(int position, int removed, int added);
    void setBreakAnywhere(bool anywhere);
    void insertPlainText(const QString &text);
    void pasteStep();
    bool editAtDisplayBreak(QKeyEvent *e);
    void keepingDisplayBreaks(const std::function<void()> &edit);
    void numberLists();

    // Text assigned but not yet put into the document.
    mutable std::optional<QString> m_pending;
    // Text() of the document, valid until the document changes.
    mutable std::optional<QString> m_textCache;
    mutable QTimer *m_buildTimer = nullptr;
    // Lays a new document out in steps, one per turn of the event loop.
    QTimer *m_layoutTimer = nullptr;
    int m_laidOutTo = 0;

    // Lines break anywhere, not only between words, while the document
    // holds a word too long for Qt to lay out quickly.
    bool m_breakAnywhere = false;
    // Where a key's deletion started, while Qt handles the key.
    int m_removedFrom = -1;
    bool m_watchRemovals = false;
    // After a deletion: does the document still hold one?
    QTimer *m_wordCheckTimer = nullptr;

    // A large paste, of plain text or RTF, goes in a few paragraphs a step.
    struct Paste;
    void startPaste(std::unique_ptr<Paste> paste);
    std::unique_ptr<Paste> m_paste;
    QTimer *m_pasteTimer = nullptr;

    // Selection last reported through SelChange.
    int m_lastAnchor = 0;
    int m_lastPosition = 0;
    bool m_quiet = false;

    // An edit waits for its list items to be numbered again (NumberLists),
    // as part of its own undo step; set while that runs.
    bool m_numberListsPending = false;
    bool m_numberingLists = false;
    // Since the last numbering: a change that may have moved list items (a
    // format changed, a selection replaced), and the count of blocks then.
    // Typing or deleting inside a paragraph moves none.
    bool m_listsMayHaveMoved = true;
    int m_numberedBlocks = 0;

    // Change counter for the selection summary cache.
    quint64 m_revision = 0;
    mutable std::unique_ptr<SelectionSummary> m_summary;

    // Twip geometry as last set, reported while the pixels still match it.
    std::optional<QRect> m_movedPixels;
    float m_twips[4] = {0, 0, 0, 0};
    float m_rightMargin = 0;
    int m_rightMarginPixels = 0;

    QList<QAction *> m_contextActions;
    std::function<bool(const QUrl &)> m_openLink;
};
