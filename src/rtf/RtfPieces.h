#pragma once
// The reader's two ways, and the writer's, for tests and benchmarks: read()
// and write() take the one that suits the size and the machine; these take
// one of them whatever the size. Their results are always equal.
#include "rtf/RtfModel.h"

namespace rtf {

// Reading and writing use at most this many threads, and no more than the
// machine has (machineThreads(): 1 to kMaxThreads).
constexpr int kMaxThreads = 16;
int machineThreads();

// In pieces of at least pieceBytes, up to pieces of them (at most 16), each
// after the first in a thread of its own, after a header of headerBytes (by
// default a quarter of a piece) read first. *taken, when given, is how many
// pieces the reading in order could take as they were read.
ReadResult readInPieces(QByteArrayView data, qint64 pieceBytes, int pieces, int *taken = nullptr,
                        qint64 headerBytes = 0);
// In one go, in this thread.
ReadResult readInOrder(QByteArrayView data);

// write() in up to parts parts (at most 16), each after the first in a
// thread of its own, whatever the document's size; the bytes are the same.
QByteArray writeInParts(const Document &doc, int parts);

} // namespace rtf
