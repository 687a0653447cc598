/*
 * Makes worksheets from a list of text files on the command line: each file is read, turned into
 * one or more exercises or a marked text, rendered in the chosen format and written beside the
 * input, in an output folder or on standard output. run() parses the arguments and hands the
 * options to Batch, which takes the files one by one, so that a failure refuses one file and the
 * rest go on. Within a file the order is fixed: output paths are checked first, then the text is
 * read, then all versions are made, then each is rendered and written. Batch keeps state across
 * files, namely the known inputs, the outputs already written and the renderer. Messages and
 * progress go to standard error, which leaves standard output free for the documents or the final
 * summary.
 */
#include "worksheet/Batch.h"

#include "worksheet/Exercises.h"
#include "worksheet/Interactive.h"
#include "worksheet/Options.h"
#include "worksheet/Random.h"
#include "worksheet/Render.h"
#include "docfile/DocumentFile.h"
#include "docfile/DocumentText.h"
#include "docfile/RtfAdapter.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextDocument>
#include <cstdio>
#include <memory>
#include <new>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
// The Windows runtime spells these two with a leading underscore; the aliases let Reporter test
// standard error with the same expression on both platforms.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

using exercise::ControlError;
using exercise::EngineTables;
using exercise::RandomSource;
using exercise::Rnd;

namespace worksheet {

namespace {

// Stands in for QObject::tr, which free functions and plain classes lack. All strings share the
// context "Worksheet"; one without a translation comes back as written here, in Italian.
QString tr(const char *text)
{
    return QCoreApplication::translate("Worksheet", text);
}

const QString Program = QStringLiteral("mirvo-worksheet");

// A version that comes out like an earlier one is drawn again, this many
// times at most: a text with one or two gaps has only so many orders.
constexpr int RedrawLimit = 100;

// Standard error: messages, and a progress line once the batch has run for
// more than a second.
class Reporter {
public:
    // The clock starts with the object, so the second of silence before the first progress line
    // counts from the creation of the batch.
    Reporter() : m_terminal(isatty(fileno(stderr))) { m_clock.start(); }

