#include "document/RichTextBox.h"

#include "docfile/DocumentFile.h"
#include "docfile/DocumentText.h"
#include "docfile/LongParagraphs.h"
#include "docfile/Notes.h"
#include "docfile/RtfAdapter.h"
#include "docfile/Tables.h"
#include "rtf/Rtf.h"
#include "platform/Twips.h"

#include <QDesktopServices>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QUrl>

#include <QAbstractTextDocumentLayout>
#include <QAbstractUndoItem>
#include <QAction>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTimer>
#include <limits>
#include <new>
#include <vector>

using exercise::ControlError;

namespace {

// The document's default font as part of a step of its undo history, so
// that an Undo of an Open shows the text before it in its own font again.
class DefaultFontChange : public QAbstractUndoItem {
public:
    DefaultFontChange(QTextDocument *doc, QFont before, QFont after)
        : m_doc(doc), m_before(std::move(before)), m_after(std::move(after))
    {
    }
    void undo() override { m_doc->setDefaultFont(m_before); }
    void redo() override { m_doc->setDefaultFont(m_after); }

private:
    QTextDocument *m_doc;
    QFont m_before, m_after;
};

// Paragraph by paragraph, a paragraph's end being a break opportunity, so
// that no copy of the whole text is made; short paragraphs are not read.
bool holdsOverlongWord(const QTextDocument &doc)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.length() > docfile::LongestWord && docfile::HasOverlongWord(b.text()))
            return true;
    return false;
}

void setDefaultFont(QTextDocument &doc, const QFont &font)
{
    if (doc.defaultFont() == font)
        return;
    auto *change = new DefaultFontChange(&doc, doc.defaultFont(), font);
    doc.setDefaultFont(font);
    doc.appendUndoItem(change); // the document owns it
}

enum Attribute { Bold, Italic, Underline };

// A paste goes in by whole paragraphs, about this many characters a step.
// Qt lays each insertion out at once, in more than linear time in its size
// (50 MB in one go: minutes); in steps the event loop runs between them.
constexpr qsizetype PasteStep = 100000;

// A larger change (the Redo of a paste, a paste's step that is one huge
// paragraph) is laid out in steps after it.
constexpr int LargeChange = 4 * PasteStep;

bool hasAttribute(const QTextCharFormat &f, int which)
{
    switch (which) {
    case Bold: return IsBold(f);
    case Italic: return f.fontItalic();
    default: return f.fontUnderline();
    }
}

// 0 left, 1 right, 2 centre; justified is none of them.
std::optional<int> alignmentCode(Qt::Alignment a)
{
    switch (ModelAlignment(a)) {
    case rtf::Alignment::Right: return 1;
    case rtf::Alignment::Center: return 2;
    case rtf::Alignment::Justify: return std::nullopt;
    case rtf::Alignment::Left: break;
    }
    return 0;
}

// RTF as it came through the clipboard or a string: 7-bit text in which a
// character beyond ASCII stands for itself, so it becomes a \u escape.
QByteArray rtfBytes(const QString &s)
{
    QByteArray out;
    out.reserve(s.size());
    for (const QChar ch : s) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            out.append(char(u));
        } else {
            out += "\\u";
            out += QByteArray::number(qint16(u));
            out += '?';
        }
    }
    return out;
}

bool isClipboardKey(const QKeyEvent *e)
{
    return e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Copy)
        || e->matches(QKeySequence::Paste);
}

// The blocks of the paragraphs that a selection from start to end touches:
// a non-empty selection ending at the very start of a paragraph leaves that
// paragraph out.
std::pair<QTextBlock, QTextBlock> touchedBlocks(const QTextDocument *doc, int start, int end)
{
    const QTextBlock first = docfile::ParagraphStart(doc->findBlock(start));
    QTextBlock last = doc->findBlock(end);
    if (end > start && last.position() == end && last != first && !docfile::ContinuesParagraph(last))
        last = last.previous();
    return {first, docfile::ParagraphEnd(last)};
}

// QTextDocument cannot survive an allocation that fails while it is being
// built, so the room a new document takes is asked for first: the text
// twice in UTF-16 (the document's text grows by doubling), and for each
// paragraph and run its records and layout. Nothing is touched, so where
// the system promises memory freely this costs next to nothing.
void ensureRoomFor(const docfile::Content &content)
{
    qint64 units = 0, paragraphs = 0, runs = 0;
    if (const auto *text = std::get_if<QString>(&content)) {
        units = text->size();
        paragraphs = text->count(u'\n') + 1;
    } else {
        const rtf::Document &model = std::get<rtf::Document>(content);
        units = model.text.size();
        paragraphs = model.paragraphs.size();
        runs = model.runs.size();
    }
    const qint64 bytes = 6 * units + 256 * paragraphs + 64 * runs;
    if (bytes > std::numeric_limits<size_t>::max() / 2)
        throw std::bad_alloc();
    std::unique_ptr<char[]> room(new (std::nothrow) char[size_t(bytes)]);
    if (!room)
        throw std::bad_alloc();
}

} // namespace

struct RichTextBox::SelectionSummary {
    int anchor = -1;
    int position = -1;
    quint64 revision = 0;
    std::optional<bool> attributes[3];
    std::optional<int> alignment;
};

// A paste going in: plain text, or a model (whose steps are declared after
// it and the cursor, so that they end first).
struct RichTextBox::Paste {
    QTextCursor cursor;
    QString text;
    qsizetype done = 0;
    std::optional<rtf::Document> model;
    std::optional<docfile::Steps> steps;
    bool started = false;
    bool inStep = false;
};

