#pragma once
// Shared by the adapter's tests and its fuzzer: the model that a model
// inserted into an empty document gives back.
#include "rtf/Rtf.h"

#include <QFont>

// Fonts and sizes resolved against the document's font, the rest as the
// model holds it; the page belongs to a whole file, not to what is inserted
// at a cursor.
inline rtf::Document ModelAsInserted(rtf::Document model, const QFont &font)
{
    model.page.reset();
    for (rtf::CharFormat &f : model.formats) {
        if (f.font.isEmpty())
            f.font = font.family();
        if (f.sizePt <= 0)
            f.sizePt = font.pointSizeF();
    }
    model = rtf::normalized(model);
    // QTextDocument keeps a paragraph before a table at its start and after
    // one at its end: an empty paragraph there is no paragraph of the model.
    if (!model.tables.isEmpty() && model.tables.first().firstParagraph() == 1 && model.paragraphs.first().runCount == 0) {
        model.paragraphs.removeFirst();
        for (model::Table &t : model.tables)
            for (model::TableRow &r : t.rows)
                for (model::TableCell &c : r.cells)
                    --c.firstParagraph;
    }
    if (!model.tables.isEmpty() && model.tables.last().endParagraph() == model.paragraphs.size() - 1
        && model.paragraphs.last().runCount == 0)
        model.paragraphs.removeLast();
    return model;
}
