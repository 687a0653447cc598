/*
 * Builds two documents full of photos, and only if at least one of them is missing from the cache.
 * makePhoto's JPEGs go with text and tables into a flat OpenDocument file, which officeRtf has
 * soffice turn into RTF. Two trial conversions show what one photo adds, and from that
 * ensurePhotoCorpus finds how many fit under docfile::MaxFileSize; that RTF is the first file. It
 * is also read into a QTextDocument, where the remaining photos are appended from further RTF
 * files before the whole is saved as the second file.
 */
#include "big_documents_photos.h"

#include "big_documents_process.h"
#include "BenchVocabulary.h"
#include "docfile/DocumentFile.h"
#include "docfile/RtfAdapter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>
#include <memory>

namespace bigdoc {

namespace {

// makeFodt offers a photo place after every third of the 60 paragraphs and a table place after
// every sixth, which gives exactly 20 and 10. Change these three counts together.
constexpr int kPhotos = 20;
constexpr int kTables = 10;
constexpr int kParagraphs = 60; // about 1,000 characters each: with the photos and tables, about 30 pages
// Part of both file names, so raising it makes both documents anew.
constexpr int PhotoVersion = 1;

// A 4000 by 3000 photo of 3 to 5 MB: a gradient under noise, encoded at the
// quality that gives that size.
QByteArray makePhoto(int index)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    // The xorshift steps below would stay at 0 forever from a zero state; index + 1 keeps the seed
    // of photo 0 from being zero. Each photo gets its own noise.
    quint32 state = 0x9E3779B9u * quint32(index + 1);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The low five bits give noise from -16 to 15. The same value is added to all three
            // channels, then clamped: 250 + 15 becomes 255.
            const int n = int(state & 31) - 16;
            const auto c = [n](int v) { return qBound(0, v + n, 255); };
            // Red rises from left to right, green from top to bottom, and blue runs diagonally,
            // shifted for each photo.
            line[x] = qRgb(c(x * 255 / 4000), c(y * 255 / 3000), c((x + y + index * 300) % 256));
        }
    }
    QByteArray best;
    // Keeps the first quality that gives at most 5,000,000 bytes. If none does, the result of the
    // last try, quality 40, is returned.
    for (int quality = 95; quality >= 40; quality -= 5) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpg");
        writer.setQuality(quality);
        writer.write(image);
        best = bytes;
        if (bytes.size() <= 5 * 1000 * 1000)
            break;
    }
    return best;
}

QString words(int paragraph, int count)
{
    const QStringList &v = vocabulary();
    QStringList out;
    // The step through the vocabulary is 3, and 4 after every fifth word: k = 4 adds 12, k = 5
    // adds 16. The count must be at least 1, because the first word is capitalised below.
    for (int k = 0; k < count; ++k)
        out << v.at((paragraph * 7 + k * 3 + k / 5) % v.size());
    out.first()[0] = out.first()[0].toUpper();
    return out.join(u' ') + u'.';
}

QString paragraphText(int i)
{
    QString text;
    // The length so far is part of the index, so that successive sentences start at different
    // places in the vocabulary.
    while (text.size() < 1000)
        text += words(i * 11 + int(text.size()), 12) + u' ';
    return text.trimmed();
}

QString table(int t)
{
    QString out = QStringLiteral("<table:table table:name=\"Tabella%1\"><table:table-column table:number-columns-repeated=\"4\"/>").arg(t + 1);
    for (int r = 0; r < 6; ++r) {
        out += QStringLiteral("<table:table-row>");
        // Row 0 holds the headings. Within a table r * 4 + c stays below 24, so with 31 per table
        // no two cells get the same index.
        for (int c = 0; c < 4; ++c)
            out += QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p>%1</text:p></table:table-cell>")
                       .arg(r == 0 ? QStringLiteral("Colonna %1").arg(c + 1) : words(t * 31 + r * 4 + c, 3));
        out += QStringLiteral("</table:table-row>");
    }
    return out + QStringLiteral("</table:table>\n");
}

