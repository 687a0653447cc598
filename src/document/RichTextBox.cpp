#include "document/RichTextBox.h"

#include "document/RtfAdapter.h"
#include "rtf/RtfModel.h"
#include "document/TextFile.h"
#include "platform/Twips.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTimer>
#include <vector>

namespace {

enum Attribute { Bold, Italic, Underline };

bool hasAttribute(const QTextCharFormat &f, int which)
{
    switch (which) {
    case Bold: return f.fontWeight() > QFont::Medium;
    case Italic: return f.fontItalic();
    default: return f.fontUnderline();
    }
}

// 0 left, 1 right, 2 centre; justified is none of them.
std::optional<int> alignmentCode(Qt::Alignment a)
{
    const Qt::Alignment h = a & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
    if (h & Qt::AlignJustify)
        return std::nullopt;
    if (h & Qt::AlignHCenter)
        return 2;
    if (h & Qt::AlignRight)
        return 1;
    return 0;
}

// True when the text holds a right-to-left letter, the only thing that makes
// a paragraph's automatic direction anything but left to right.
bool hasRightToLeft(QStringView s)
{
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i].unicode();
        if (u < 0x0590)
            continue;
        char32_t c = u;
        if (QChar::isHighSurrogate(u) && i + 1 < n && s[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(u, s[++i].unicode());
        const QChar::Direction d = QChar::direction(c);
        if (d == QChar::DirR || d == QChar::DirAL)
            return true;
    }
    return false;
}

bool hasRightToLeft(const rtf::Document &model)
{
    return hasRightToLeft(model.text);
}

bool isLineBreak(char16_t u)
{
    return u == '\r' || u == '\n' || u == QChar::ParagraphSeparator || u == QChar::LineSeparator
        || u == 0xFDD0 || u == 0xFDD1;
}

// Without branches, so that a block of characters is tested in one go.
inline char16_t mayBeBreak(char16_t u)
{
    const char16_t pair = char16_t(u & 0xFFFE);
    return char16_t((u <= u'\r') | (pair == 0x2028) | (pair == 0xFDD0));
}

// True when the text holds no break other than CR LF. Blocks of characters
// are tested without branches (the compiler vectorises this), and only a
// block with a candidate is looked at closely.
bool isCanonical(const QString &in)
{
    constexpr qsizetype Block = 32;
    const char16_t *d = reinterpret_cast<const char16_t *>(in.constData());
    const qsizetype n = in.size();
    qsizetype i = 0;
    while (i < n) {
        if (i + Block <= n) {
            char16_t candidate = 0;
            for (qsizetype k = 0; k < Block; ++k)
                candidate |= mayBeBreak(d[i + k]);
            if (!candidate) {
                i += Block;
                continue;
            }
        }
        const qsizetype stop = std::min(n, i + Block);
        for (; i < stop; ++i) {
            const char16_t u = d[i];
            if (!isLineBreak(u))
                continue;
            if (u == u'\r' && i + 1 < n && d[i + 1] == u'\n') {
                ++i;
                continue;
            }
            return false;
        }
    }
    return true;
}

// The text as a read of Text gives it back: every paragraph or line break
// (CR LF, lone CR, lone LF, the document's own separators) as CR LF.
QString normalizedText(const QString &in)
{
    if (isCanonical(in))
        return in;
    const qsizetype n = in.size();
    const QChar *d = in.constData();
    QString out;
    out.reserve(n + n / 8);
    // The text between breaks is copied in whole spans.
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = d[i].unicode();
        if (!mayBeBreak(u) || !isLineBreak(u))
            continue;
        out.append(d + start, i - start);
        if (u == '\r' && i + 1 < n && d[i + 1] == u'\n')
            ++i;
        out.append(u"\r\n");
        start = i + 1;
    }
    out.append(d + start, n - start);
    return out;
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

// White space before the header is no text of the document.
rtf::ReadResult readRtf(QByteArrayView data)
{
    qsizetype i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return rtf::read(data.sliced(i));
}

bool isClipboardKey(const QKeyEvent *e)
{
    return e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Copy)
        || e->matches(QKeySequence::Paste);
}

