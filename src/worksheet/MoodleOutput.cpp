#include "worksheet/MoodleOutput.h"

#include "worksheet/HtmlOutput.h"

#include <QCoreApplication>
#include <QXmlStreamWriter>

namespace worksheet {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Worksheet", text);
}

// XML 1.0 has no place for most control characters or lone surrogates;
// the document's text should not have them, but a file may.
QString xmlSafe(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c.isSurrogate()
                   || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += c;
        }
    }
    return out;
}

// Document text as the HTML of a question: escaped, line breaks kept, and
// no brace left that Moodle could read as the start or end of a sub-question.
QString questionHtml(const QString &text)
{
    QString html = escapeHtml(text);
    html.replace(u'{', QStringLiteral("&#123;"));
    html.replace(u'}', QStringLiteral("&#125;"));
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>\n"));
    return html;
}

class Quiz {
public:
    Quiz() : m_xml(&m_bytes)
    {
        m_xml.setAutoFormatting(true);
        m_xml.writeStartDocument();
        m_xml.writeStartElement(QStringLiteral("quiz"));
    }

    void startQuestion(const QString &type, const QString &name)
    {
        m_xml.writeStartElement(QStringLiteral("question"));
        m_xml.writeAttribute(QStringLiteral("type"), type);
        m_xml.writeStartElement(QStringLiteral("name"));
        text(name);
        m_xml.writeEndElement();
    }
    void htmlField(const QString &element, const QString &html)
    {
        m_xml.writeStartElement(element);
        m_xml.writeAttribute(QStringLiteral("format"), QStringLiteral("html"));
        text(html);
        m_xml.writeEndElement();
    }
    void field(const QString &element, const QString &value) { m_xml.writeTextElement(element, xmlSafe(value)); }
    void text(const QString &value) { field(QStringLiteral("text"), value); }
    QXmlStreamWriter &xml() { return m_xml; }

    QByteArray finish()
    {
        m_xml.writeEndDocument();
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    QXmlStreamWriter m_xml;
};

QString feedbackRight() { return tr("Giusto!"); }
QString feedbackWrong() { return tr("Sbagliato."); }

QString subQuestion(const GapFillParts &parts, const GapFillParts::Gap &gap, bool choices)
{
    const QString right = QLatin1Char('#') + feedbackRight();
    if (choices) {
        // The word list in the sheet's order, each word once.
        QStringList options;
        QStringList seen;
        for (const QString &word : parts.bank) {
            const QString shown = normalizedAnswer(word, false);
            if (seen.contains(shown))
                continue;
            seen.append(shown);
            const bool correct = shown == normalizedAnswer(gap.word, false);
            options.append((correct ? QStringLiteral("=") : QString()) + clozeAnswer(shown, false)
                           + (correct ? right : QLatin1Char('#') + feedbackWrong()));
        }
        return QStringLiteral("{1:MULTICHOICE:") + options.join(u'~') + u'}';
    }
    // Letter case counts, except for the first letter of a sentence.
    const QString word = normalizedAnswer(gap.word, false);
    QStringList answers{u'=' + clozeAnswer(word, true) + right};
    const QString lower = normalizedAnswer(gap.word, true);
    if (gap.sentenceStart && lower != word)
        answers.append(u'=' + clozeAnswer(lower, true) + right);
    answers.append(QStringLiteral("*#") + feedbackWrong());
    return QStringLiteral("{1:SHORTANSWER_C:") + answers.join(u'~') + u'}';
}

} // namespace

QString clozeAnswer(QStringView answer, bool shortAnswer)
{
    QString out;
    for (QChar c : answer) {
        switch (c.unicode()) {
        case u'}': case u'#': case u'~': case u'/': case u'"': case u'\\':
            out += u'\\';
            out += c;
            break;
        case u'*':
            if (shortAnswer)
                out += u'\\';
            out += c;
            break;
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        default: out += c;
        }
    }
    return out;
}