// Anchored as a character, the photo keeps its place in the order of the text. 12 by 9 cm has the
// proportions of 4000 by 3000 pixels.
QByteArray photoFrame(const QByteArray &jpeg)
{
    return "<text:p text:style-name=\"P1\"><draw:frame text:anchor-type=\"as-char\" svg:width=\"12cm\" svg:height=\"9cm\">"
           "<draw:image><office:binary-data>" + jpeg.toBase64() + "</office:binary-data></draw:image></draw:frame></text:p>\n";
}

// The document with the text and tables (when withText) and the photos
// [from, to) of photos.
QByteArray makeFodt(const std::vector<QByteArray> &photos, int from, int to, bool withText)
{
    QByteArray out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
        "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
        "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
        "office:version=\"1.2\" office:mimetype=\"application/vnd.oasis.opendocument.text\">\n"
        "<office:automatic-styles><style:style style:name=\"P1\" style:family=\"paragraph\">"
        "<style:paragraph-properties fo:text-align=\"center\"/></style:style></office:automatic-styles>\n"
        "<office:body><office:text>\n";
    int photo = from;
    if (withText) {
        for (int i = 0; i < kParagraphs; ++i) {
            out += "<text:p>" + paragraphText(i).toUtf8() + "</text:p>\n";
            if (i % 3 == 2 && photo < to)
                out += photoFrame(photos[size_t(photo++)]);
            // Follows paragraphs 5, 11 and so on up to 59, after the photo that falls on the same
            // paragraph.
            if (i % 6 == 5 && i / 6 < kTables)
                out += table(i / 6).toUtf8();
        }
    }
    // Without the text, all the photos of the range come here, each under its number counted from
    // 1.
    for (; photo < to; ++photo)
        out += "<text:p>Foto " + QByteArray::number(photo + 1) + "</text:p>\n" + photoFrame(photos[size_t(photo)]);
    return out + "</office:text></office:body></office:document>\n";
}

// LibreOffice's RTF of the document, in work; empty on failure.
rtf::Document readModel(const QString &path)
{
    // If the file was read as anything other than RTF, get_if gives null and the result is an
    // empty document.
    docfile::Content c = docfile::ReadFile(path);
    rtf::Document *model = std::get_if<rtf::Document>(&c);
    return model ? std::move(*model) : rtf::Document();
}

QString officeRtf(const QByteArray &fodt, const QString &name, const QString &work)
{
    const QString input = work + u'/' + name + QStringLiteral(".fodt");
    QFile f(input);
    if (!f.open(QIODevice::WriteOnly) || f.write(fodt) != fodt.size())
        return {};
    // Flushes the data to disk before soffice reads it.
    f.close();
    QTemporaryDir profile;
    const ProcessResult r = runProcess({QStringLiteral("soffice"), QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                        QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                                        QStringLiteral("--convert-to"), QStringLiteral("rtf"), QStringLiteral("--outdir"),
                                        work, input});
    QFile::remove(input);
    const QString rtf = work + u'/' + name + QStringLiteral(".rtf");
    return r.exitCode == 0 && QFileInfo::exists(rtf) ? rtf : QString();
}

} // namespace

