#include "formats/Formats.h"

#include "formats/Readers.h"
#include "formats/Zip.h"

namespace formats {


namespace {

// XML, perhaps after a byte-order mark and white space.
bool looksLikeXml(const QByteArray &data)
{
    qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return i < data.size() && data[i] == '<';
}

} // namespace

Kind detect(const QByteArray &data)
{
    if (looksLikeZip(data)) {
        ZipArchive zip(data);
        if (!zip.isOpen())
            return Kind::Unknown;
        if (isOpenDocumentText(zip))
            return Kind::OpenDocumentText;
        if (isWordprocessingML(zip))
            return Kind::WordprocessingML;
        return Kind::Unknown;
    }
    if (looksLikeXml(data) && isFlatOpenDocumentText(data))
        return Kind::FlatOpenDocumentText;
    return Kind::Unknown;
}

ReadResult read(const QByteArray &data)
{
    switch (detect(data)) {
    case Kind::WordprocessingML:
        return readWordprocessingML(data);
    case Kind::OpenDocumentText:
        return readOpenDocumentText(data);
    case Kind::FlatOpenDocumentText:
        return readFlatOpenDocumentText(data);
    case Kind::Unknown:
        break;
    }
    return {{}, QStringLiteral("neither an Office Open XML nor an OpenDocument text document"), {}};
}

} // namespace formats
