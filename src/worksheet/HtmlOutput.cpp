#include "worksheet/HtmlOutput.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The page's style sheet and script are compiled into the library.
static void initPageResources()
{
    Q_INIT_RESOURCE(page);
}

namespace worksheet {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Worksheet", text);
}

struct Assets {
    QString css;
    QString js;
    QString scriptHash; // for the page's content security policy
};

const Assets &assets()
{
    static const Assets loaded = [] {
        initPageResources();
        auto read = [](const char *path) {
            QFile f(QString::fromLatin1(path));
            f.open(QIODevice::ReadOnly);
            return QString::fromUtf8(f.readAll());
        };
        Assets a{read(":/worksheet/worksheet.css"), read(":/worksheet/worksheet.js"), {}};
        a.scriptHash = QString::fromLatin1(
            QCryptographicHash::hash(a.js.toUtf8(), QCryptographicHash::Sha256).toBase64());
        return a;
    }();
    return loaded;
}

// Text as it stands in the page: escaped, paragraphs as line breaks (the
// text keeps its white space).
QString pageText(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return escapeHtml(t);
}

// JSON that may stand inside a script element: no '<', so neither
// "</script" nor "<!--" can end or change it.
QString scriptJson(const QJsonObject &object)
{
    QString json = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    json.replace(u'<', QStringLiteral("\\u003c"));
    json.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    json.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return json;
}

QJsonObject messages()
{
    return {
        {QStringLiteral("right"), tr("giusto")},
        {QStringLiteral("wrong"), tr("sbagliato")},
        {QStringLiteral("empty"), tr("vuoto")},
        {QStringLiteral("score"), tr("Punteggio: %1 su %2")},
        {QStringLiteral("inserted"), tr("«%1» nello spazio %2")},
        {QStringLiteral("placed"), tr("«%1» aggiunta alla frase")},
        {QStringLiteral("removed"), tr("«%1» tolta dalla frase")},
        {QStringLiteral("position"), tr("«%1» al posto %2")},
        {QStringLiteral("sentenceRight"), tr("Frase giusta")},
        {QStringLiteral("sentenceWrong"), tr("Frase sbagliata")},
        {QStringLiteral("sentenceIncomplete"), tr("Frase incompleta")},
    };
}

QString pageStart(const PageSettings &settings, const QString &kind, const QString &instructions)
{
    const QString title = escapeHtml(settings.title);
    QString page;
    page += QStringLiteral("<!DOCTYPE html>\n<html lang=\"it\">\n<head>\n<meta charset=\"utf-8\">\n"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
    // Nothing is loaded from anywhere; only the page's own script runs.
    page += QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                           "style-src 'unsafe-inline'; script-src 'sha256-%1'; base-uri 'none'; form-action 'none'\">\n")
                .arg(assets().scriptHash);
    page += QStringLiteral("<meta name=\"generator\" content=\"mirvo-worksheet\">\n");
    page += QStringLiteral("<title>") + title + QStringLiteral("</title>\n<style>\n") + assets().css
          + QStringLiteral("</style>\n</head>\n<body>\n");
    page += QStringLiteral("<main id=\"mirvo\" data-kind=\"") + kind + QStringLiteral("\">\n<h1>") + title
          + QStringLiteral("</h1>\n<p class=\"consegna\">") + escapeHtml(instructions) + QStringLiteral("</p>\n");
    return page;
}

QString commands(const QString &checkLabel, bool answers)
{
    QString html = QStringLiteral("<div class=\"comandi\">\n<button type=\"button\" id=\"controlla\" class=\"primo\">")
                 + escapeHtml(tr("Controlla")) + QStringLiteral("</button>\n");
    if (!checkLabel.isEmpty())
        html.replace(QStringLiteral("class=\"primo\">"),
                     QStringLiteral("class=\"primo\" aria-label=\"") + escapeHtml(checkLabel) + QStringLiteral("\">"));
    html += QStringLiteral("<button type=\"button\" id=\"riprova\">") + escapeHtml(tr("Riprova"))
          + QStringLiteral("</button>\n");
    if (answers)
        html += QStringLiteral("<button type=\"button\" id=\"soluzioni\">") + escapeHtml(tr("Mostra le soluzioni"))
              + QStringLiteral("</button>\n");
    html += QStringLiteral("</div>\n<p id=\"punteggio\" role=\"status\" aria-live=\"polite\"></p>\n"
                           "<p id=\"annuncio\" class=\"vh\" aria-live=\"polite\"></p>\n");
    return html;
}

QByteArray pageEnd(QString page, const QJsonObject &data)
{
    page += QStringLiteral("</main>\n<script type=\"application/json\" id=\"mirvo-dati\">") + scriptJson(data)
          + QStringLiteral("</script>\n<script>") + assets().js + QStringLiteral("</script>\n</body>\n</html>\n");
    return page.toUtf8();
}

} // namespace

