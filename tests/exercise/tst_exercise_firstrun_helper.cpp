// Prints the word list of the first gap-fill made in this process, on the
// process-wide generator. With --shred-first a shredding comes before it.
#include "exercise/Engine.h"
#include "MemoryControl.h"

#include <QCoreApplication>
#include <QTextStream>

using exercise::BuildGapFill;
using exercise::EngineTables;
using exercise::Rnd;
using exercise::ShredSentences;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    EngineTables tables;
    if (app.arguments().contains(QStringLiteral("--shred-first"))) {
        MemoryControl sentences(QStringLiteral("Il sole splende. Gli uccelli cantano."));
        ShredSentences(activeOf(&sentences), tables, Rnd());
    }
    QStringList items;
    for (int i = 1; i <= 20; ++i)
        items << QStringLiteral("\u00A7parola%1\u00A7").arg(i) << QStringLiteral("e");
    MemoryControl control(items.join(u' '));
    BuildGapFill(activeOf(&control), tables, Rnd());
    QTextStream(stdout) << control.content().section(QStringLiteral("\r\n"), 1) << '\n';
    return 0;
}
