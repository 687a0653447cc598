#include "docfile/DocumentFile.h"

#include "docfile/DocumentText.h"
#include "docfile/HiddenText.h"
#include "docfile/RtfAdapter.h"
#include "docfile/TextFile.h"

#include <QFile>
#include <QPagedPaintDevice>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <memory>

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

rtf::ReadResult ReadRtf(QByteArrayView data)
{
    return rtf::read(rtf::withoutLeadingWhiteSpace(data));
}

Content ReadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError("cannot open file for reading");
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileError("cannot read file");
    file.close();

    if (rtf::looksLikeRtf(data))
        return ReadRtf(data).document;
    std::optional<QString> text = DecodeTextFile(data);
    if (!text)
        throw FileError("file holds neither RTF nor text");
    return std::move(*text);
}

void SetText(QTextDocument &doc, const QString &text)
{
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
    doc.setDefaultFont(InitialFont());
    SetLeftToRight(doc, !HasRightToLeft(model.text));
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError("cannot open file for writing", file.errorString());
    // A write that Qt only buffered fails at the flush, and QSaveFile::commit
    // does not see that failure: flush here so that a short file never
    // replaces the old one.
    if (file.write(data.data(), data.size()) != data.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileError("cannot write file", reason);
    }
    if (!file.commit())
        throw FileError("cannot complete file", file.errorString());
}

void SaveFile(const QTextDocument &doc, const QString &path)
{
    WriteFileAtomically(path, ToRtf(doc));
}

void Print(const QTextDocument &doc, QPagedPaintDevice *device, const QTextCursor &selection)
{
    if (selection.hasSelection()) {
        QTextDocument part;
        part.setDefaultFont(doc.defaultFont());
        RegisterHiddenText(part);
        QTextCursor(&part).insertFragment(selection.selection());
        part.print(device);
    } else {
        std::unique_ptr<QTextDocument> copy(doc.clone());
        RegisterHiddenText(*copy);
        copy->print(device);
    }
}

} // namespace docfile