    // An open progress line is ended first, or the message would run on from it on the same line.
    void message(const QString &text)
    {
        clearProgress();
        std::fputs(QString(Program + QStringLiteral(": ") + text + u'\n').toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }

    // Silent for the first second, then shown at most every 200 ms on a terminal and every 1000 ms
    // in a log or pipe. The percentage is rounded down: 3 of 8 files gives 300 / 8, so 37%.
    void progress(qsizetype done, qsizetype total)
    {
        const qint64 now = m_clock.elapsed();
        if (now < 1000 || (m_lastShown >= 0 && now - m_lastShown < (m_terminal ? 200 : 1000)))
            return;
        m_lastShown = now;
        const QString line = tr("%1 di %2 file (%3%)").arg(done).arg(total).arg(done * 100 / total);
        // The carriage return rewrites the line in place. No padding is needed to cover the old
        // text, because done only grows during a batch and the line never gets shorter. Elsewhere
        // each report is a line of its own.
        if (m_terminal) {
            std::fputs(QString(u'\r' + Program + QStringLiteral(": ") + line).toLocal8Bit().constData(), stderr);
            m_lineOpen = true;
        } else {
            std::fputs(QString(Program + QStringLiteral(": ") + line + u'\n').toLocal8Bit().constData(), stderr);
        }
        std::fflush(stderr);
    }

    void finish(qsizetype total)
    {
        // Only a batch that has already shown progress gets a closing 100% line. The negative
        // value makes progress() skip its interval test, so the line appears even if the last one
        // was a moment ago.
        if (m_lastShown >= 0) {
            m_lastShown = -1000;
            progress(total, total);
        }
        clearProgress();
    }

private:
    void clearProgress()
    {
        if (m_lineOpen) {
            std::fputc('\n', stderr);
            m_lineOpen = false;
        }
    }

    QElapsedTimer m_clock;
    // Milliseconds on m_clock at the last progress line; negative means none has been shown, or
    // that the next one must not be held back.
    qint64 m_lastShown = -1;
    bool m_terminal;
    bool m_lineOpen = false;
};

// Builds input base name, command name, version letter and extension. The letter appears only with
// several versions: version 0 is A, version 2 is C. The result is an absolute, cleaned path, which
// process() relies on when it compares outputs with each other and with the inputs.
QString outputPath(const Options &o, const QString &input, int version)
{
    const QFileInfo info(input);
    QString base = info.completeBaseName();
    // A name such as ".rtf" has nothing before its only dot, so the whole file name is used in
    // place of an empty base.
    if (base.isEmpty())
        base = info.fileName();
    QString name = base + u'-' + commandName(o.command);
    if (o.versions > 1)
        name += u'-' + QChar(u'A' + version);
    name += formatExtension(o.format);
    const QDir dir(o.outputDir.isEmpty() ? info.absolutePath() : o.outputDir);
    return QDir::cleanPath(dir.absoluteFilePath(name));
}

bool writeStandardOutput(const QByteArray &data)
{
#ifdef Q_OS_WIN
    // In text mode Windows would write every line feed byte as CR LF, which would corrupt a binary
    // format such as PDF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return false;
    // QFile buffers, so a full count from write() is not enough: the flush shows whether the bytes
    // could be passed on. Closing leaves stdout itself open, as QFile does not own a handle given
    // to it, and the next sheet can follow.
    const bool ok = out.write(data) == data.size() && out.flush();
    out.close();
    return ok;
}

// One draw of an exercise. The key stays empty unless it was asked for, and gaps stays 0 for the
// other command.
struct Made {
    QString exercise;
    AnswerKey key;
    qint32 gaps = 0; // gap-fill: the marked words the engine cut out
};

Made makeWorksheet(const Options &o, const QString &text, RandomSource &rnd, bool withKey)
{
    // The tables are new for each draw, so a redraw starts with nothing left from the one before.
    // For a gap-fill they go through makeGapFill first, and the gap count and the key are taken
    // from them afterwards; the other key needs only the text.
    EngineTables tables;
    Made made;
    if (o.command == Command::GapFill) {
        made.exercise = makeGapFill(text, tables, rnd);
        made.gaps = tables.GapCount;
        if (withKey)
            made.key = gapFillKey(text, tables);
    } else {
        made.exercise = makeShred(text, tables, rnd);
        if (withKey)
            made.key = shredKey(text);
    }
    return made;
}

// Holds the options by reference, so they must outlive the batch.
class Batch {
public:
    explicit Batch(const Options &o) : m_o(o)
    {
        for (const QString &file : o.files) {
            // Existing inputs are kept by canonical path, so that a file reached through a
            // symbolic link or a relative path is still recognised when an output would land on
            // it. A missing file has no canonical path and is kept by its cleaned absolute one.
            const QFileInfo info(file);
            m_inputs.insert(info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath()));
        }
    }

    int run()
    {
        int refused = 0;
        for (qsizetype i = 0; i < m_o.files.size(); ++i) {
            // Stays false when process() throws, so a file ended by an exception counts as refused
            // just like one that returned false.
            bool done = false;
            try {
                done = process(m_o.files[i]);
            } catch (const std::bad_alloc &) {
                refuse(m_o.files[i], tr("la memoria non basta per questo file"));
            } catch (const std::exception &e) {
                // A control or printer failure ends this file only.
                refuse(m_o.files[i], tr("errore inatteso: %1").arg(QString::fromLocal8Bit(e.what())));
            }
            if (!done)
                ++refused;
            m_report.progress(i + 1, m_o.files.size());
        }
        m_report.finish(m_o.files.size());
        if (refused > 0 && m_o.files.size() > 1)
            m_report.message(tr("%1 file su %2 rifiutati").arg(refused).arg(m_o.files.size()));
        // With documents going to standard output, the summary line would end up in the middle of
        // the data.
        if (!m_o.toStdout)
            printSummary();
        return refused > 0 ? SomeRefused : AllDone;
    }

private:
    void refuse(const QString &file, const QString &why) { m_report.message(file + QStringLiteral(": ") + why); }

