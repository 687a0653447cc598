#pragma once
// The photo document of the big-document benchmark: about 30 pages of
// generated Italian text with 10 tables and 20 photographs (JPEG, 4000 by
// 3000 pixels, 3 to 5 MB each, made here from noise and gradients), shown
// 12 cm wide. LibreOffice writes each photo twice in RTF (the JPEG, and an
// uncompressed metafile for older readers), so its file of all 20 is far
// beyond the size Mirvo opens: the files are LibreOffice's with as many
// photos as fit under that size, and the 20-photo document as Mirvo saves
// it after opening LibreOffice's files (the text and tables with the first
// photos, then files with the others, inserted after them).
#include "big_documents_corpus.h"

namespace bigdoc {

// The two files (LibreOffice's, then Mirvo's), made once in cacheDir; none
// without LibreOffice, with a note on stderr.
std::vector<CorpusFile> ensurePhotoCorpus(const QString &cacheDir);

} // namespace bigdoc
