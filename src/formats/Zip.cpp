#include "formats/Zip.h"

#include <QBuffer>
#include <QStringList>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

namespace formats {

ZipArchive::ZipArchive(const QByteArray &data)
    : m_data(data), m_buffer(std::make_unique<QBuffer>(&m_data)), m_zip(std::make_unique<QuaZip>(m_buffer.get()))
{
    m_open = m_zip->open(QuaZip::mdUnzip);
    if (!m_open)
        m_error = QStringLiteral("not a ZIP archive (error %1)").arg(m_zip->getZipError());
}

ZipArchive::~ZipArchive()
{
    // The entry file must go before the archive, the archive before its device.
    if (m_open)
        m_zip->close();
}

bool ZipArchive::contains(const QString &name)
{
    return m_open && m_zip->setCurrentFile(name, QuaZip::csSensitive);
}

std::optional<QByteArray> ZipArchive::read(const QString &name)
{
    if (!m_open) {
        m_error = QStringLiteral("not a ZIP archive");
        return std::nullopt;
    }
    if (!m_zip->setCurrentFile(name, QuaZip::csSensitive)) {
        m_error = QStringLiteral("%1: no such entry").arg(name);
        return std::nullopt;
    }
    QuaZipFileInfo64 info;
    if (!m_zip->getCurrentFileInfo(&info)) {
        m_error = QStringLiteral("%1: unreadable entry").arg(name);
        return std::nullopt;
    }
    // The sizes the archive declares are only a hint for the first
    // allocation; the limits hold for what actually comes out.
    const qint64 compressed = qint64(qMin<quint64>(info.compressedSize, quint64(m_data.size())));
    const qint64 limit = qMin(MaxEntrySize, MaxTotalSize - m_total);
    QuaZipFile file(m_zip.get());
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("%1: cannot be opened (error %2)").arg(name).arg(file.getZipError());
        return std::nullopt;
    }
    QByteArray out;
    out.reserve(qsizetype(qMin<quint64>(info.uncompressedSize, quint64(qMin<qint64>(limit, qint64(64) << 20)))));
    char chunk[65536];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0) {
            m_error = QStringLiteral("%1: damaged entry (error %2)").arg(name).arg(file.getZipError());
            return std::nullopt;
        }
        if (n == 0)
            break;
        if (out.size() + n > limit) {
            m_error = QStringLiteral("%1: inflates beyond %2 MB").arg(name).arg(limit >> 20);
            return std::nullopt;
        }
        out.append(chunk, qsizetype(n));
        if (out.size() > RatioFloor && out.size() > MaxRatio * qMax<qint64>(compressed, 1)) {
            m_error = QStringLiteral("%1: inflates beyond %2 times its compressed size").arg(name).arg(MaxRatio);
            return std::nullopt;
        }
    }
    file.close();
    if (file.getZipError() != UNZ_OK) {
        // A CRC mismatch: the data is not what the archive says it is.
        m_error = QStringLiteral("%1: damaged entry (error %2)").arg(name).arg(file.getZipError());
        return std::nullopt;
    }
    m_total += out.size();
    return out;
}

bool looksLikeZip(QByteArrayView data)
{
    return data.startsWith("PK\x03\x04") || data.startsWith("PK\x05\x06");
}

std::optional<QString> ResolvePart(const QString &base, const QString &target)
{
    if (target.isEmpty())
        return std::nullopt;
    QStringList parts;
    if (!target.startsWith(u'/')) {
        parts = base.split(u'/');
        parts.removeLast(); // the base part's own name
    }
    for (const QString &p : target.split(u'/')) {
        if (p.isEmpty() || p == u".")
            continue;
        if (p == u"..") {
            if (parts.isEmpty())
                return std::nullopt;
            parts.removeLast();
        } else {
            parts.append(p);
        }
    }
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(u'/');
}

} // namespace formats
