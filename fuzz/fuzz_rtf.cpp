// libFuzzer entry: reading must never crash, hang or grow without bound, and
// what the reader made must come back unchanged through the writer, and
// reading the same bytes again gives exactly the same result; written to a
// device in pieces, the RTF is the same as written whole.
#include "rtf/Rtf.h"

#include <QBuffer>

#include <cstdio>
#include <cstdlib>

namespace {

bool sameRuns(const rtf::Run &a, const rtf::Run &b)
{
    return a.start == b.start && a.length == b.length && a.format == b.format;
}

bool sameParagraphs(const rtf::Paragraph &a, const rtf::Paragraph &b)
{
    return a.alignment == b.alignment && a.firstRun == b.firstRun && a.runCount == b.runCount;
}

bool sameProblems(const rtf::Problem &a, const rtf::Problem &b)
{
    return a.position == b.position && a.message == b.message;
}

// Equal to the storage: the same text, formats in the same order, the same
// runs, paragraphs and problems.
bool identical(const rtf::ReadResult &a, const rtf::ReadResult &b)
{
    const rtf::Document &x = a.document, &y = b.document;
    return x.text == y.text && x.formats == y.formats
        && std::equal(x.runs.begin(), x.runs.end(), y.runs.begin(), y.runs.end(), sameRuns)
        && std::equal(x.paragraphs.begin(), x.paragraphs.end(), y.paragraphs.begin(), y.paragraphs.end(), sameParagraphs)
        && std::equal(a.problems.begin(), a.problems.end(), b.problems.begin(), b.problems.end(), sameProblems);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    const rtf::ReadResult first = rtf::read(input);
    (void)first.document.plainText();
    (void)rtf::looksLikeRtf(input);
    if (!identical(rtf::read(input), first)) {
        std::fprintf(stderr, "a second reading gave another result\n");
        std::abort();
    }

    const QByteArray written = rtf::write(first.document);
    QByteArray streamed;
    QBuffer device(&streamed);
    device.open(QIODevice::WriteOnly);
    if (!rtf::write(first.document, device) || streamed != written) {
        std::fprintf(stderr, "the RTF written to a device differs\n");
        std::abort();
    }
    const rtf::ReadResult second = rtf::read(written);
    if (!(second.document == first.document) || !second.problems.isEmpty()) {
        std::fprintf(stderr, "round trip changed the model\n%s\n", written.constData());
        std::abort();
    }
    return 0;
}
