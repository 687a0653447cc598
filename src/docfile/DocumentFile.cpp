#include "docfile/DocumentFile.h"

#include "docfile/DocumentText.h"
#include "docfile/PagePrint.h"
#include "docfile/HiddenText.h"
#include "docfile/RtfAdapter.h"
#include "docfile/Notes.h"
#include "docfile/Pictures.h"
#include "docfile/TextFile.h"
#include "formats/Formats.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <algorithm>
#include <memory>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace docfile {

QFont InitialFont()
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

QFont ModelFont(const rtf::Document &model)
{
    // The font and size of the most text.
    QHash<std::pair<QString, double>, qsizetype> amount;
    for (const rtf::Run &r : model.runs) {
        const rtf::CharFormat &f = model.formatOf(r);
        if (!f.font.isEmpty() && f.sizePt > 0)
            amount[std::pair(f.font, f.sizePt)] += r.length;
    }
    QFont font = InitialFont();
    qsizetype most = 0;
    for (auto it = amount.cbegin(); it != amount.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            font.setFamilies({it.key().first});
            font.setPointSizeF(it.key().second);
        }
    }
    return font;
}

rtf::ReadResult ReadRtf(QByteArrayView data)
{
    return rtf::read(rtf::withoutLeadingWhiteSpace(data));
}

namespace {

#ifdef Q_OS_UNIX
// Opens only a regular file. The open itself does not wait (O_NONBLOCK): a
// FIFO whose name stands there now, or a device, is refused without being
// waited on or read.
void openRegular(QFile &file, const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw FileError("cannot open file for reading");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw FileError("not a regular file", FileError::NotAFile);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw FileError("cannot open file for reading");
    }
}
#else
void openRegular(QFile &file, const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw FileError("not a regular file", FileError::NotAFile);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError("cannot open file for reading");
}
#endif

// What a word processor's document held that the model does not keep, in
// the kinds the teacher is told of.
rtf::DroppedCounts droppedOf(const QMap<QString, int> &notKept)
{
    using formats::NotKept::Comments, formats::NotKept::Endnotes, formats::NotKept::Footers, formats::NotKept::Footnotes;
    using formats::NotKept::Headers, formats::NotKept::NestedTables, formats::NotKept::Pictures;
    rtf::DroppedCounts d;
    d[rtf::Dropped::Pictures] = notKept.value(Pictures);
    d[rtf::Dropped::Tables] = notKept.value(NestedTables);
    d[rtf::Dropped::HeadersFooters] = notKept.value(Headers) + notKept.value(Footers);
    d[rtf::Dropped::Footnotes] = notKept.value(Footnotes) + notKept.value(Endnotes);
    d[rtf::Dropped::Annotations] = notKept.value(Comments);
    return d;
}

} // namespace

QByteArray ReadBytes(const QString &path, qint64 limit)
{
    QFile file;
    openRegular(file, path);
    // The size the file claims decides before anything is read; the read
    // stops at the limit all the same, for files whose size says nothing
    // (as in /proc) or that grow meanwhile.
    const qint64 claimed = file.size();
    if (claimed > limit)
        throw FileError("file too large", FileError::TooLarge);
    QByteArray data;
    data.reserve(qMax<qint64>(claimed, 0) + 1);
    constexpr qint64 Chunk = 1 << 20;
    const qint64 expected = qMax<qint64>(claimed, 0) + 1;
    for (;;) {
        // The claimed size in one read, one byte more to see the end; beyond
        // it, steps that a growing buffer takes without much copying.
        const qint64 room = qMin(data.size() < expected ? expected - data.size() : Chunk, limit + 1 - data.size());
        const qsizetype at = data.size();
        data.resize(at + room);
        const qint64 got = file.read(data.data() + at, room);
        if (got < 0)
            throw FileError("cannot read file");
        data.resize(at + got);
        if (data.size() > limit)
            throw FileError("file too large", FileError::TooLarge);
        if (got == 0)
            break;
    }
    return data;
}

Content ReadFile(const QString &path, ReadNotes *notes, qint64 limit)
{
    QByteArray data = ReadBytes(path, limit);
    if (rtf::looksLikeRtf(data)) {
        rtf::ReadResult r = ReadRtf(data);
        if (notes) {
            notes->textLost = std::any_of(r.problems.cbegin(), r.problems.cend(),
                                          [](const rtf::Problem &p) { return p.textLost; });
            notes->dropped = r.dropped;
        }
        return std::move(r.document);
    }
    if (formats::detect(data) != formats::Kind::Unknown) {
        formats::ReadResult r = formats::read(data);
        if (r.error)
            throw FileError("cannot read document", *r.error);
        if (notes) {
            notes->textLost = r.textLost;
            notes->dropped = droppedOf(r.notKept);
        }
        return std::move(r.document);
    }
    std::optional<QString> text = DecodeTextFile(data);
    if (!text)
        throw FileError("file holds neither RTF nor text", FileError::NotText);
    return std::move(*text);
}

