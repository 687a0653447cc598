// libFuzzer entry for the word processors' formats: reading must never
// crash, hang or grow without bound. Parts of the input separated by NUL
// bytes (which XML cannot hold) become the entries of a package, so that the
// fuzzer works on the XML the readers parse instead of on ZIP checksums;
// an input that begins like a ZIP archive is read as it stands.
#include "formats/Formats.h"

#include <QBuffer>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#ifndef FUZZ_ODT
static const char *const entries[] = {"word/document.xml", "word/styles.xml", "word/numbering.xml", "word/media/image1.png",
                                      "word/_rels/document.xml.rels", "word/footnotes.xml", "word/header1.xml", "word/settings.xml",
                                      "word/endnotes.xml", "word/footer1.xml"};
static const char contentTypes[] =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
#else
static const char *const entries[] = {"content.xml", "styles.xml", "Pictures/1.png"};
#endif

static QByteArray package(const QList<QByteArray> &parts)
{
    QByteArray out;
    QBuffer buffer(&out);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    auto add = [&](const char *name, const QByteArray &data) {
        QuaZipFile f(&zip);
        if (f.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(name)), nullptr, 0, 0, 0)) {
            f.write(data);
            f.close();
        }
    };
#ifndef FUZZ_ODT
    add("[Content_Types].xml", contentTypes);
#else
    add("mimetype", "application/vnd.oasis.opendocument.text");
#endif
    for (qsizetype i = 0; i < parts.size() && i < qsizetype(std::size(entries)); ++i)
        add(entries[i], parts[i]);
    zip.close();
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    formats::ReadResult r;
    if (input.startsWith("PK")) {
        r = formats::read(input);
    } else {
#ifdef FUZZ_ODT
        if (input.startsWith("<"))
            r = formats::readFlatOpenDocumentText(input);
        else
            r = formats::readOpenDocumentText(package(input.split('\0')));
#else
        r = formats::readWordprocessingML(package(input.split('\0')));
#endif
    }
    // The model's own rules: runs inside the text, paragraphs over the runs.
    const model::Document &d = r.document;
    qsizetype run = 0;
    for (const model::Paragraph &p : d.paragraphs) {
        if (p.firstRun != run || p.runCount < 0)
            abort();
        run += p.runCount;
    }
    if (run != d.runs.size())
        abort();
    for (const model::Run &x : d.runs)
        if (x.length <= 0 || x.start < 0 || x.start + x.length > d.text.size() || x.format < 0 || x.format >= d.formats.size())
            abort();
    // Each note's reference names a note; stories hold no stories.
    for (const model::CharFormat &f : d.formats)
        if (f.note >= qsizetype(d.notes.size()) || f.picture >= d.pictures.size())
            abort();
    for (const model::Note &n : d.notes)
        if (!n.story.notes.empty() || !n.story.furniture.empty())
            abort();
    for (const model::Furniture &f : d.furniture)
        if (!f.story.notes.empty() || !f.story.furniture.empty())
            abort();
    return 0;
}
