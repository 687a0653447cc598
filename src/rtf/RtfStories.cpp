// Headers, footers and notes: each destination's group is read whole by a
// reader of its own into a story, a document of its own, with the tables
// read so far and the formatting of the group around it. A story inside a
// story is skipped (and counted as dropped), so that reading never recurses
// more than once and every byte is read once.
#include "rtf/RtfReader.h"

namespace rtf {

Reader::Reader(QByteArrayView data, qint64 from, const Reader &outer)
    : m_data(data), m_tok(data), m_b(data.size() - from), m_inStory(true)
{
    m_tok.moveTo(data.data() + from);
    m_b.inherit(outer.m_b, from);
    m_styleTable = outer.m_styleTable;
}

void Reader::story(char16_t which)
{
    State &s = m_b.st();
    // In a list item's label, which is dropped when the list is read, too.
    if (s.dest != Dest::Body || s.label || m_inStory || m_b.overflowing()) {
        s.dest = Dest::Skip; // counted as dropped when skipped
        return;
    }
    m_b.flush();
    // The group's extent first: its reader reads up to its closing brace,
    // where this one goes on.
    const qint64 from = m_tok.position();
    qint64 badBin = -1;
    const bool closed = m_tok.skipGroup(&badBin);
    const qint64 to = m_tok.position() + (closed ? 1 : 0);
    Reader reader(m_data.first(to), from, *this);
    reader.loop();
    ReadResult r = reader.finishRead();
    r.document.page.reset(); // the page is the document's
    m_b.takeProblems(r);
    s.dest = Dest::Story;
    if (which == kFootnoteStory) {
        model::Note note;
        note.kind = reader.m_endnote ? model::NoteKind::Endnote : model::NoteKind::Footnote;
        note.story = std::move(r.document);
        m_b.addNote(std::move(note));
    } else {
        model::Furniture f;
        f.kind = which >= 4 ? model::FurnitureKind::Footer : model::FurnitureKind::Header;
        f.pages = model::FurniturePages(which % 4);
        f.story = std::move(r.document);
        m_b.addFurniture(std::move(f));
    }
}

} // namespace rtf
