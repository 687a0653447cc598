// libFuzzer entry: reading must never crash, hang or grow without bound, and
// what the reader made must come back unchanged through the writer.
#include "RtfModel.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    const rtf::ReadResult first = rtf::read(input);
    (void)first.document.plainText();
    (void)rtf::looksLikeRtf(input);

    const QByteArray written = rtf::write(first.document);
    const rtf::ReadResult second = rtf::read(written);
    if (!(second.document == first.document) || !second.problems.isEmpty()) {
        std::fprintf(stderr, "round trip changed the model\n%s\n", written.constData());
        std::abort();
    }
    return 0;
}