std::vector<CorpusFile> ensurePhotoCorpus(const QString &cacheDir)
{
    QDir().mkpath(cacheDir);
    const QString office = QStringLiteral("%1/libreoffice-photos-v%2.rtf").arg(cacheDir).arg(PhotoVersion);
    const QString mirvo = QStringLiteral("%1/mirvo-photos20-v%2.mrv").arg(cacheDir).arg(PhotoVersion);
    // Both files come from the same photos, so if either is missing, both are made again.
    if (!QFileInfo::exists(office) || !QFileInfo::exists(mirvo)) {
        if (!haveProgram(QStringLiteral("soffice"))) {
            std::fprintf(stderr, "big documents: soffice is not installed, the photo documents are left out\n");
            return {};
        }
        std::unique_ptr<QGuiApplication> app;
        // QGuiApplication keeps references to argc and argv, so these must outlive it. The
        // application is declared before the text document below and is therefore destroyed after
        // it.
        static int argc = 1;
        static char name[] = "bench_big_documents";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) {
            // Must be set before the application is constructed; with it no display is needed.
            qputenv("QT_QPA_PLATFORM", "offscreen");
            app = std::make_unique<QGuiApplication>(argc, argv);
        }
        std::fprintf(stderr, "big documents: making %d photos...\n", kPhotos);
        std::vector<QByteArray> photos;
        for (int i = 0; i < kPhotos; ++i) {
            photos.push_back(makePhoto(i));
            std::fprintf(stderr, "  photo %d: %.2f MB\n", i + 1, photos.back().size() / 1e6);
        }
        // Inside the cache folder, so that the rename at the end stays on one file system.
        QTemporaryDir work(cacheDir + QStringLiteral("/work-XXXXXX"));
        // What one photo adds to LibreOffice's file, from the text alone and
        // the text with one photo; as many as fit under Mirvo's limit.
        const QString none = officeRtf(makeFodt(photos, 0, 0, true), QStringLiteral("none"), work.path());
        const QString one = officeRtf(makeFodt(photos, 0, 1, true), QStringLiteral("one"), work.path());
        if (none.isEmpty() || one.isEmpty())
            return {};
        const qint64 base = QFileInfo(none).size(), perPhoto = QFileInfo(one).size() - base;
        // With a limit of 100 MB, 1 MB of text and 18 MB a photo, 5 would fit. The inner max
        // avoids dividing by zero, and the clamp keeps the guess between 1 and 20.
        int fit = int(std::clamp<qint64>((docfile::MaxFileSize - base) / std::max<qint64>(1, perPhoto), 1, kPhotos));
        std::fprintf(stderr, "big documents: LibreOffice's RTF: %.1f MB of text and tables, %.1f MB a photo: %d fit in %lld MB\n",
                     base / 1e6, perPhoto / 1e6, fit, static_cast<long long>(docfile::MaxFileSize >> 20));
        QString first;
        // The guess may be too high, so one photo is dropped at a time until the real file fits.
        // Afterwards fit is the number of photos in first, or 0 if no count worked.
        for (; fit >= 1; --fit) {
            first = officeRtf(makeFodt(photos, 0, fit, true), QStringLiteral("first"), work.path());
            if (!first.isEmpty() && QFileInfo(first).size() <= docfile::MaxFileSize)
                break;
        }
        if (first.isEmpty() || fit < 1)
            return {};
        // Mirvo's: LibreOffice's file opened, the other photos' files inserted after it, saved.
        QTextDocument doc;
        docfile::SetModel(doc, readModel(first));
        // With fit = 7 the parts hold photos 7 to 13 and 14 to 19, counted from 0. No part has
        // more photos than the first file, and none repeats the text.
        for (int from = fit; from < kPhotos; from += fit) {
            const QString part = officeRtf(makeFodt(photos, from, std::min(kPhotos, from + fit), false),
                                           QStringLiteral("part%1").arg(from), work.path());
            if (part.isEmpty())
                return {};
            // Moved to the end anew for each part, which keeps the photos in order.
            QTextCursor end(&doc);
            end.movePosition(QTextCursor::End);
            InsertModel(end, readModel(part));
            QFile::remove(part);
        }
        docfile::SaveFile(doc, mirvo);
        // An older file is still here if only the other one was missing, and rename would not
        // replace it.
        QFile::remove(office);
        if (!QFile::rename(first, office))
            return {};
    }
    return {CorpusFile{QStringLiteral("libreoffice"), QStringLiteral("photos"), office, QFileInfo(office).size()},
            CorpusFile{QStringLiteral("mirvo"), QStringLiteral("photos20"), mirvo, QFileInfo(mirvo).size()}};
}

} // namespace bigdoc
