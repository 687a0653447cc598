#include "worksheet/Options.h"

#include <QCoreApplication>

#include <algorithm>
#include <iterator>
#include <utility>

namespace worksheet {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Worksheet", text);
}

std::optional<Command> commandFrom(const QString &name)
{
    if (name == u"gapfill")
        return Command::GapFill;
    if (name == u"shred")
        return Command::Shred;
    if (name == u"mark")
        return Command::Mark;
    return std::nullopt;
}

} // namespace

QString commandName(Command command)
{
    switch (command) {
    case Command::GapFill: return QStringLiteral("gapfill");
    case Command::Shred: return QStringLiteral("shred");
    case Command::Mark: return QStringLiteral("mark");
    }
    return {};
}

QString formatExtension(Format format)
{
    switch (format) {
    case Format::Rtf: return QStringLiteral(".mrv");
    case Format::Txt: return QStringLiteral(".txt");
    case Format::Pdf: return QStringLiteral(".pdf");
    case Format::Html: return QStringLiteral(".html");
    case Format::Moodle: return QStringLiteral(".xml");
    }
    return {};
}

ParsedArguments parseArguments(const QStringList &args)
{
    ParsedArguments parsed;
    Options o;
    QStringList positional;
    bool seedSet = false, versionsSet = false, wordsSet = false;

    auto fail = [&](const QString &message) {
        parsed.error = message;
        return parsed;
    };

    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == u"--") {
            positional += args.mid(i + 1);
            break;
        }
        if (arg == u"-" || !arg.startsWith(u'-')) {
            positional.append(arg);
            continue;
        }
        // "--name=value" or "--name value"; "-o" takes its value the same ways.
        QString name = arg;
        std::optional<QString> inlineValue;
        if (arg.startsWith(u"--")) {
            const qsizetype eq = arg.indexOf(u'=');
            if (eq > 0) {
                name = arg.left(eq);
                inlineValue = arg.mid(eq + 1);
            }
        } else if (arg.size() > 2 && arg.startsWith(u"-o")) {
            name = QStringLiteral("-o");
            inlineValue = arg.mid(2);
        }
        auto value = [&]() -> std::optional<QString> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < args.size())
                return args[++i];
            return std::nullopt;
        };
        auto noValue = [&] { return !inlineValue; };

        if (name == u"-h" || name == u"--help") {
            parsed.help = true;
            return parsed;
        }
        // Flags: options without a value.
        const std::pair<const char16_t *, bool Options::*> flags[] = {
            {u"--answers", &Options::answers}, {u"--force", &Options::force}, {u"--again", &Options::again},
            {u"--choices", &Options::choices}, {u"--strict", &Options::strict}};
        const auto flag = std::find_if(std::begin(flags), std::end(flags),
                                       [&](const auto &f) { return name == QStringView(f.first); });
        if (flag != std::end(flags)) {
            if (!noValue())
                return fail(tr("l'opzione %1 non vuole un valore").arg(name));
            o.*(flag->second) = true;
            continue;
        }
        if (name != u"--format" && name != u"--seed" && name != u"--versions" && name != u"--output"
            && name != u"-o" && name != u"--words")
            return fail(tr("opzione sconosciuta: %1").arg(arg));
        const std::optional<QString> v = value();
        if (!v)
            return fail(tr("l'opzione %1 vuole un valore").arg(name));

        if (name == u"--format") {
            const QString f = v->toLower();
            if (f == u"rtf")
                o.format = Format::Rtf;
            else if (f == u"txt")
                o.format = Format::Txt;
            else if (f == u"pdf")
                o.format = Format::Pdf;
            else if (f == u"html")
                o.format = Format::Html;
            else if (f == u"moodle")
                o.format = Format::Moodle;
            else
                return fail(tr("formato sconosciuto: %1 (rtf, txt, pdf, html o moodle)").arg(*v));
        } else if (name == u"--seed") {
            bool ok = false;
            const quint64 seed = v->toULongLong(&ok, 10);
            if (!ok || v->startsWith(u'+') || v->startsWith(u'-'))
                return fail(tr("--seed vuole un numero intero da 0 a 18446744073709551615, non %1").arg(*v));
            o.seed = seed;
            seedSet = true;
        } else if (name == u"--versions") {
            bool ok = false;
            const int k = v->toInt(&ok, 10);
            if (!ok || k < 1 || k > MaxVersions)
                return fail(tr("--versions vuole un numero da 1 a %1, non %2").arg(MaxVersions).arg(*v));
            o.versions = k;
            versionsSet = true;
        } else if (name == u"--output" || name == u"-o") {
            if (v->isEmpty())
                return fail(tr("l'opzione %1 vuole una cartella oppure -").arg(name));
            o.toStdout = *v == u"-";
            o.outputDir = o.toStdout ? QString() : *v;
        } else if (name == u"--words") {
            for (const QString &word : v->split(u',')) {
                if (word.isEmpty())
                    return fail(tr("--words: una parola della lista è vuota"));
                for (QChar c : word)
                    if (c.isSpace() || c == QChar(0x00A7))
                        return fail(tr("--words: «%1» non è una parola sola (niente spazi né §)").arg(word));
                o.words.append(word);
            }
            wordsSet = true;
        }
    }

    if (positional.isEmpty())
        return fail(tr("manca il comando: gapfill, shred o mark"));
    const std::optional<Command> command = commandFrom(positional.first());
    if (!command)
        return fail(tr("comando sconosciuto: %1 (gapfill, shred o mark)").arg(positional.first()));
    o.command = *command;
    o.files = positional.mid(1);
    if (o.files.isEmpty())
        return fail(tr("nessun file indicato"));

    if (o.command == Command::Mark) {
        if (!wordsSet)
            return fail(tr("mark vuole la lista delle parole: --words PAROLA,PAROLA..."));
        if (o.answers)
            return fail(tr("--answers non vale per mark"));
        if (versionsSet)
            return fail(tr("--versions non vale per mark"));
        if (seedSet)
            return fail(tr("--seed non vale per mark"));
    } else {
        if (wordsSet)
            return fail(tr("--words vale solo per mark"));
        if (o.again)
            return fail(tr("--again vale solo per mark"));
    }
    if (o.command == Command::Mark && (o.format == Format::Html || o.format == Format::Moodle))
        return fail(tr("i formati html e moodle valgono solo per gapfill e shred"));
    if (o.choices && (o.command != Command::GapFill || o.format != Format::Moodle))
        return fail(tr("--choices vale solo per gapfill con --format moodle"));
    if (o.strict && o.command != Command::GapFill)
        return fail(tr("--strict vale solo per gapfill"));
    if (o.toStdout && (o.files.size() > 1 || o.versions > 1))
        return fail(tr("con -o - si scrive un solo foglio: un file e una versione"));

    parsed.options = o;
    return parsed;
}