void SetText(QTextDocument &doc, const QString &text)
{
    doc.setDefaultFont(InitialFont());
    SetPage(doc, std::nullopt); // plain text keeps no formatting, the page's neither
    SetFurniture(doc, rtf::Document());
    SetLeftToRight(doc, !HasRightToLeft(text));
    doc.setPlainText(text);
}

void SetModel(QTextDocument &doc, const rtf::Document &model)
{
    // One edit block from the clearing on, so that the layout sees a whole
    // new document and lays it out lazily from the top, as it does after
    // setPlainText, instead of all at once.
    QTextCursor c(&doc);
    c.beginEditBlock();
    doc.clear();
    doc.setDefaultFont(ModelFont(model));
    SetLeftToRight(doc, !HasRightToLeft(model.text));
    SetPage(doc, model.page);
    SetFurniture(doc, model);
    InsertModel(c, model);
    c.endEditBlock();
}

void SetContent(QTextDocument &doc, const Content &content)
{
    if (const auto *model = std::get_if<rtf::Document>(&content))
        SetModel(doc, *model);
    else
        SetText(doc, std::get<QString>(content));
}

void LoadFile(QTextDocument &doc, const QString &path)
{
    SetContent(doc, ReadFile(path));
}

QByteArray ToRtf(const QTextDocument &doc)
{
    return rtf::write(ToModel(doc));
}

void WriteFileAtomically(const QString &path, QByteArrayView data)
{
    WriteFileAtomically(path, [data](QIODevice &file) { return file.write(data.data(), data.size()) == data.size(); });
}

void WriteFileAtomically(const QString &path, const std::function<bool(QIODevice &)> &write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError("cannot open file for writing", file.errorString());
    // A write that Qt only buffered fails at the flush, and QSaveFile::commit
    // does not see that failure: flush here so that a short file never
    // replaces the old one.
    if (!write(file) || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileError("cannot write file", reason);
    }
    if (!file.commit())
        throw FileError("cannot complete file", file.errorString());
}

void SaveFile(const QTextDocument &doc, const QString &path)
{
    // Written in pieces: the pictures' hex, twice their bytes, is never
    // held whole beside the document.
    const rtf::Document model = ToModel(doc);
    WriteFileAtomically(path, [&model](QIODevice &file) { return rtf::write(model, file); });
}

namespace {

// The document's paper, orientation and margins on the device. The print
// adds margins of its own (PrintPages): the device's are what the page's
// exceed them by.
void usePage(const model::Page &page, QPagedPaintDevice *device)
{
    constexpr double kPrintMarginTwips = 2.0 / 2.54 * 1440;
    const auto inches = [](int twips) { return twips / 1440.0; };
    const QPageSize size(QSizeF(inches(qMin(page.width, page.height)), inches(qMax(page.width, page.height))),
                         QPageSize::Inch, QString(), QPageSize::ExactMatch);
    const auto beyond = [&](int margin) { return qMax(0.0, margin - kPrintMarginTwips) / 20.0; };
    const QMarginsF margins(beyond(page.marginLeft), beyond(page.marginTop), beyond(page.marginRight),
                            beyond(page.marginBottom));
    const bool landscape = page.landscape || page.width > page.height;
    device->setPageLayout(QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, margins,
                                      QPageLayout::Point));
}

} // namespace

void Print(const QTextDocument &doc, QPagedPaintDevice *device, const QTextCursor &selection)
{
    if (const std::optional<model::Page> page = PageOf(doc))
        usePage(*page, device);
    rtf::Document furniture;
    FurnitureOf(doc, furniture);
    // The notes' text follows the document's.
    if (selection.hasSelection()) {
        QTextDocument part;
        part.setDefaultFont(doc.defaultFont());
        RegisterHiddenText(part);
        RegisterPictures(part);
        RegisterNotes(part);
        SetNoteNumbering(part, furniture);
        QTextCursor(&part).insertFragment(selection.selection());
        AppendNotes(part);
        PrintPages(part, device, &furniture);
    } else {
        std::unique_ptr<QTextDocument> copy(doc.clone());
        RegisterHiddenText(*copy);
        RegisterPictures(*copy);
        RegisterNotes(*copy);
        SetNoteNumbering(*copy, furniture); // a clone has none of the document's properties
        AppendNotes(*copy);
        PrintPages(*copy, device, &furniture);
    }
}

} // namespace docfile
