#pragma once
// A ZIP archive held in memory, read entry by entry with limits: an entry
// that inflates beyond 200 times its compressed size (past a small floor)
// or beyond 512 MB, or an archive whose entries together pass 512 MB, stops
// the read with an error. Entries are only ever read into memory, never
// written anywhere, so names with ".." or absolute paths do no harm; part
// names are resolved with ResolvePart, which refuses any that leave the
// archive.
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

class QBuffer;
class QuaZip;

namespace formats {

class ZipArchive {
public:
    static constexpr qint64 MaxEntrySize = qint64(512) << 20;
    static constexpr qint64 MaxTotalSize = qint64(512) << 20;
    static constexpr qint64 MaxRatio = 200;
    // Below this size an entry's ratio is not judged: short, repetitive
    // entries compress far better than 200 to 1 and are harmless.
    static constexpr qint64 RatioFloor = qint64(1) << 20;

    // Keeps a reference to data, which must outlive the archive.
    explicit ZipArchive(const QByteArray &data);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    bool isOpen() const { return m_open; }
    bool contains(const QString &name);
    // The entry's bytes; nullopt when it is missing or cannot be read, with
    // the reason in error().
    std::optional<QByteArray> read(const QString &name);
    QString error() const { return m_error; }

private:
    QByteArray m_data;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QuaZip> m_zip;
    bool m_open = false;
    qint64 m_total = 0;
    QString m_error;
};

// True when the data begins like a ZIP archive (a local file header, or the
// end record of an empty one).
bool looksLikeZip(QByteArrayView data);

// A part name relative to the folder of the part base ("word/document.xml")
// as an archive entry name without a leading slash: "../media/a.png" from
// "word/x.xml" is "media/a.png", "/word/styles.xml" is "word/styles.xml".
// Nullopt for a name that climbs above the archive's root or is empty.
std::optional<QString> ResolvePart(const QString &base, const QString &target);

} // namespace formats
