#pragma once
// The test files of the big-document benchmark: a generated Italian text
// (bold, italic, bold italic, four paragraph alignments, accented letters,
// 26 marked words) written as RTF by LibreOffice, AbiWord and pandoc at
// about 100 KB, 1 MB and 10 MB, made once and kept in a cache folder.
#include <QString>
#include <QStringList>
#include <vector>

namespace bigdoc {

struct CorpusFile {
    QString writer;  // "libreoffice", "abiword", "pandoc"
    QString size;    // "100k", "1m", "10m"
    QString path;    // the RTF file
    qint64 bytes = 0;
};

// Target sizes in bytes by name.
qint64 targetBytes(const QString &size);

// Makes whatever is missing in cacheDir (writers and sizes as given) and
// returns the files, in writer-major order. A writer whose program is not
// installed is left out with a note on stderr.
std::vector<CorpusFile> ensureCorpus(const QString &cacheDir, const QStringList &writers,
                                     const QStringList &sizes);

// The generated text, the same as the corpus's as far as it goes, as a
// flat OpenDocument file for LibreOffice, of as many paragraphs as make at
// least that many characters of text (paragraph ends not counted).
QByteArray makeFodtOfText(qint64 characters);

} // namespace bigdoc
