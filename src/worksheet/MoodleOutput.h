#pragma once
// The worksheet as Moodle XML, for the import into a question bank: the
// gap-fill as one embedded-answers (Cloze) question, the shredding as one
// drag-and-drop-into-text question per sentence.
#include "worksheet/Interactive.h"

#include <QByteArray>
#include <QString>

namespace worksheet {

struct QuizSettings {
    QString name;         // the question's name in the bank
    bool choices = false; // gap-fill: a drop-down of the word list in each gap
    bool answers = false; // the solution as the question's general feedback
};

QByteArray gapFillQuiz(const GapFillParts &parts, const QuizSettings &settings);
QByteArray shredQuiz(const ShredParts &parts, const QuizSettings &settings);

// One answer inside a Cloze sub-question: } # ~ / " \ (and * for a short
// answer, where it is a wildcard) escaped with a backslash; & < > as
// character references, which Moodle decodes (none with a #, which would
// start the answer's feedback).
QString clozeAnswer(QStringView answer, bool shortAnswer);

} // namespace worksheet
