#pragma once
// What the formats' detection asks of each reader.
#include "formats/Zip.h"

namespace formats {

// A package whose content types name a WordprocessingML main document.
bool isWordprocessingML(ZipArchive &zip);
// A package whose mimetype entry names OpenDocument text or its template.
bool isOpenDocumentText(ZipArchive &zip);
// XML whose root is an OpenDocument text document with its mimetype.
bool isFlatOpenDocumentText(const QByteArray &data);

} // namespace formats