RichTextBox::RichTextBox(QWidget *parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("rtfText"));
    setAcceptRichText(false);
    setFont(initialFont());
    document()->setDefaultFont(initialFont());
    setLeftToRight(true);

    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        ++m_revision;
        m_textCache.reset();
        if (removed > 0 && added > 0)
            m_listsMayHaveMoved = true;
        if (removed > 0 && m_watchRemovals && (m_removedFrom < 0 || position < m_removedFrom))
            m_removedFrom = position;
        if (added > LargeChange && !m_quiet)
            layOutLater();
        checkWordLengths(position, removed, added);
        // Right-to-left text typed or pasted into a document laid out as
        // left to right: back to the automatic direction of each paragraph.
        // (A replacement of the whole content decides for itself.)
        if (added > 0 && !m_quiet && document()->defaultTextOption().textDirection() == Qt::LeftToRight) {
            QTextCursor c(document());
            c.setPosition(position);
            c.setPosition(std::min(position + added, document()->characterCount() - 1), QTextCursor::KeepAnchor);
            if (docfile::HasRightToLeft(c.selectedText()))
                QMetaObject::invokeMethod(this, [this] { setLeftToRight(false); }, Qt::QueuedConnection);
        }
    });
    // A new step of the undo history may have added, removed or moved list
    // items; Undo and Redo bring back steps whose numbers were right.
    connect(document(), &QTextDocument::undoCommandAdded, this, [this] {
        if (m_numberingLists || m_numberListsPending)
            return;
        m_numberListsPending = true;
        QMetaObject::invokeMethod(this, &RichTextBox::numberLists, Qt::QueuedConnection);
    });
    // The format for the next typed text may change with the caret standing still.
    connect(this, &QTextEdit::currentCharFormatChanged, this, [this] { m_summary.reset(); });
    connect(this, &QTextEdit::cursorPositionChanged, this, &RichTextBox::cursorMoved);
    connect(this, &QTextEdit::cursorPositionChanged, this, &RichTextBox::typeAfterNoteAsText);
    connect(this, &QTextEdit::selectionChanged, this, &RichTextBox::cursorMoved);
    // The editor's caret blinks through a timer of its text control.
    for (QObject *child : children())
        if (child->inherits("QWidgetTextControl"))
            child->installEventFilter(this);
}

// The caret's blink asks the layout where the caret is, which lays the
// document out at once up to there: while the layout goes on in steps and
// has not reached the caret yet (after a Redo that left it at the end of a
// large text), the caret does not blink.
bool RichTextBox::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Timer && m_layoutTimer && m_layoutTimer->isActive()
        && QTextEdit::textCursor().position() > m_laidOutTo)
        return true;
    return QTextEdit::eventFilter(watched, e);
}

RichTextBox::~RichTextBox() = default;

QFont RichTextBox::initialFont()
{
    return docfile::InitialFont();
}

// --- text -------------------------------------------------------------------

QString RichTextBox::Text() const
{
    if (!m_textCache)
        m_textCache = m_pending ? docfile::NormalizedText(*m_pending) : docfile::DocumentText(*document());
    return *m_textCache;
}

void RichTextBox::setText(const QString &text)
{
    // Only string work now; the document is built when something needs it.
    m_textCache = docfile::NormalizedText(text);
    m_pending = text;
    if (!m_buildTimer) {
        m_buildTimer = new QTimer(this);
        m_buildTimer->setSingleShot(true);
        m_buildTimer->setInterval(0);
        connect(m_buildTimer, &QTimer::timeout, this, [this] { ensureDocument(); });
    }
    m_buildTimer->start();
}

void RichTextBox::ensureDocument() const
{
    buildPending();
    while (m_paste && !m_paste->inStep)
        const_cast<RichTextBox *>(this)->pasteStep();
}

void RichTextBox::buildPending() const
{
    if (!m_pending)
        return;
    auto *self = const_cast<RichTextBox *>(this);
    const QString text = std::move(*m_pending);
    m_pending.reset();
    if (m_buildTimer)
        m_buildTimer->stop();
    const QString cached = m_textCache ? *m_textCache : docfile::NormalizedText(text);
    // Until the new text is in, Text() reads the document.
    m_textCache.reset();
    // As setPlainText inserts it, but as a step of the undo history.
    self->replaceContent(!docfile::HasRightToLeft(text), [&text](QTextCursor &c) {
        setDefaultFont(*c.document(), initialFont());
        c.insertText(text);
    });
    // Assigned text keeps no formatting, the page's neither; the headers
    // and footers, no part of the text, stay.
    SetPage(*self->QTextEdit::document(), std::nullopt);
    m_textCache = cached;
}

QTextDocument *RichTextBox::document() const
{
    ensureDocument();
    return QTextEdit::document();
}

QTextCursor RichTextBox::textCursor() const
{
    ensureDocument();
    return QTextEdit::textCursor();
}

void RichTextBox::setTextCursor(const QTextCursor &cursor)
{
    ensureDocument();
    QTextEdit::setTextCursor(cursor);
}

QString RichTextBox::toPlainText() const
{
    ensureDocument();
    return QTextEdit::toPlainText();
}

QString RichTextBox::toHtml() const
{
    ensureDocument();
    return QTextEdit::toHtml();
}

void RichTextBox::selectAll()
{
    ensureDocument();
    QTextEdit::selectAll();
}

// Left to right spares the layout a look at the text of every paragraph
// after the caret at each keystroke.
void RichTextBox::setLeftToRight(bool leftToRight)
{
    docfile::SetLeftToRight(*document(), leftToRight);
}