QString escapeHtml(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'\'': out += QStringLiteral("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString answerHash(const QByteArray &salt, int index, const QString &normalized)
{
    const QByteArray input = salt + '|' + QByteArray::number(index) + '|' + normalized.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

QByteArray gapFillPage(const GapFillParts &parts, const PageSettings &settings)
{
    QString page = pageStart(settings, QStringLiteral("gapfill"),
                             tr("Scrivi in ogni spazio la parola che manca, oppure tocca (o trascina) una parola "
                                "dell'elenco per metterla nello spazio evidenziato. Invio o «Controlla» per correggere."));
    const int count = int(parts.gaps.size());
    QJsonArray hashes, starts, answers;
    page += QStringLiteral("<div class=\"testo\" id=\"testo\">");
    for (const GapFillParts::Piece &piece : parts.pieces) {
        page += pageText(piece.text);
        if (piece.gap < 0)
            continue;
        const GapFillParts::Gap &gap = parts.gaps[piece.gap];
        const QString n = QString::number(piece.gap);
        page += QStringLiteral("<input type=\"text\" class=\"gap\" id=\"g%1\" style=\"--d:%2\" aria-label=\"%3\" "
                               "aria-describedby=\"e%1\" autocomplete=\"off\" autocapitalize=\"off\" "
                               "spellcheck=\"false\"><span class=\"esito\" id=\"e%1\"></span>")
                    .arg(n)
                    .arg(gap.dots)
                    .arg(escapeHtml(tr("Spazio %1 di %2").arg(piece.gap + 1).arg(count)));
        hashes.append(answerHash(settings.salt, piece.gap, normalizedAnswer(gap.word, gap.sentenceStart)));
        starts.append(gap.sentenceStart);
        answers.append(gap.word);
    }
    page += QStringLiteral("</div>\n");

    page += QStringLiteral("<section class=\"banca\" aria-labelledby=\"banca-titolo\">\n<h2 id=\"banca-titolo\">")
          + escapeHtml(tr("Parole da inserire")) + QStringLiteral("</h2>\n<ul>\n");
    for (const QString &word : parts.bank)
        page += QStringLiteral("<li><button type=\"button\" class=\"parola\" draggable=\"true\">")
              + escapeHtml(normalizedAnswer(word, false)) + QStringLiteral("</button></li>\n");
    page += QStringLiteral("</ul>\n</section>\n");
    page += commands({}, settings.answers);

    QJsonObject data{{QStringLiteral("salt"), QString::fromLatin1(settings.salt)},
                     {QStringLiteral("gaps"), hashes},
                     {QStringLiteral("starts"), starts},
                     {QStringLiteral("msg"), messages()}};
    if (settings.answers)
        data.insert(QStringLiteral("answers"), answers);
    return pageEnd(page, data);
}

QByteArray shredPage(const ShredParts &parts, const PageSettings &settings)
{
    QString page = pageStart(settings, QStringLiteral("shred"),
                             tr("Metti in ordine le parole di ogni frase: toccale (o trascinale) una dopo l'altra "
                                "nella riga sotto. Tocca una parola della riga per rimetterla al suo posto; con le "
                                "frecce sinistra e destra la sposti nella riga."));
    QJsonArray hashes, orders;
    page += QStringLiteral("<ol class=\"frasi\">\n");
    for (int s = 0; s < parts.sentences.size(); ++s) {
        const ShredParts::Sentence &sentence = parts.sentences[s];
        const QString n = QString::number(s + 1);
        page += QStringLiteral("<li class=\"frase\" data-s=\"%1\">\n").arg(s);
        page += QStringLiteral("<div class=\"mazzo\" role=\"group\" aria-label=\"%1\">")
                    .arg(escapeHtml(tr("Parole da riordinare della frase %1").arg(n)));
        QStringList paper;
        for (int t = 0; t < sentence.tiles.size(); ++t) {
            page += QStringLiteral("<button type=\"button\" class=\"tessera\" draggable=\"true\" data-i=\"%1\">")
                        .arg(t)
                  + escapeHtml(sentence.tiles[t]) + QStringLiteral("</button>");
            paper.append(escapeHtml(sentence.tiles[t]));
        }
        page += QStringLiteral("</div>\n<div class=\"riga\" role=\"group\" aria-label=\"%1\" data-vuota=\"%2\"></div>\n")
                    .arg(escapeHtml(tr("La frase %1 come la ricomponi").arg(n)),
                         escapeHtml(tr("Tocca le parole nell'ordine giusto")));
        page += QStringLiteral("<p class=\"carta\" aria-hidden=\"true\">") + paper.join(QStringLiteral(" - "))
              + QStringLiteral("</p>\n");
        page += QStringLiteral("<div class=\"azioni\"><button type=\"button\" aria-label=\"%1\">%2</button>"
                               "<span class=\"esito\" role=\"status\" aria-live=\"polite\"></span></div>\n"
                               "<div class=\"scrittura\" aria-hidden=\"true\"></div>\n</li>\n")
                    .arg(escapeHtml(tr("Controlla la frase %1").arg(n)), escapeHtml(tr("Controlla")));
        QStringList ordered;
        QJsonArray order;
        for (int t : sentence.solution) {
            ordered.append(sentence.tiles[t]);
            order.append(t);
        }
        hashes.append(answerHash(settings.salt, s, ordered.join(QChar(0x1F))));
        orders.append(order);
    }
    page += QStringLiteral("</ol>\n");
    page += commands(tr("Controlla tutte le frasi"), settings.answers);

    QJsonObject data{{QStringLiteral("salt"), QString::fromLatin1(settings.salt)},
                     {QStringLiteral("sentences"), hashes},
                     {QStringLiteral("msg"), messages()}};
    if (settings.answers)
        data.insert(QStringLiteral("orders"), orders);
    return pageEnd(page, data);
}

} // namespace worksheet
