#pragma once
// Counting the content that the reader does not keep (RtfDropped.cpp).
#include "rtf/Rtf.h"

namespace rtf {

// A group skipped whole, from its first word (or its opening brace) to its
// end, its closing brace left out.
void noteDroppedInGroup(QByteArrayView group, DroppedCounts &counts);
// A body word that none of the tables knows.
void noteDroppedWord(QByteArrayView name, DroppedCounts &counts);

} // namespace rtf