// Replaces the whole content as one step of the document's undo history
// (Undo brings back the content and formatting before), puts the caret at
// the start with the default format, and reports one selection change. The
// new content goes in at a cursor on an empty paragraph without any format.
// A failure on the way (memory running out) takes the document back to
// what it was before the failure is passed on.
void RichTextBox::replaceContent(bool leftToRight, const std::function<void(QTextCursor &)> &insert)
{
    m_quiet = true;
    QTextDocument *doc = QTextEdit::document();
    const QTextOption option = doc->defaultTextOption();
    const int steps = doc->availableUndoSteps();
    // Without a caret during the build: the editor's caret would be carried
    // to the end of the new text, and moving it back to the start would
    // then lay out the whole document at once to repaint the old place.
    QTextEdit::setTextCursor(QTextCursor());
    // Without a page size the layout ignores the change; setting it back
    // then lays the new document out lazily from the top, as after
    // setPlainText, instead of all of it at once.
    const QSizeF pageSize = doc->pageSize();
    doc->setPageSize(QSizeF(0, 0));
    const auto restorePage = qScopeGuard([doc, pageSize] { doc->setPageSize(pageSize); });
    QTextCursor c(doc);
    c.beginEditBlock();
    try {
        setLeftToRight(leftToRight);
        c.select(QTextCursor::Document);
        c.removeSelectedText();
        c.setBlockFormat(QTextBlockFormat());
        c.setBlockCharFormat(QTextCharFormat());
        c.setCharFormat(QTextCharFormat());
        insert(c);
        docfile::BreakLongParagraphs(*doc, 0, doc->characterCount() - 1);
        // The step ends on a change of format, never on an insertion, so
        // that text typed next is a step of its own instead of being merged
        // into this one.
        c.setBlockFormat(c.blockFormat());
        c.endEditBlock();
    } catch (...) {
        c.endEditBlock();
        if (doc->availableUndoSteps() > steps)
            doc->undo();
        doc->clearUndoRedoStacks(QTextDocument::RedoStack);
        doc->setDefaultTextOption(option);
        QTextEdit::setTextCursor(QTextCursor(doc));
        m_quiet = false;
        m_summary.reset();
        throw;
    }
    QTextEdit::setTextCursor(QTextCursor(doc));
    setCurrentCharFormat(QTextCharFormat());
    m_quiet = false;
    m_lastAnchor = m_lastPosition = 0;
    m_summary.reset();
    layOutInSteps();
    emit SelChange();
}

// A large change that did not come in steps (the Redo or Undo of a paste or
// of a new content) would be laid out at once, in time that grows faster
// than its size. Called before the layout sees the change: without a page
// size the layout ignores it; given back, it lays the document out anew,
// in steps, as a new content.
void RichTextBox::layOutLater()
{
    QTextDocument *doc = QTextEdit::document();
    if (doc->pageSize().isNull())
        return;
    const QSizeF pageSize = doc->pageSize();
    doc->setPageSize(QSizeF(0, 0));
    QMetaObject::invokeMethod(this, [this, pageSize] {
        QTextDocument *doc = QTextEdit::document();
        if (doc->pageSize().isNull())
            doc->setPageSize(pageSize);
        layOutInSteps();
    }, Qt::QueuedConnection);
}

// Qt lays a new document out lazily, a step every 10 ms, most of that time
// waiting; a shown control keeps it going without the waits, still leaving
// the event loop between steps so that the window stays responsive.
void RichTextBox::layOutInSteps()
{
    m_laidOutTo = 0;
    if (!isVisible())
        return;
    if (!m_layoutTimer) {
        m_layoutTimer = new QTimer(this);
        m_layoutTimer->setInterval(0);
        connect(m_layoutTimer, &QTimer::timeout, this, [this] {
            QTextDocument *doc = QTextEdit::document();
            const int end = doc->characterCount() - 1;
            QElapsedTimer spent;
            spent.start();
            // Each call lays out up to the block asked for, in Qt's own steps.
            do {
                m_laidOutTo = std::min(end, m_laidOutTo + 20000);
                doc->documentLayout()->blockBoundingRect(doc->findBlock(m_laidOutTo));
            } while (m_laidOutTo < end && spent.elapsed() < 10);
            if (m_laidOutTo >= end)
                m_layoutTimer->stop();
        });
    }
    m_layoutTimer->start();
}

QString RichTextBox::SelText() const
{
    ensureDocument();
    return docfile::SelectionText(textCursor());
}

void RichTextBox::setSelText(const QString &text)
{
    ensureDocument();
    insertPlainText(text);
}

QString RichTextBox::SelRTF() const
{
    ensureDocument();
    const QTextCursor c = textCursor();
    const rtf::Document model = ToModel(*document(), c.selectionStart(), c.selectionEnd());
    // The writer's output is 7-bit ASCII; Latin-1 keeps any stray byte.
    return QString::fromLatin1(rtf::write(model));
}

void RichTextBox::setSelRTF(const QString &rtf)
{
    ensureDocument();
    ensureRoomFor(docfile::Content(std::in_place_type<QString>, rtf));
    QTextCursor c = textCursor();
    const QByteArray bytes = rtfBytes(rtf);
    if (!rtf::looksLikeRtf(bytes)) {
        insertPlainText(rtf);
        return;
    }
    rtf::Document model = docfile::ReadRtf(bytes).document;
    if (model.text.size() > PasteStep) {
        auto paste = std::make_unique<Paste>();
        paste->cursor = c;
        paste->model = std::move(model);
        startPaste(std::move(paste));
        return;
    }
    c.beginEditBlock();
    const int from = c.selectionStart();
    const bool displayBreak = docfile::ContinuesParagraph(c.block().document()->findBlock(from));
    InsertModel(c, model);
    docfile::SetBreakBefore(*document(), from, displayBreak);
    docfile::BreakLongParagraphs(*document(), from, c.position());
    c.endEditBlock();
    setTextCursor(c);
}

