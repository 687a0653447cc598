#include "worksheet/Interactive.h"

#include "worksheet/HtmlOutput.h"
#include "worksheet/MoodleOutput.h"
#include "worksheet/Exercises.h"
#include "exercise/Engine.h"
#include "exercise/WordItems.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <algorithm>

using exercise::SplitWordItems;

namespace worksheet {

namespace {

constexpr char16_t Marker = u'\u00A7';

QString tr(const char *text)
{
    return QCoreApplication::translate("Worksheet", text);
}

bool isMarkedItem(QStringView item)
{
    return item.size() >= 2 && item.front() == QChar(Marker) && item.back() == QChar(Marker);
}

// White space as the page's script sees it (its \s), so that both sides
// collapse the same characters.
bool isScriptSpace(char32_t c)
{
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// Whether a word at position pos of the text opens a sentence: nothing but
// space, opening punctuation and gap markers between it and the start of the
// text, of its paragraph, or the end of the previous sentence.
bool opensSentence(QStringView text, qsizetype pos)
{
    static const QString skipped = QStringLiteral(" \t\u00A7\"'\u00AB\u201C\u2018([");
    while (pos > 0) {
        const QChar c = text[pos - 1];
        if (skipped.contains(c)) {
            --pos;
            continue;
        }
        return c == u'\n' || c == u'\r' || c == u'.' || c == u'!' || c == u'?' || c == u'\u2026';
    }
    return true;
}

// The gap-fill writes the dotted text, CR LF, then the words joined by " - ".
// Words hold no spaces, so the list split on single spaces alternates word,
// hyphen, word.
QStringList listedWords(const QString &exercise, qsizetype listStart, qsizetype count)
{
    if (count == 0 || listStart > exercise.size())
        return {};
    const QStringList tokens = exercise.mid(listStart).split(u' ');
    if (tokens.size() != 2 * count - 1)
        return {};
    QStringList words;
    for (qsizetype i = 0; i < tokens.size(); i += 2)
        words.append(tokens[i]);
    return words;
}

bool sameWords(QStringList a, QStringList b)
{
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

QString shownItem(const QString &item)
{
    return normalizedAnswer(item, false);
}

} // namespace

QString normalizedAnswer(const QString &answer, bool sentenceStart)
{
    const QString nfc = answer.normalized(QString::NormalizationForm_C);
    QString out;
    out.reserve(nfc.size());
    bool pendingSpace = false;
    bool letterSeen = !sentenceStart;
    for (char32_t c : nfc.toUcs4()) {
        if (isScriptSpace(c)) {
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace)
            out += u' ';
        pendingSpace = false;
        if (!letterSeen && QChar::isLetter(c)) {
            letterSeen = true;
            out += QString::fromUcs4(&c, 1).toLower();
            continue;
        }
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

GapFillParts gapFillParts(const QString &text, const QString &exercise)
{
    GapFillParts parts;
    QStringList allWords; // every cut word, empty ones too, as the engine lists them
    QString before;
    qsizetype dottedLength = 0;
    qsizetype pos = 0;
    const QStringList items = SplitWordItems(text);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString &item = items[i];
        if (i > 0) {
            before += u' ';
            ++dottedLength;
        }
        if (isMarkedItem(item)) {
            const QString word = item.mid(1, item.size() - 2);
            allWords.append(word);
            dottedLength += 3 * word.size();
            if (!word.isEmpty()) {
                parts.pieces.append({before, int(parts.gaps.size())});
                parts.gaps.append({word, int(3 * word.size()), opensSentence(text, pos)});
                before.clear();
            }
        } else {
            before += item;
            dottedLength += item.size();
        }
        pos += item.size() + 1;
    }
    parts.pieces.append({before, -1});

    QStringList listed = listedWords(exercise, dottedLength + 2, allWords.size());
    if (!sameWords(listed, allWords))
        listed = allWords; // not a gap-fill of this text: keep the text's order
    for (const QString &word : listed)
        if (!word.isEmpty())
            parts.bank.append(word);
    return parts;
}

ShredParts shredParts(const QString &text, const QString &exercise)
{
    // The sentences as the shredder cuts them: up to each full stop, a
    // leading CR and then a leading LF dropped.
    QList<QStringList> sentences;
    const QStringView all(text);
    qsizetype pos = 0;
    for (qsizetype stop = all.indexOf(u'.'); stop >= 0; stop = all.indexOf(u'.', pos)) {
        QStringView sentence = all.sliced(pos, stop - pos + 1);
        pos = stop + 1;
        if (sentence.startsWith(u'\r'))
            sentence = sentence.sliced(1);
        if (sentence.startsWith(u'\n'))
            sentence = sentence.sliced(1);
        sentences.append(sentence.toString().split(u' '));
    }

    // Each sentence in the exercise: CR LF, then its items joined by " - ".
    // Items hold no spaces, so all but the last end at a space; the last is
    // the one item not yet seen.
    ShredParts parts;
    qsizetype at = 0;
    for (const QStringList &items : sentences) {
        QStringList order;
        QStringList left = items;
        bool ok = QStringView(exercise).mid(at).startsWith(u"\r\n");
        at += 2;
        for (qsizetype k = 0; ok && k + 1 < items.size(); ++k) {
            const qsizetype space = exercise.indexOf(u' ', at);
            ok = space >= 0 && QStringView(exercise).mid(space).startsWith(u" - ");
            if (!ok)
                break;
            const QString item = exercise.mid(at, space - at);
            ok = left.removeOne(item);
            order.append(item);
            at = space + 3;
        }
        if (ok && left.size() == 1 && QStringView(exercise).mid(at).startsWith(left.first())) {
            order.append(left.first());
            at += left.first().size();
        } else {
            ok = false;
        }
        if (!ok) {
            order = items; // not a shredding of this text: keep the text's order
            at = exercise.size();
        }

        ShredParts::Sentence sentence;
        QList<int> used;
        for (const QString &item : order)
            if (const QString shown = shownItem(item); !shown.isEmpty())
                sentence.tiles.append(shown);
        // The solution: for each item of the sentence, the first tile with
        // its text not yet taken (equal tiles are interchangeable).
        for (const QString &item : items) {
            const QString shown = shownItem(item);
            if (shown.isEmpty())
                continue;
            for (int t = 0; t < sentence.tiles.size(); ++t) {
                if (sentence.tiles[t] == shown && !used.contains(t)) {
                    used.append(t);
                    break;
                }
            }
        }
        sentence.solution = used;
        if (!sentence.tiles.isEmpty())
            parts.sentences.append(sentence);
    }
    return parts;
}

QByteArray interactiveOutput(const Options &o, const QString &text, const QString &exercise,
                             const QString &title, int version)
{
    if (o.format == Format::Moodle) {
        // Moodle refuses a Cloze question without gaps and a file without
        // questions: say so here rather than at the import.
        const QuizSettings quiz{title, o.choices, o.answers};
        if (o.command == Command::GapFill) {
            const GapFillParts parts = gapFillParts(text, exercise);
            if (parts.gaps.isEmpty())
                throw Refusal{tr("il testo non ha parole segnate: per Moodle serve almeno uno spazio da completare")};
            return gapFillQuiz(parts, quiz);
        }
        const ShredParts parts = shredParts(text, exercise);
        if (parts.sentences.isEmpty())
            throw Refusal{tr("il testo non ha frasi chiuse da un punto: per Moodle serve almeno una frase")};
        return shredQuiz(parts, quiz);
    }
    // With --seed the salt follows from the seed, the version and the text,
    // so a page is made again byte for byte; otherwise it is drawn afresh.
    QByteArray salt;
    if (o.seed) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(QByteArrayLiteral("mirvo-worksheet page salt|"));
        h.addData(QByteArray::number(*o.seed) + '|' + QByteArray::number(version) + '|');
        h.addData(text.toUtf8());
        salt = h.result().left(16).toHex();
    } else {
        quint32 words[4];
        QRandomGenerator::system()->fillRange(words);
        salt = QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
    }
    const PageSettings page{title, salt, o.answers};
    return o.command == Command::GapFill ? gapFillPage(gapFillParts(text, exercise), page)
                                         : shredPage(shredParts(text, exercise), page);
}

} // namespace worksheet