// The blocks that a selection from start to end touches: a non-empty
// selection ending at the very start of a block leaves that block out.
std::pair<QTextBlock, QTextBlock> touchedBlocks(const QTextDocument *doc, int start, int end)
{
    const QTextBlock first = doc->findBlock(start);
    QTextBlock last = doc->findBlock(end);
    if (end > start && last.position() == end && last != first)
        last = last.previous();
    return {first, last};
}

} // namespace

struct RichTextBox::SelectionSummary {
    int anchor = -1;
    int position = -1;
    quint64 revision = 0;
    std::optional<bool> attributes[3];
    std::optional<int> alignment;
};

RichTextBox::RichTextBox(QWidget *parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("rtfText"));
    setAcceptRichText(false);
    setFont(initialFont());
    document()->setDefaultFont(initialFont());
    setLeftToRight(true);

    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        ++m_revision;
        m_textCache.reset();
        // Right-to-left text typed or pasted into a document laid out as
        // left to right: back to the automatic direction of each paragraph.
        // (A replacement of the whole content decides for itself.)
        if (added > 0 && !m_quiet && document()->defaultTextOption().textDirection() == Qt::LeftToRight) {
            QTextCursor c(document());
            c.setPosition(position);
            c.setPosition(std::min(position + added, document()->characterCount() - 1), QTextCursor::KeepAnchor);
            if (hasRightToLeft(c.selectedText()))
                QMetaObject::invokeMethod(this, [this] { setLeftToRight(false); }, Qt::QueuedConnection);
        }
    });
    // The format for the next typed text may change with the caret standing still.
    connect(this, &QTextEdit::currentCharFormatChanged, this, [this] { m_summary.reset(); });
    connect(this, &QTextEdit::cursorPositionChanged, this, &RichTextBox::cursorMoved);
    connect(this, &QTextEdit::selectionChanged, this, &RichTextBox::cursorMoved);
}

RichTextBox::~RichTextBox() = default;

QFont RichTextBox::initialFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(14.25);
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    f.setUnderline(false);
    // Latin text is laid out without OpenType shaping (no kerning pairs or
    // ligatures), which halves the layout time of long documents; scripts
    // that need shaping get it all the same. Runs from RTF inherit this.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// --- text -------------------------------------------------------------------

QString RichTextBox::Text() const
{
    if (!m_textCache)
        m_textCache = normalizedText(m_pending ? *m_pending : document()->toRawText());
    return *m_textCache;
}

void RichTextBox::setText(const QString &text)
{
    // Only string work now; the document is built when something needs it.
    m_textCache = normalizedText(text);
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
    if (!m_pending)
        return;
    auto *self = const_cast<RichTextBox *>(this);
    const QString text = std::move(*m_pending);
    m_pending.reset();
    if (m_buildTimer)
        m_buildTimer->stop();
    const QString cached = m_textCache ? *m_textCache : normalizedText(text);
    self->replaceContent([self, &text] {
        self->setLeftToRight(!hasRightToLeft(text));
        self->document()->setPlainText(text);
    });
    m_textCache = cached;
}

// Without right-to-left letters every paragraph's automatic direction is
// left to right anyway. Saying so spares the layout a look at each
// paragraph's text, which it takes for every paragraph after the caret at
// each keystroke. Changing it lays the document out again.
void RichTextBox::setLeftToRight(bool leftToRight)
{
    QTextOption option = document()->defaultTextOption();
    const Qt::LayoutDirection direction = leftToRight ? Qt::LeftToRight : Qt::LayoutDirectionAuto;
    if (option.textDirection() == direction)
        return;
    option.setTextDirection(direction);
    document()->setDefaultTextOption(option);
}

// Builds new content with the undo history cleared, puts the caret at the
// start with the default format, and reports one selection change.
void RichTextBox::replaceContent(const std::function<void()> &build)
{
    m_quiet = true;
    QTextDocument *doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    // Without a caret during the build: the editor's caret would be carried
    // to the end of the new text, and moving it back to the start would
    // then lay out the whole document at once to repaint the old place.
    setTextCursor(QTextCursor());
    build();
    doc->setUndoRedoEnabled(undo);
    setTextCursor(QTextCursor(doc));
    setCurrentCharFormat(QTextCharFormat());
    m_quiet = false;
    m_lastAnchor = m_lastPosition = 0;
    m_summary.reset();
    layOutInSteps();
    emit SelChange();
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
            QTextDocument *doc = document();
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
    return normalizedText(textCursor().selectedText());
}