// --- long words and large pastes ----------------------------------------------

namespace {


// The end of the paragraph in which the step's size is reached (after its
// break; a CR LF stays whole), or the end of the text; in a paragraph much
// longer than a step, the step's size (a surrogate pair stays whole).
qsizetype stepEnd(const QString &text, qsizetype from)
{
    if (text.size() - from <= PasteStep)
        return text.size();
    const qsizetype reach = std::min(text.size(), from + 2 * PasteStep);
    for (qsizetype i = from + PasteStep; i < reach; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u == '\n' || u == QChar::ParagraphSeparator)
            return i + 1;
        if (u == '\r')
            return i + 1 < text.size() && text.at(i + 1) == u'\n' ? i + 2 : i + 1;
    }
    if (reach == text.size())
        return reach;
    const qsizetype cut = from + PasteStep;
    return text.at(cut).isLowSurrogate() ? cut + 1 : cut;
}

// Inserts at the cursor as part of the document's current edit; a
// paragraph that grows too long is shown in several blocks.
void insertInBlocks(QTextCursor &c, const QString &text)
{
    QTextDocument &doc = *c.document();
    const int from = c.selectionStart();
    const bool displayBreak = docfile::ContinuesParagraph(doc.findBlock(from));
    c.insertText(text);
    docfile::SetBreakBefore(doc, from, displayBreak);
    docfile::BreakLongParagraphs(doc, from, c.position());
}

} // namespace

// Replaces the selection (or inserts at the caret) and leaves the caret
// after the text. A large text goes in in steps, one per turn of the event
// loop, as one edit for Undo; any operation of this class, a key or a click
// first finishes it.
void RichTextBox::insertPlainText(const QString &text)
{
    QTextCursor c = textCursor();
    if (text.size() <= PasteStep) {
        c.beginEditBlock();
        insertInBlocks(c, text);
        c.endEditBlock();
        setTextCursor(c);
        return;
    }
    auto paste = std::make_unique<Paste>();
    paste->cursor = c;
    paste->text = text;
    startPaste(std::move(paste));
}

void RichTextBox::startPaste(std::unique_ptr<Paste> paste)
{
    m_paste = std::move(paste);
    if (!m_pasteTimer) {
        m_pasteTimer = new QTimer(this);
        m_pasteTimer->setInterval(0);
        connect(m_pasteTimer, &QTimer::timeout, this, &RichTextBox::pasteStep);
    }
    m_pasteTimer->start();
    pasteStep();
}

void RichTextBox::pasteStep()
{
    // The editor reports its caret carried along by the insertion; what
    // that calls must not start the next step inside this one.
    if (!m_paste || m_paste->inStep)
        return;
    Paste &p = *m_paste;
    p.inStep = true;
    auto done = qScopeGuard([&p] { p.inStep = false; });
    if (!p.started)
        p.cursor.beginEditBlock();
    else
        p.cursor.joinPreviousEditBlock();
    bool more = false;
    if (p.model) {
        QTextDocument &doc = *p.cursor.document();
        const int from = p.cursor.selectionStart();
        const bool displayBreak = docfile::ContinuesParagraph(doc.findBlock(from));
        if (!p.steps)
            p.steps.emplace(InsertModelInSteps(p.cursor, *p.model, PasteStep));
        more = p.steps->next();
        docfile::SetBreakBefore(doc, from, displayBreak);
        docfile::BreakLongParagraphs(doc, from, p.cursor.position());
    } else {
        const qsizetype end = stepEnd(p.text, p.done);
        insertInBlocks(p.cursor, p.text.sliced(p.done, end - p.done));
        p.done = end;
        more = p.done < p.text.size();
    }
    p.started = true;
    // As a new content's, the step ends on a change of format, so that text
    // typed next is a step of its own instead of being merged into this one.
    if (!more)
        p.cursor.setBlockFormat(p.cursor.blockFormat());
    p.cursor.endEditBlock();
    if (more)
        return;
    m_pasteTimer->stop();
    const QTextCursor c = p.cursor;
    done.dismiss();
    m_paste.reset();
    setTextCursor(c);
    // The lists the paste went into, numbered again once it is all in.
    numberLists();
}

// Qt breaks a word longer than a line anywhere, but finds each break by
// looking for the word's end again: with a word of more than LongestWord
// characters, lines break anywhere, which costs no more than breaking at
// words. The text itself does not change. Checked on every change, before
// the layout sees it; a deletion may take the last long word away.
void RichTextBox::checkWordLengths(int position, int removed, int added)
{
    QTextDocument *doc = QTextEdit::document();
    if (m_quiet) {
        // A new content decides afresh.
        setBreakAnywhere(holdsOverlongWord(*doc));
        return;
    }
    if (removed > 0 && m_breakAnywhere) {
        if (!m_wordCheckTimer) {
            m_wordCheckTimer = new QTimer(this);
            m_wordCheckTimer->setSingleShot(true);
            m_wordCheckTimer->setInterval(500);
            connect(m_wordCheckTimer, &QTimer::timeout, this, [this] {
                setBreakAnywhere(holdsOverlongWord(*QTextEdit::document()));
            });
        }
        m_wordCheckTimer->start();
    }
    if (added <= 0 || m_breakAnywhere)
        return;
    // The paragraphs that the new text touches hold every word it made.
    const QTextBlock last = doc->findBlock(position + added);
    for (QTextBlock b = doc->findBlock(position); b.isValid(); b = b.next()) {
        if (docfile::HasOverlongWord(b.text())) {
            setBreakAnywhere(true);
            return;
        }
        if (b == last)
            break;
    }
}