    // One line on standard output: how many files were written, and where.
    void printSummary() const
    {
        QStringList folders;
        for (auto it = m_written.cbegin(); it != m_written.cend(); ++it) {
            const QString folder = QDir::toNativeSeparators(QFileInfo(it.key()).absolutePath());
            if (!folders.contains(folder))
                folders.append(folder);
        }
        // Counts output files, not inputs: two files in three versions each make six.
        const qsizetype n = m_written.size();
        const bool mark = m_o.command == Command::Mark;
        QString line;
        if (n == 0)
            line = mark ? tr("nessun testo segnato scritto") : tr("nessuna scheda scritta");
        else if (n == 1)
            line = mark ? tr("1 testo segnato scritto in %1") : tr("1 scheda scritta in %1");
        else
            line = (mark ? tr("%1 testi segnati scritti in %2") : tr("%1 schede scritte in %2")).arg(n);
        // The folder fills whichever placeholder is still free: %1 in the singular text, %2 in the
        // plural one, where the count has already taken %1. Six sheets in two folders end as "6
        // schede scritte in 2 cartelle, accanto ai file letti". With nothing written there is no
        // folder and no placeholder to fill.
        if (folders.size() == 1)
            line = line.arg(folders.first());
        else if (folders.size() > 1)
            line = line.arg(tr("%1 cartelle, accanto ai file letti").arg(folders.size()));
        std::fputs((line + u'\n').toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
    }

    // Returns true only if all outputs of the file were written; otherwise the reason has been
    // reported. Versions written before a later one fails stay on disk and in the summary.
    bool process(const QString &file)
    {
        const int count = m_o.command == Command::Mark ? 1 : m_o.versions;
        QStringList outputs;
        // All versions are checked before the file is read or anything is written, so a name clash
        // on version C does not leave A and B behind.
        if (!m_o.toStdout) {
            for (int v = 0; v < count; ++v) {
                const QString out = outputPath(m_o, file, v);
                const QFileInfo info(out);
                // Tested before the check for an existing file, so that --force cannot let one
                // input replace the sheet just made from another: "a.txt" and "a.rtf" in one
                // folder give the same output name.
                if (m_written.contains(out)) {
                    refuse(file, tr("%1 è già stato scritto in questa esecuzione da %2 (due file con lo stesso nome?)")
                                     .arg(QDir::toNativeSeparators(out), m_written.value(out)));
                    return false;
                }
                // Holds even with --force. An output that does not exist yet has no canonical
                // path, so its cleaned path is compared instead.
                if (m_inputs.contains(info.exists() ? info.canonicalFilePath() : out)) {
                    refuse(file, tr("%1 è uno dei file da leggere: non lo sovrascrivo")
                                     .arg(QDir::toNativeSeparators(out)));
                    return false;
                }
                if (info.exists() && !m_o.force) {
                    refuse(file, tr("%1 esiste già (--force per sovrascriverlo)")
                                     .arg(QDir::toNativeSeparators(out)));
                    return false;
                }
                outputs.append(out);
            }
        }

        QString why;
        QString warning;
        model::Document furniture;
        const std::optional<QString> text = readDocument(file, &why, &warning, &furniture);
        if (!text) {
            refuse(file, why);
            return false;
        }
        if (!warning.isEmpty())
            m_report.message(file + QStringLiteral(": ") + warning);

        QList<Sheet> sheets;
        try {
            if (m_o.command == Command::Mark) {
                // Words that could not be marked are only noted; the text is still written with
                // the others marked.
                const MarkResult marked = markWords(*text, m_o.words, m_o.again);
                for (const QString &word : marked.notFound)
                    m_report.message(file + QStringLiteral(": ")
                                     + tr("nota: «%1» non è stata segnata (non c'è come parola intera, o è già segnata)")
                                           .arg(word));
                sheets.append(plainSheet(marked.text));
            } else {
                sheets = makeVersions(file, *text, count);
            }
        } catch (const Refusal &r) {
            refuse(file, r.message);
            return false;
        }
        // The headers and footers stay, as in the editor after an exercise.
        const auto shared = std::make_shared<const model::Document>(std::move(furniture));
        for (Sheet &sheet : sheets)
            sheet.furniture = shared;

        for (qsizetype v = 0; v < sheets.size(); ++v) {
            // Without output files the outputs list is empty and must not be indexed, so the title
            // comes from the input's name.
            const QString title = m_o.toStdout ? QFileInfo(file).completeBaseName()
                                               : QFileInfo(outputs[v]).completeBaseName();
            QByteArray data;
            try {
                // The interactive formats work from the text as read and the bare exercise, not
                // from the finished Sheet; makeVersions() has filled m_exercises in the same order
                // as the sheets.
                data = isInteractive(m_o.format)
                    ? interactiveOutput(m_o, *text, m_exercises.value(v), pageTitle(file, int(v)), int(v))
                    : render(sheets[v], title);
            } catch (const Refusal &r) {
                refuse(file, r.message);
                return false;
            }
            // Empty data is how a failed PDF print shows itself. Other formats are let through,
            // since an empty result need not be an error there.
            if (data.isEmpty() && m_o.format == Format::Pdf) {
                refuse(file, tr("la stampa in PDF non è riuscita"));
                return false;
            }
            if (m_o.toStdout) {
                if (!writeStandardOutput(data)) {
                    refuse(file, tr("impossibile scrivere sullo standard output"));
                    return false;
                }
                continue;
            }
            try {
                docfile::WriteFileAtomically(outputs[v], data);
            } catch (const docfile::FileError &e) {
                refuse(file, tr("impossibile scrivere %1: %2").arg(QDir::toNativeSeparators(outputs[v]), e.reason()));
                return false;
            }
            // Recorded only after a successful write, so the summary and the clash test above
            // count just the files really produced.
            m_written.insert(outputs[v], file);
        }
        return true;
    }

    // Makes count versions that differ from one another where the text allows it. Throws Refusal,
    // which process() turns into a message, when strict mode meets a text without gaps.
    QList<Sheet> makeVersions(const QString &file, const QString &text, int count)
    {
        QList<Sheet> sheets;
        QStringList &made = m_exercises;
        made.clear();
        QList<QChar> repeated;
        for (int v = 0; v < count; ++v) {
            // With a seed, each version has its own source built from the seed and its number, so
            // redrawing B does not shift the draws that C starts from. Without one, all versions
            // draw from the shared Rnd().
            std::unique_ptr<SeededRandom> seeded;
            if (m_o.seed)
                seeded = std::make_unique<SeededRandom>(*m_o.seed, v);
            RandomSource &rnd = seeded ? static_cast<RandomSource &>(*seeded) : Rnd();
            // The key does not depend on the draw: make it with the first version.
            Made sheet = makeWorksheet(m_o, text, rnd, m_o.answers && v == 0);
            if (v == 0 && m_o.command == Command::GapFill && sheet.gaps == 0) {
                // The editor makes the sheet all the same: the text without
                // a word list, which is seldom what was meant.
                if (m_o.strict)
                    throw Refusal{tr("il testo non ha parole segnate (§parola§): nessuna scheda scritta (--strict)")};
                m_report.message(file + QStringLiteral(": ")
                                 + tr("nota: il testo non ha parole segnate (§parola§): la scheda è il testo senza l'elenco delle parole"));
            }
            // Each redraw goes on from where the same source stopped, so it can come out
            // differently. If the text has a single possible exercise, B is drawn once, redrawn
            // 100 times, then kept as a duplicate and its letter reported.
            for (int redraw = 0; redraw < RedrawLimit && made.contains(sheet.exercise); ++redraw)
                sheet.exercise = makeWorksheet(m_o, text, rnd, false).exercise;
            if (made.contains(sheet.exercise))
                repeated.append(QChar(u'A' + v));
            // Duplicates are added too, so that index v here always matches sheet v.
            made.append(sheet.exercise);
            // The key made with version A is stored in m_key and attached to the later versions,
            // whose own key was never made.
            if (!m_o.answers)
                sheets.append(plainSheet(sheet.exercise));
            else if (v == 0)
                sheets.append(withAnswerKey(sheet.exercise, m_key = sheet.key));
            else
                sheets.append(withAnswerKey(sheet.exercise, m_key));
        }
        if (!repeated.isEmpty()) {
            QStringList letters;
            for (QChar c : repeated)
                letters.append(c);
            m_report.message(file + QStringLiteral(": ")
                             + tr("nota: le versioni %1 sono uguali a una precedente: il testo non ha abbastanza ordini diversi")
                                   .arg(letters.join(QStringLiteral(", "))));
        }
        return sheets;
    }

    // The name that a page or a quiz question shows: the input's, and the
    // version's letter when there are several.
    QString pageTitle(const QString &file, int version) const
    {
        QString title = QFileInfo(file).completeBaseName();
        if (m_o.versions > 1)
            title += QStringLiteral(" - ") + QChar(u'A' + version);
        return title;
    }

    QByteArray render(const Sheet &sheet, const QString &title)
    {
        if (m_o.format == Format::Txt)
            return toPlainTextFile(sheet);
        // Created at the first format that needs it and reused for the following files; a batch of
        // plain text never starts one.
        if (!m_renderer)
            m_renderer = std::make_unique<Renderer>();
        return m_renderer->render(sheet, m_o.format, title);
    }

    const Options &m_o;
    Reporter m_report;
    QSet<QString> m_inputs;
    QHash<QString, QString> m_written; // output path, the input it came from
    AnswerKey m_key;
    QStringList m_exercises; // the exercise of each version, without the key
    std::unique_ptr<Renderer> m_renderer;
};

// Only the last suffix counts, in any case: "page.HTML" is a page, "page.html.txt" is not.
bool isHtmlFile(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(u"html", Qt::CaseInsensitive) == 0 || suffix.compare(u"htm", Qt::CaseInsensitive) == 0;
}

// The text of an HTML page: Qt's HTML reading into a document, then its
// plain text (paragraphs and line breaks as CR LF, no-break spaces as
// spaces); the tags, the title, styles and scripts are no part of it.
QString htmlText(const QString &html)
{
    QTextDocument doc;
    doc.setHtml(html);
    return docfile::NormalizedText(doc.toPlainText());
}

// A layout that lays nothing out. Only the text of a read document is
// wanted, and pictures and hidden text register their handlers with the
// document's layout: Qt's own would lay the whole document out with fonts,
// which need a GUI application that RTF and text output do not start.
class NoLayout : public QAbstractTextDocumentLayout {
public:
    explicit NoLayout(QTextDocument *doc) : QAbstractTextDocumentLayout(doc) {}
    void draw(QPainter *, const PaintContext &) override {}
    int hitTest(const QPointF &, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame *) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock &) const override { return {}; }

protected:
    // Called at every change of the document; doing nothing here is what keeps inserted text from
    // being laid out.
    void documentChanged(int, int, int) override {}
};

} // namespace

// Returns the text, or nullopt with the reason in why, which must not be null. The warning and
// furniture pointers may be null. A warning comes along with a usable text, and furniture is
// filled only from RTF. Exceptions other than FileError and bad_alloc pass to the caller.
std::optional<QString> readDocument(const QString &path, QString *why, QString *warning, model::Document *furniture)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *why = tr("il file non esiste");
        return std::nullopt;
    }
    if (info.isDir()) {
        *why = tr("è una cartella, non un file");
        return std::nullopt;
    }
    try {
        docfile::ReadNotes notes;
        const docfile::Content content = docfile::ReadFile(path, &notes);
        if (notes.textLost && warning)
            *warning = tr("attenzione: il file è danneggiato o incompleto, una parte del testo potrebbe mancare");
        // An HTML page gives its text without the tags; a file that holds
        // RTF reads as RTF whatever its name.
        if (const auto *text = std::get_if<QString>(&content))
            return isHtmlFile(path) ? htmlText(*text) : docfile::NormalizedText(*text);
        QTextDocument doc;
        // Must come before the content is set, since that is when handlers would ask for a layout
        // and get Qt's default one. The document takes ownership, so there is nothing to delete.
        doc.setDocumentLayout(new NoLayout(&doc));
        docfile::SetContent(doc, content);
        if (furniture)
            FurnitureOf(doc, *furniture);
        return docfile::DocumentText(doc);
    } catch (const docfile::FileError &e) {
        switch (e.kind()) {
        case docfile::FileError::NotAFile:
            *why = tr("non è un file regolare (una FIFO, un socket o un dispositivo): non lo leggo");
            break;
        case docfile::FileError::TooLarge:
            *why = tr("il file è troppo grande (il massimo è %1 MB)").arg(docfile::MaxFileSize / (1024 * 1024));
            break;
        case docfile::FileError::NotText:
            *why = tr("il file non contiene né RTF né testo (dati binari?)");
            break;
        default:
            *why = tr("il file non si può leggere");
            break;
        }
    } catch (const std::bad_alloc &) {
        *why = tr("la memoria non basta per leggere il file");
    }
    return std::nullopt;
}

// Returns the exit code: UsageError if the arguments are wrong or the output folder cannot be
// made, both before any input is read; otherwise the result of the batch, or AllDone after
// printing the help.
int run(const QStringList &args)
{
    const ParsedArguments parsed = parseArguments(args);
    if (parsed.help) {
        std::fputs(helpText().toLocal8Bit().constData(), stdout);
        return AllDone;
    }
    if (!parsed.options) {
        std::fputs(QString(Program + QStringLiteral(": ") + parsed.error + u'\n' + tr("Usare --help per l'aiuto.") + u'\n')
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        return UsageError;
    }
    const Options &o = *parsed.options;
    // mkpath also succeeds when the folder is already there, so repeated runs into the same one
    // are no error. An empty outputDir means each sheet goes beside its input.
    if (!o.outputDir.isEmpty() && !QDir().mkpath(o.outputDir)) {
        std::fputs(QString(Program + QStringLiteral(": ") + tr("impossibile creare la cartella di uscita %1").arg(o.outputDir) + u'\n')
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        return UsageError;
    }
    return Batch(o).run();
}

} // namespace worksheet
