#include "docfile/HiddenText.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

void RegisterHiddenText(QTextDocument &doc)
{
    auto *handler = doc.findChild<HiddenTextHandler *>(QString(), Qt::FindDirectChildrenOnly);
    if (!handler)
        handler = new HiddenTextHandler(&doc);
    doc.documentLayout()->registerHandler(kHiddenTextObject, handler);
}