void RichTextBox::setBreakAnywhere(bool anywhere)
{
    if (anywhere == m_breakAnywhere)
        return;
    m_breakAnywhere = anywhere;
    setWordWrapMode(anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

int RichTextBox::SelLength() const
{
    ensureDocument();
    const QTextCursor c = textCursor();
    return c.selectionEnd() - c.selectionStart();
}

// --- formatting -------------------------------------------------------------

// One pass over the selected fragments and paragraphs gives all the
// attribute and alignment answers; it is kept until the selection, the
// document or the format for the next typed text changes, so that the six
// reads of the selection-change handler cost one look-up.
const RichTextBox::SelectionSummary &RichTextBox::summary() const
{
    ensureDocument();
    const QTextCursor c = textCursor();
    if (m_summary && m_summary->anchor == c.anchor() && m_summary->position == c.position()
        && m_summary->revision == m_revision)
        return *m_summary;

    auto s = std::make_unique<SelectionSummary>();
    s->anchor = c.anchor();
    s->position = c.position();
    s->revision = m_revision;
    if (!c.hasSelection()) {
        const QTextCharFormat f = c.charFormat();
        for (int a = 0; a < 3; ++a)
            s->attributes[a] = hasAttribute(f, a);
        s->alignment = alignmentCode(c.blockFormat().alignment());
        m_summary = std::move(s);
        return *m_summary;
    }

    const int start = c.selectionStart();
    const int end = c.selectionEnd();
    const QTextDocument *doc = document();
    // Documents hold few distinct formats: each is looked at once, by index.
    std::vector<int> charBits;  // per char format index: 1 + attribute bits
    std::vector<int> blockCode; // per block format index: 1 + (alignment or 3)
    auto bitsOf = [&](const QTextFragment &frag) {
        const int index = std::max(0, frag.charFormatIndex());
        if (size_t(index) >= charBits.size())
            charBits.resize(index + 1, 0);
        int &slot = charBits[index];
        if (!slot) {
            const QTextCharFormat f = frag.charFormat();
            slot = 1 | (hasAttribute(f, Bold) << 1) | (hasAttribute(f, Italic) << 2)
                | (hasAttribute(f, Underline) << 3);
        }
        return slot >> 1;
    };
    auto alignmentOf = [&](const QTextBlock &b) -> std::optional<int> {
        const int index = std::max(0, b.blockFormatIndex());
        if (size_t(index) >= blockCode.size())
            blockCode.resize(index + 1, 0);
        int &slot = blockCode[index];
        if (!slot)
            slot = 1 + alignmentCode(b.blockFormat().alignment()).value_or(3);
        return slot == 4 ? std::nullopt : std::optional<int>(slot - 1);
    };

    bool anyChar = false;
    int seen = 0;      // attribute bits met in some selected character
    int common = 0b111; // attribute bits met in every selected character
    bool alignmentMixed = false;
    std::optional<int> alignment;
    const QTextBlock first = doc->findBlock(start);
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        const int bp = b.position();
        if (bp >= end && b != first)
            break;
        if (!alignmentMixed) {
            const std::optional<int> a = alignmentOf(b);
            if (b == first)
                alignment = a;
            else if (a != alignment)
                alignmentMixed = true;
        }
        // Only a block cut by the selection needs fragment positions.
        const bool whole = bp >= start && bp + b.length() - 1 <= end;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!whole) {
                const int fs = frag.position();
                if (fs + frag.length() <= start)
                    continue;
                if (fs >= end)
                    break;
            }
            const int bits = bitsOf(frag);
            seen |= bits;
            common &= bits;
            anyChar = true;
        }
    }
    bool mixed[3] = {false, false, false};
    bool value[3] = {false, false, false};
    for (int a = 0; a < 3; ++a) {
        value[a] = common & (1 << a);
        mixed[a] = (seen & (1 << a)) && !(common & (1 << a));
    }
    if (!anyChar) {
        // Only paragraph breaks are selected: the format where they begin.
        QTextCursor at(document());
        at.setPosition(start);
        const QTextCharFormat f = at.charFormat();
        for (int a = 0; a < 3; ++a)
            value[a] = hasAttribute(f, a);
    }
    for (int a = 0; a < 3; ++a)
        s->attributes[a] = mixed[a] ? std::nullopt : std::optional<bool>(value[a]);
    s->alignment = alignmentMixed ? std::nullopt : alignment;
    m_summary = std::move(s);
    return *m_summary;
}

std::optional<bool> RichTextBox::attribute(int which) const
{
    return summary().attributes[which];
}

void RichTextBox::setAttribute(int which, std::optional<bool> on)
{
    if (!on)
        return;
    ensureDocument();
    QTextCharFormat f;
    switch (which) {
    case Bold: f.setFontWeight(*on ? QFont::Bold : QFont::Normal); break;
    case Italic: f.setFontItalic(*on); break;
    default: f.setFontUnderline(*on); break;
    }
    // On a selection this formats it; at the caret it sets the format for
    // the text typed next.
    mergeCurrentCharFormat(f);
    m_summary.reset();
}

