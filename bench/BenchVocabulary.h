#pragma once
// The Italian words the benchmarks build their generated texts from.
#include <QString>
#include <QStringList>

inline const QStringList &vocabulary()
{
    static const QStringList words = QStringLiteral(
        "il gatto dorme sul divano mentre la pioggia cade piano sulle finestre della casa "
        "perché oggi nessuno esce città università caffè più già però così bambini scuola "
        "maestra quaderno matita lavagna giardino montagna mare estate inverno primavera")
                                         .split(u' ');
    return words;
}