QString helpText()
{
    return tr(
        "Uso: mirvo-worksheet COMANDO [OPZIONI] FILE...\n"
        "\n"
        "Prepara schede di esercizi da documenti RTF, Word (.docx), LibreOffice (.odt)\n"
        "o di testo semplice, come i comandi della barra degli strumenti di Mirvo, per\n"
        "molti file alla volta.\n"
        "\n"
        "Comandi:\n"
        "  gapfill   esercizio a completamento: ogni parola segnata (§parola§) diventa\n"
        "            una riga di punti e le parole tolte vanno in fondo in ordine casuale;\n"
        "            scrive NOME-gapfill.mrv\n"
        "  shred     frasi da riordinare: le parole di ogni frase (fino al punto) vanno\n"
        "            su una riga in ordine casuale, poi le righe per scrivere;\n"
        "            scrive NOME-shred.mrv\n"
        "  mark      segna le parole della lista --words come il pulsante Segnaposto,\n"
        "            così il testo è pronto per gapfill; scrive NOME-mark.mrv\n"
        "\n"
        "I file si leggono come li apre Mirvo: RTF, .docx, .odt, oppure testo UTF-8\n"
        "(con o senza BOM), UTF-16 con BOM o Windows-1252; i dati binari sono\n"
        "rifiutati. I file .html e .htm danno il loro testo, senza i tag.\n"
        "La formattazione del testo letto non passa nella scheda.\n"
        "\n"
        "Opzioni:\n"
        "  --format FORMATO      formato della scheda (predefinito rtf):\n"
        "                        rtf     come lo salva Mirvo (Arial 14,25), estensione .mrv\n"
        "                        txt     testo UTF-8 senza BOM, righe chiuse da CR LF, .txt\n"
        "                        pdf     pagina come la stampa Mirvo, .pdf\n"
        "                        html    pagina web interattiva in un solo file, che si\n"
        "                                corregge da sola e si apre anche senza rete,\n"
        "                                .html (solo gapfill e shred)\n"
        "                        moodle  domande Moodle XML da importare nella banca\n"
        "                                delle domande, .xml: gapfill diventa una domanda\n"
        "                                a risposte incorporate (Cloze), shred una domanda\n"
        "                                trascina e rilascia nel testo per ogni frase\n"
        "  --choices             (gapfill, moodle) ogni spazio è un menu a tendina con le\n"
        "                        parole dell'elenco invece di un campo da scrivere\n"
        "  --output DIR, -o DIR  scrive nella cartella DIR (creata se manca) invece che\n"
        "                        accanto a ogni file\n"
        "  -o -                  scrive la scheda sullo standard output (un solo file e\n"
        "                        una sola versione)\n"
        "  --seed N              ordine casuale riproducibile: stesso N, stesso testo e\n"
        "                        stesso comando danno la stessa scheda su ogni computer.\n"
        "                        N va da 0 a 18446744073709551615; la versione v (0 per A)\n"
        "                        parte dallo stato splitmix64 pari alla (v+1)-esima uscita\n"
        "                        di splitmix64 con stato iniziale N, per ogni file da capo.\n"
        "                        Senza --seed gapfill estrae come Mirvo appena avviato: il\n"
        "                        primo foglio ha l'ordine del primo gapfill fatto in Mirvo\n"
        "                        dopo l'avvio, i seguenti continuano la sequenza; shred\n"
        "                        riparte dall'orologio\n"
        "  --versions K          scrive K versioni (da 1 a 26) con ordini diversi, per i\n"
        "                        banchi vicini: NOME-gapfill-A.mrv, NOME-gapfill-B.mrv, ...\n"
        "                        (con K = 1 nessun suffisso). Una versione uguale a una\n"
        "                        precedente si rifà, finché il testo lo permette\n"
        "  --answers             aggiunge le soluzioni in fondo a ogni scheda, dopo la riga\n"
        "                        \"Soluzioni\" (nel PDF su una pagina nuova; nella pagina\n"
        "                        html il pulsante \"Mostra le soluzioni\"): per gapfill il\n"
        "                        testo con le parole al loro posto in grassetto (nel formato\n"
        "                        txt tra asterischi: *parola*); per shred le frasi in ordine,\n"
        "                        una per riga\n"
        "  --words P1,P2,...     (mark) parole da segnare, separate da virgole; si può\n"
        "                        ripetere. Si segna ogni presenza della parola intera: prima\n"
        "                        e dopo non c'è una lettera, una cifra o un segno diacritico;\n"
        "                        maiuscole e minuscole contano. Ogni presenza diventa\n"
        "                        \" §parola§ \", come con il pulsante quando è selezionata\n"
        "                        la sola parola. Le parole non devono contenere spazi né §\n"
        "  --again               (mark) segna anche le presenze dentro parole già segnate\n"
        "                        (§...§), che altrimenti restano come sono\n"
        "  --strict              (gapfill) rifiuta un testo senza parole segnate, invece\n"
        "                        di scriverne la scheda senza l'elenco delle parole\n"
        "  --force               sovrascrive le schede che esistono già (la scrittura è\n"
        "                        sempre atomica: il file vecchio resta finché il nuovo\n"
        "                        non è completo)\n"
        "  -h, --help            mostra questo aiuto\n"
        "  --                    quel che segue è un nome di file, anche se comincia con -\n"
        "\n"
        "Un file è rifiutato, con il motivo, se non si legge, se ha più di 26 parole\n"
        "segnate (gapfill) o una frase di più di 26 parole (shred), o se la scheda\n"
        "esiste già senza --force; gli altri file si fanno lo stesso. Un testo senza\n"
        "parole segnate dà con gapfill la scheda che farebbe Mirvo (il testo, senza\n"
        "elenco) e una nota sullo standard error; con --strict è rifiutato.\n"
        "Se il lavoro dura più di un secondo, l'avanzamento compare sullo standard error.\n"
        "Alla fine una riga sullo standard output dice quante schede sono state scritte\n"
        "e dove.\n"
        "\n"
        "Codici di uscita: 0 tutto fatto, 1 qualche file rifiutato, 2 errore nella riga\n"
        "di comando.\n");
}

} // namespace worksheet