std::optional<bool> RichTextBox::SelBold() const { return attribute(Bold); }
void RichTextBox::setSelBold(std::optional<bool> on) { setAttribute(Bold, on); }
std::optional<bool> RichTextBox::SelItalic() const { return attribute(Italic); }
void RichTextBox::setSelItalic(std::optional<bool> on) { setAttribute(Italic, on); }
std::optional<bool> RichTextBox::SelUnderline() const { return attribute(Underline); }
void RichTextBox::setSelUnderline(std::optional<bool> on) { setAttribute(Underline, on); }

std::optional<int> RichTextBox::SelAlignment() const
{
    return summary().alignment;
}

void RichTextBox::setSelAlignment(std::optional<int> alignment)
{
    if (!alignment)
        return;
    rtf::Alignment a;
    switch (*alignment) {
    case 0: a = rtf::Alignment::Left; break;
    case 1: a = rtf::Alignment::Right; break;
    case 2: a = rtf::Alignment::Center; break;
    default: throw ControlError("alignment out of range");
    }
    ensureDocument();
    const QTextCursor c = textCursor();
    const auto [first, last] = touchedBlocks(document(), c.selectionStart(), c.selectionEnd());
    QTextCursor edit(document());
    edit.beginEditBlock();
    QTextBlockFormat bf;
    bf.setAlignment(QtAlignment(a));
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        edit.setPosition(b.position());
        edit.mergeBlockFormat(bf);
        if (b == last)
            break;
    }
    edit.endEditBlock();
    m_summary.reset();
}

// --- files and printing -----------------------------------------------------

namespace {

// The file layer's failures are the control's.
template <typename F>
void asControlError(F &&f)
{
    try {
        f();
    } catch (const docfile::FileError &e) {
        throw ControlError(e.what());
    }
}

} // namespace

void RichTextBox::LoadFile(const QString &path)
{
    docfile::Content content;
    asControlError([&] { content = docfile::ReadFile(path); });
    setContent(content);
}

void RichTextBox::setContent(const docfile::Content &content)
{
    // A text still pending is a step of its own before this one.
    ensureDocument();
    ensureRoomFor(content);
    if (auto *text = std::get_if<QString>(&content)) {
        setText(*text);
        ensureDocument();
        // A text file has no headers; assigned text (an exercise) keeps the page's.
        SetFurniture(*QTextEdit::document(), rtf::Document());
        return;
    }
    m_pending.reset();
    m_textCache.reset();
    const rtf::Document &model = std::get<rtf::Document>(content);
    // Most of the text is in the document's default font, so that its runs
    // carry no font of their own, which Qt lays out faster.
    replaceContent(!docfile::HasRightToLeft(model.text), [&model](QTextCursor &c) {
        setDefaultFont(*c.document(), docfile::ModelFont(model));
        InsertModel(c, model);
    });
    // The paper, margins, headers and footers go with the content: saved
    // and printed with it.
    SetPage(*QTextEdit::document(), model.page);
    SetFurniture(*QTextEdit::document(), model);
}

void RichTextBox::takeBackLastStep()
{
    QTextDocument *doc = document();
    doc->undo();
    doc->clearUndoRedoStacks(QTextDocument::RedoStack);
}

void RichTextBox::SaveFile(const QString &path)
{
    ensureDocument();
    asControlError([&] { docfile::SaveFile(*document(), path); });
}

void RichTextBox::SelPrint(QPrinter *printer)
{
    if (!printer)
        throw ControlError("no printer");
    ensureDocument();
    numberLists();
    docfile::Print(*document(), printer, textCursor());
}

// --- geometry ---------------------------------------------------------------

void RichTextBox::Move(float left, float top, float width, float height)
{
    if (!(width >= 0) || !(height >= 0))
        throw ControlError("negative size");
    const QWidget *ref = parentWidget() ? parentWidget() : this;
    const QRect px(twips::toPixelsX(left, ref), twips::toPixelsY(top, ref),
                   twips::toPixelsX(width, ref), twips::toPixelsY(height, ref));
    setGeometry(px);
    m_twips[0] = left;
    m_twips[1] = top;
    m_twips[2] = width;
    m_twips[3] = height;
    m_movedPixels = px;
    applyWrap();
}

float RichTextBox::Left() const
{
    return m_movedPixels && geometry().x() == m_movedPixels->x() ? m_twips[0]
                                                                 : twips::fromPixelsX(geometry().x(), this);
}

float RichTextBox::Top() const
{
    return m_movedPixels && geometry().y() == m_movedPixels->y() ? m_twips[1]
                                                                 : twips::fromPixelsY(geometry().y(), this);
}

float RichTextBox::Width() const
{
    return m_movedPixels && geometry().width() == m_movedPixels->width()
        ? m_twips[2]
        : twips::fromPixelsX(geometry().width(), this);
}

float RichTextBox::Height() const
{
    return m_movedPixels && geometry().height() == m_movedPixels->height()
        ? m_twips[3]
        : twips::fromPixelsY(geometry().height(), this);
}

void RichTextBox::setRightMargin(float margin)
{
    if (!(margin >= 0))
        throw ControlError("negative margin");
    m_rightMargin = margin;
    m_rightMarginPixels = twips::toPixelsX(margin, this);
    applyWrap();
}

float RichTextBox::RightMargin() const
{
    return m_rightMargin;
}

// The text column ends at the margin measured from the control's left edge:
// the frame and the document's own margin lie before the text.
void RichTextBox::applyWrap()
{
    if (m_rightMarginPixels <= 0) {
        setLineWrapMode(QTextEdit::WidgetWidth);
        return;
    }
    const int textWidth = std::max(1, m_rightMarginPixels - frameWidth() + int(document()->documentMargin()));
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    setLineWrapColumnOrWidth(textWidth);
}

