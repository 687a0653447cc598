// Content that the reader does not keep, counted so that the teacher can be
// told before a save loses it: the words that carry it, looked for in the
// groups that are skipped whole and among the body's unknown words.
#include "rtf/RtfDropped.h"

#include "rtf/RtfScan.h"

#include <string_view>

namespace rtf {

namespace {

struct Carrier {
    std::string_view name;
    Dropped kind;
};

// In a skipped group. A shape counts as a drawing; one with text as a text box instead.
constexpr Carrier kInGroups[] = {
    {"pict", Dropped::Pictures},        {"header", Dropped::HeadersFooters}, {"headerl", Dropped::HeadersFooters},
    {"headerr", Dropped::HeadersFooters}, {"headerf", Dropped::HeadersFooters}, {"footer", Dropped::HeadersFooters},
    {"footerl", Dropped::HeadersFooters}, {"footerr", Dropped::HeadersFooters}, {"footerf", Dropped::HeadersFooters},
    {"footnote", Dropped::Footnotes},   {"shptxt", Dropped::TextBoxes},     {"shp", Dropped::Drawings},
    {"do", Dropped::Drawings},          {"object", Dropped::Objects},       {"annotation", Dropped::Annotations},
    {"deleted", Dropped::Revisions},    {"revised", Dropped::Revisions},    {"formfield", Dropped::FormFields},
};

// Groups that repeat content found elsewhere: a picture's copy for older
// readers, a shape's result for readers without shapes, the page styles'
// headers and footers that the sections carry again; and a list's picture
// bullet, shown as a plain bullet.
constexpr std::string_view kCopies[] = {"nonshppict", "shprslt", "pgdsctbl", "listpicture"};

template<size_t N>
bool isOneOf(std::string_view name, const std::string_view (&names)[N])
{
    for (std::string_view n : names)
        if (n == name)
            return true;
    return false;
}

} // namespace

void noteDroppedInGroup(QByteArrayView group, DroppedCounts &counts)
{
    // A copy as a whole (its first word names one, as a picture's metafile
    // for older readers does, often the most bytes of a file) holds nothing
    // that counts: not scanned.
    WordScan first{group.data(), group.data() + group.size()};
    WordScan::Item item = first.next();
    if (item == WordScan::Open)
        item = first.next();
    if (item == WordScan::Word && isOneOf(first.word, kCopies))
        return;
    WordScan scan{group.data(), group.data() + group.size()};
    int depth = 0;
    int copyDepth = -1; // inside a copy opened at this depth: nothing counts
    int shapes = 0, textBoxes = 0;
    for (WordScan::Item item; (item = scan.next()) != WordScan::End;) {
        if (item == WordScan::Open) {
            ++depth;
            continue;
        }
        if (item == WordScan::Close) {
            if (depth == copyDepth)
                copyDepth = -1;
            --depth;
            continue;
        }
        const std::string_view word = scan.word;
        if (copyDepth >= 0)
            continue;
        if (isOneOf(word, kCopies)) {
            copyDepth = depth;
            continue;
        }
        for (const Carrier &c : kInGroups) {
            if (c.name != word)
                continue;
            if (c.kind == Dropped::Drawings && word == "shp")
                ++shapes;
            else if (c.kind == Dropped::TextBoxes)
                ++textBoxes;
            else
                ++counts[c.kind];
            break;
        }
    }
    counts[Dropped::TextBoxes] += textBoxes;
    counts[Dropped::Drawings] += qMax(0, shapes - textBoxes);
}

void noteDroppedWord(QByteArrayView name, DroppedCounts &counts)
{
    // Most unknown words are revision ids (\insrsid...): the length tells
    // them apart at once.
    switch (name.size()) {
    case 7:
        if (name == "deleted" || name == "revised")
            ++counts[Dropped::Revisions];
        break;
    default:
        break;
    }
}

} // namespace rtf
