#pragma once
// The interactive worksheet: one HTML5 file with its styles and script
// inside, that needs no network and no other file.
#include "worksheet/Interactive.h"

#include <QByteArray>
#include <QString>

namespace worksheet {

struct PageSettings {
    QString title;      // the page's title and heading
    QByteArray salt;    // makes the page's answer hashes its own (hex text)
    bool answers = false; // the solutions in the page, behind "Mostra le soluzioni"
};

QByteArray gapFillPage(const GapFillParts &parts, const PageSettings &settings);
QByteArray shredPage(const ShredParts &parts, const PageSettings &settings);

// SHA-256 of the UTF-8 text as lower-case hex, as the page's script computes it.
QString answerHash(const QByteArray &salt, int index, const QString &normalized);

// Text for HTML: & < > " and ' as character references.
QString escapeHtml(QStringView text);

} // namespace worksheet