// --- selection changes ------------------------------------------------------

// cursorPositionChanged and selectionChanged both come for one move: report
// a change only when the (anchor, position) pair differs from the last one.
void RichTextBox::cursorMoved()
{
    // A paste going in reports its caret once, at the end.
    if (m_quiet || m_paste)
        return;
    const QTextCursor c = textCursor();
    if (c.anchor() == m_lastAnchor && c.position() == m_lastPosition)
        return;
    m_lastAnchor = c.anchor();
    m_lastPosition = c.position();
    emit SelChange();
}

// Qt types with the format of the character before the caret; after a note's
// reference that would be its superscript, its size and the note it holds.
// Typed text, and a paragraph begun there, take the text's format instead:
// that of the character before the reference, else of the one after it,
// else the paragraph's without a raised or lowered position.
void RichTextBox::typeAfterNoteAsText()
{
    const QTextCursor c = textCursor();
    if (c.hasSelection() || c.atBlockStart() || c.charFormat().objectType() != kNoteObject)
        return;
    const QTextBlock block = c.block();
    const int reference = c.position() - 1;
    const auto textAt = [&](int position) -> std::optional<QTextCharFormat> {
        if (position < block.position() || position >= block.position() + block.length() - 1)
            return std::nullopt;
        QTextCursor at(document());
        at.setPosition(position);
        at.setPosition(position + 1, QTextCursor::KeepAnchor);
        const QTextCharFormat f = at.charFormat();
        if (f.objectType() != QTextFormat::NoObject)
            return std::nullopt;
        return f;
    };
    std::optional<QTextCharFormat> text = textAt(reference - 1);
    if (!text)
        text = textAt(reference + 1);
    if (!text) {
        text = block.charFormat();
        text->setVerticalAlignment(QTextCharFormat::AlignNormal);
    }
    setCurrentCharFormat(*text);
}

// --- clipboard, drops and the context menu ----------------------------------

bool RichTextBox::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::ShortcutOverride:
        ensureDocument();
        // The program's Cut, Copy and Paste shortcuts win over the editor's.
        if (isClipboardKey(static_cast<QKeyEvent *>(e))) {
            e->ignore();
            return true;
        }
        break;
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        ensureDocument();
        break;
    // Looking and scrolling need the text, not a paste's end.
    case QEvent::InputMethodQuery:
    case QEvent::FocusIn:
    case QEvent::Show:
    case QEvent::Wheel:
        buildPending();
        break;
    default:
        break;
    }
    return QTextEdit::event(e);
}

bool RichTextBox::IsOpenableLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto");
}

void RichTextBox::setLinkOpener(std::function<bool(const QUrl &)> opener)
{
    m_openLink = std::move(opener);
}

bool RichTextBox::viewportEvent(QEvent *e)
{
    switch (e->type()) {
    case QEvent::ToolTip: {
        // A link's address shows as its tooltip.
        const auto *help = static_cast<QHelpEvent *>(e);
        const QString href = anchorAt(help->pos());
        if (href.isEmpty()) {
            QToolTip::hideText();
            e->ignore();
        } else {
            QToolTip::showText(help->globalPos(), href, viewport());
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(e);
        if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier)) {
            const QUrl url(anchorAt(mouse->position().toPoint()), QUrl::StrictMode);
            if (IsOpenableLink(url)) {
                if (m_openLink)
                    m_openLink(url);
                else
                    QDesktopServices::openUrl(url);
            }
        }
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::DragEnter:
    case QEvent::ContextMenu:
        ensureDocument();
        break;
    case QEvent::Wheel:
        buildPending();
        break;
    default:
        break;
    }
    return QTextEdit::viewportEvent(e);
}

// Numbers the list items again after the last edit, joined to its undo
// step; a paste going in steps is numbered when its last step is in.
void RichTextBox::numberLists()
{
    if (!m_numberListsPending || m_paste)
        return;
    m_numberListsPending = false;
    if (!m_listsMayHaveMoved && QTextEdit::document()->blockCount() == m_numberedBlocks)
        return;
    m_numberingLists = true;
    const auto done = qScopeGuard([this] {
        m_numberingLists = false;
        m_listsMayHaveMoved = false;
        m_numberedBlocks = QTextEdit::document()->blockCount();
    });
    QTextCursor c(QTextEdit::document());
    bool joined = false;
    NumberLists(*QTextEdit::document(), [&] {
        c.joinPreviousEditBlock();
        joined = true;
    });
    if (joined)
        c.endEditBlock();
}

void RichTextBox::keyPressEvent(QKeyEvent *e)
{
    // An earlier edit's numbers first (before an Undo), this key's after it.
    numberLists();
    const auto numbered = qScopeGuard([this] { numberLists(); });
    // Without a program shortcut for them the keys do nothing here.
    if (isClipboardKey(e)) {
        e->ignore();
        return;
    }
    // In a table Tab and Shift+Tab go from cell to cell, as in any word processor.
    if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) && !(e->modifiers() & Qt::ControlModifier)
        && !isReadOnly()) {
        QTextCursor c = textCursor();
        if (MoveToNeighbourCell(c, e->key() == Qt::Key_Backtab)) {
            setTextCursor(c);
            return;
        }
    }
    if (isReadOnly() || !docfile::MayHaveDisplayBreaks(*QTextEdit::document())
        || e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)) {
        QTextEdit::keyPressEvent(e);
        return;
    }
    if (editAtDisplayBreak(e))
        return;
    keepingDisplayBreaks([this, e] { QTextEdit::keyPressEvent(e); });
}