QByteArray gapFillQuiz(const GapFillParts &parts, const QuizSettings &settings)
{
    QString html = QStringLiteral("<p>");
    QString solution = QStringLiteral("<p>");
    for (const GapFillParts::Piece &piece : parts.pieces) {
        html += questionHtml(piece.text);
        solution += questionHtml(piece.text);
        if (piece.gap < 0)
            continue;
        html += subQuestion(parts, parts.gaps[piece.gap], settings.choices);
        solution += QStringLiteral("<strong>") + questionHtml(parts.gaps[piece.gap].word) + QStringLiteral("</strong>");
    }
    html += QStringLiteral("</p>");
    solution += QStringLiteral("</p>");
    if (!settings.choices && !parts.bank.isEmpty()) {
        QStringList words;
        for (const QString &word : parts.bank)
            words.append(questionHtml(normalizedAnswer(word, false)));
        html += QStringLiteral("<p>") + words.join(QStringLiteral(" - ")) + QStringLiteral("</p>");
    }

    Quiz quiz;
    quiz.startQuestion(QStringLiteral("cloze"), settings.name);
    quiz.htmlField(QStringLiteral("questiontext"), html);
    quiz.htmlField(QStringLiteral("generalfeedback"), settings.answers ? solution : QString());
    quiz.field(QStringLiteral("penalty"), QStringLiteral("0.3333333"));
    quiz.field(QStringLiteral("hidden"), QStringLiteral("0"));
    quiz.xml().writeEndElement();
    return quiz.finish();
}

QByteArray shredQuiz(const ShredParts &parts, const QuizSettings &settings)
{
    Quiz quiz;
    for (int s = 0; s < parts.sentences.size(); ++s) {
        const ShredParts::Sentence &sentence = parts.sentences[s];
        // One drag box per different word, in the sheet's order; a word that
        // the sentence holds more than once can be dragged more than once.
        QStringList boxes;
        for (const QString &tile : sentence.tiles)
            if (!boxes.contains(tile))
                boxes.append(tile);
        QStringList places, ordered;
        for (int t : sentence.solution) {
            places.append(QStringLiteral("[[%1]]").arg(boxes.indexOf(sentence.tiles[t]) + 1));
            ordered.append(questionHtml(sentence.tiles[t]));
        }

        quiz.startQuestion(QStringLiteral("ddwtos"), tr("%1 - frase %2").arg(settings.name).arg(s + 1));
        quiz.htmlField(QStringLiteral("questiontext"),
                       QStringLiteral("<p>") + escapeHtml(tr("Metti in ordine le parole della frase."))
                           + QStringLiteral("</p>\n<p>") + places.join(u' ') + QStringLiteral("</p>"));
        quiz.htmlField(QStringLiteral("generalfeedback"),
                       settings.answers ? QStringLiteral("<p>") + ordered.join(u' ') + QStringLiteral("</p>") : QString());
        quiz.field(QStringLiteral("defaultgrade"), QStringLiteral("1"));
        quiz.field(QStringLiteral("penalty"), QStringLiteral("0.3333333"));
        quiz.field(QStringLiteral("hidden"), QStringLiteral("0"));
        quiz.field(QStringLiteral("shuffleanswers"), QStringLiteral("0"));
        quiz.htmlField(QStringLiteral("correctfeedback"), escapeHtml(tr("Frase giusta.")));
        quiz.htmlField(QStringLiteral("partiallycorrectfeedback"), escapeHtml(tr("Frase in parte giusta.")));
        quiz.htmlField(QStringLiteral("incorrectfeedback"), escapeHtml(tr("Frase sbagliata.")));
        quiz.xml().writeEmptyElement(QStringLiteral("shownumcorrect"));
        for (const QString &box : boxes) {
            quiz.xml().writeStartElement(QStringLiteral("dragbox"));
            quiz.text(escapeHtml(box));
            quiz.field(QStringLiteral("group"), QStringLiteral("1"));
            if (sentence.tiles.count(box) > 1)
                quiz.xml().writeEmptyElement(QStringLiteral("infinite"));
            quiz.xml().writeEndElement();
        }
        quiz.xml().writeEndElement();
    }
    return quiz.finish();
}

} // namespace worksheet
