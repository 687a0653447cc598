#pragma once
// Shared by the adapter's tests and its fuzzer: the model that a model
// inserted into an empty document gives back.
#include "rtf/Rtf.h"

#include <QFont>

// Fonts and sizes resolved against the document's font, the rest as the
// model holds it; the page, headers, footers and the notes' numbering
// belong to a whole file, not to what is inserted at a cursor.
inline rtf::Document ModelAsInserted(rtf::Document model, const QFont &font)
{
    model.page.reset();
    model.furniture.clear();
    model.titlePage = model.facingPages = false;
    model.footnoteNumbering = model::kFootnoteNumbering;
    model.endnoteNumbering = model::kEndnoteNumbering;
    for (rtf::CharFormat &f : model.formats) {
        if (f.font.isEmpty())
            f.font = font.family();
        if (f.sizePt <= 0)
            f.sizePt = font.pointSizeF();
    }
    return rtf::normalized(model);
}