void RichTextBox::inputMethodEvent(QInputMethodEvent *e)
{
    numberLists();
    const auto numbered = qScopeGuard([this] { numberLists(); });
    if (isReadOnly() || !docfile::MayHaveDisplayBreaks(*QTextEdit::document()))
        QTextEdit::inputMethodEvent(e);
    else
        keepingDisplayBreaks([this, e] { QTextEdit::inputMethodEvent(e); });
}

// Runs an edit of Qt's own (a key, an input method's text). A deletion
// that it makes starts in the block of the selection's start or the one
// before (a word back from a block's start); the break before the block it
// starts in stays as it was. A block that deletions joined or typing made
// grow to twice the longest is split again. Both as part of the same step
// of the undo history.
void RichTextBox::keepingDisplayBreaks(const std::function<void()> &edit)
{
    QTextDocument *doc = QTextEdit::document();
    const QTextBlock at = doc->findBlock(textCursor().selectionStart());
    const QTextBlock before = at.previous().isValid() ? at.previous() : at;
    const int lowest = before.position();
    const bool breaks[2] = {docfile::ContinuesParagraph(before), docfile::ContinuesParagraph(at)};
    const int atStart = at.position();
    const quint64 revision = m_revision;
    m_removedFrom = -1;
    m_watchRemovals = true;
    edit();
    m_watchRemovals = false;
    const bool restore = m_removedFrom >= lowest;
    const bool displayBreak = breaks[m_removedFrom >= atStart ? 1 : 0];
    const QTextBlock grown = doc->findBlock(textCursor().position());
    const bool split = m_revision != revision && grown.length() > 2 * docfile::LongestParagraph + 1;
    if ((!restore || docfile::ContinuesParagraph(doc->findBlock(m_removedFrom)) == displayBreak) && !split)
        return;
    QTextCursor fix(doc);
    fix.joinPreviousEditBlock();
    if (restore)
        docfile::SetBreakBefore(*doc, m_removedFrom, displayBreak);
    if (split)
        docfile::BreakLongParagraphs(*doc, grown.position(), grown.position());
    fix.endEditBlock();
}

// Where a paragraph is shown in several blocks, Enter, Backspace and Delete
// act on its text as if it were one: Enter starts a real paragraph (Qt's
// would carry the block's format, and so its mark, to the new block);
// before Backspace at a later block's start, and Delete at the end of the
// block before one, the caret goes over the display break to the text
// beyond it, where Qt's key then deletes.
bool RichTextBox::editAtDisplayBreak(QKeyEvent *e)
{
    QTextDocument *doc = QTextEdit::document();
    QTextCursor c = textCursor();
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        const int from = c.selectionStart();
        const bool displayBreak = docfile::ContinuesParagraph(doc->findBlock(from));
        if (!displayBreak && !c.hasSelection())
            return false;
        c.beginEditBlock();
        c.removeSelectedText();
        docfile::SetBreakBefore(*doc, from, displayBreak);
        QTextBlockFormat f = docfile::ParagraphStart(c.block()).blockFormat();
        f.clearProperty(docfile::kContinuesParagraph);
        c.insertBlock(f, c.charFormat());
        c.endEditBlock();
        setTextCursor(c);
        ensureCursorVisible();
        return true;
    }
    if (c.hasSelection())
        return false;
    if (e->key() == Qt::Key_Backspace && c.atBlockStart() && docfile::ContinuesParagraph(c.block())) {
        // Empty blocks of the paragraph are passed over.
        QTextBlock b = c.block().previous();
        while (b.length() == 1 && docfile::ContinuesParagraph(b) && b.previous().isValid())
            b = b.previous();
        c.setPosition(b.position() + b.length() - 1);
        setTextCursor(c);
    } else if (e->key() == Qt::Key_Delete && c.atBlockEnd() && c.block().next().isValid()
               && docfile::ContinuesParagraph(c.block().next())) {
        QTextBlock b = c.block().next();
        while (b.length() == 1 && b.next().isValid() && docfile::ContinuesParagraph(b.next()))
            b = b.next();
        c.setPosition(b.position());
        setTextCursor(c);
    }
    return false;
}

void RichTextBox::paintEvent(QPaintEvent *e)
{
    buildPending();
    QTextEdit::paintEvent(e);
}

void RichTextBox::setContextActions(const QList<QAction *> &actions)
{
    m_contextActions = actions;
}

QMenu *RichTextBox::buildContextMenu(QWidget *parent)
{
    ensureDocument();
    auto *menu = new QMenu(parent);
    QAction *undoAction = menu->addAction(tr("&Annulla"), this, &QTextEdit::undo);
    undoAction->setEnabled(document()->isUndoAvailable());
    QAction *redoAction = menu->addAction(tr("&Ripeti"), this, &QTextEdit::redo);
    redoAction->setEnabled(document()->isRedoAvailable());
    if (!m_contextActions.isEmpty()) {
        menu->addSeparator();
        menu->addActions(m_contextActions);
    }
    menu->addSeparator();
    QAction *all = menu->addAction(tr("Seleziona &tutto"), this, &QTextEdit::selectAll);
    all->setEnabled(!document()->isEmpty());
    return menu;
}

void RichTextBox::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu *menu = buildContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

bool RichTextBox::canInsertFromMimeData(const QMimeData *) const
{
    return false;
}

void RichTextBox::insertFromMimeData(const QMimeData *)
{
    // Text comes in only through the program's Paste command.
}

QMimeData *RichTextBox::createMimeDataFromSelection() const
{
    // What leaves the editor by itself (a drag, the X selection) is plain text only.
    auto *data = new QMimeData;
    data->setText(SelText());
    return data;
}