void RichTextBox::setSelText(const QString &text)
{
    ensureDocument();
    QTextCursor c = textCursor();
    c.insertText(text);
    setTextCursor(c);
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
    QTextCursor c = textCursor();
    const QByteArray bytes = rtfBytes(rtf);
    if (rtf::looksLikeRtf(bytes))
        InsertModel(c, readRtf(bytes).document);
    else
        c.insertText(rtf);
    setTextCursor(c);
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
    Qt::Alignment a;
    switch (*alignment) {
    case 0: a = Qt::AlignLeft; break;
    case 1: a = Qt::AlignRight; break;
    case 2: a = Qt::AlignHCenter; break;
    default: throw ControlError("alignment out of range");
    }
    ensureDocument();
    const QTextCursor c = textCursor();
    const auto [first, last] = touchedBlocks(document(), c.selectionStart(), c.selectionEnd());
    QTextCursor edit(document());
    edit.beginEditBlock();
    QTextBlockFormat bf;
    bf.setAlignment(a);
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

void RichTextBox::LoadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ControlError("cannot open file for reading");
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ControlError("cannot read file");
    file.close();

    if (rtf::looksLikeRtf(data)) {
        const rtf::ReadResult r = readRtf(data);
        // The file's bytes are not needed while the document is built.
        data = QByteArray();
        m_pending.reset();
        m_textCache.reset();
        replaceContent([this, &r] {
            // One edit block from the clearing on, so that the layout sees a
            // whole new document and lays it out lazily from the top, as it
            // does after setPlainText, instead of all at once.
            QTextCursor c(document());
            c.beginEditBlock();
            document()->clear();
            document()->setDefaultFont(initialFont());
            setLeftToRight(!hasRightToLeft(r.document));
            InsertModel(c, r.document);
            c.endEditBlock();
        });
        return;
    }
    std::optional<QString> text = DecodeTextFile(data);
    if (!text)
        throw ControlError("file holds neither RTF nor text");
    setText(*text);
    ensureDocument();
}

void RichTextBox::SaveFile(const QString &path)
{
    ensureDocument();
    const QByteArray data = rtf::write(ToModel(*document()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ControlError("cannot open file for writing");
    // A write that Qt only buffered fails at the flush, and QSaveFile::commit
    // does not see that failure: flush here so that a short file never
    // replaces the old one.
    if (file.write(data) != data.size() || !file.flush()) {
        file.cancelWriting();
        throw ControlError("cannot write file");
    }
    if (!file.commit())
        throw ControlError("cannot complete file");
}

void RichTextBox::SelPrint(QPrinter *printer)
{
    if (!printer)
        throw ControlError("no printer");
    ensureDocument();
    const QTextCursor c = textCursor();
    if (c.hasSelection()) {
        QTextDocument part;
        part.setDefaultFont(document()->defaultFont());
        QTextCursor(&part).insertFragment(c.selection());
        part.print(printer);
    } else {
        std::unique_ptr<QTextDocument> copy(document()->clone());
        copy->print(printer);
    }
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
    if (m_quiet)
        return;
    const QTextCursor c = textCursor();
    if (c.anchor() == m_lastAnchor && c.position() == m_lastPosition)
        return;
    m_lastAnchor = c.anchor();
    m_lastPosition = c.position();
    emit SelChange();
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
    case QEvent::InputMethodQuery:
    case QEvent::FocusIn:
    case QEvent::Show:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        ensureDocument();
        break;
    default:
        break;
    }
    return QTextEdit::event(e);
}

bool RichTextBox::viewportEvent(QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::DragEnter:
    case QEvent::ContextMenu:
        ensureDocument();
        break;
    default:
        break;
    }
    return QTextEdit::viewportEvent(e);
}

void RichTextBox::keyPressEvent(QKeyEvent *e)
{
    // Without a program shortcut for them the keys do nothing here.
    if (isClipboardKey(e)) {
        e->ignore();
        return;
    }
    QTextEdit::keyPressEvent(e);
}

void RichTextBox::paintEvent(QPaintEvent *e)
{
    ensureDocument();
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
