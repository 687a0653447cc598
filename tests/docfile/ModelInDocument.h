#pragma once
// Shared by the adapter's tests and its fuzzer: the model that a model
// inserted into an empty document gives back.
#include "rtf/Rtf.h"

#include <QFont>

// Fonts and sizes resolved against the document's font, the rest as the
// model holds it; the page, its headers and footers belong to a whole file,
// not to what is inserted at a cursor. A field's result in the text is its
// text, and a note's number outside any note (which shows nothing) is left out.
inline rtf::Document ModelAsInserted(rtf::Document model, const QFont &font)
{
    model.page.reset();
    model.furniture.clear();
    model.titlePage = model.facingPages = false;
    // A note's number outside any note shows nothing and is left out.
    for (rtf::Run &r : model.runs)
        if (model.formatOf(r).field == model::Field::NoteNumber)
            r.length = 0;
    for (rtf::CharFormat &f : model.formats) {
        if (f.font.isEmpty())
            f.font = font.family();
        if (f.sizePt <= 0)
            f.sizePt = font.pointSizeF();
        if (f.field == model::Field::Page || f.field == model::Field::NumPages)
            f.field = model::Field::None;
    }
    for (rtf::Paragraph &p : model.paragraphs) {
        const qsizetype first = p.firstRun;
        qsizetype kept = 0;
        for (qsizetype r = first; r < first + p.runCount; ++r)
            if (model.formats.at(model.runs.at(r).format).field != model::Field::NoteNumber)
                model.runs[first + kept++] = model.runs.at(r);
        p.runCount = kept;
    }
    return rtf::normalized(model);
}
