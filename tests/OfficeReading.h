#pragma once
// Other word processors in the tests: LibreOffice and AbiWord run headless
// to convert files, and LibreOffice's own reading of a document, taken from
// the flat OpenDocument (.fodt) it writes, as comparable data: the text of
// every paragraph, the characters and paragraphs that carry each format,
// tables with their merged cells and column widths, pictures with their
// bytes and size, headers, footers and notes.
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtDebug>
#include <memory>
#include <tuple>
#include <vector>

namespace office {

inline QString findProgram(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

// Runs a program and waits for it; false (with its output as a warning) on
// a time-out or an error exit.
inline bool run(const QString &program, const QStringList &args, QString *log = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool finished = p.waitForFinished(300000);
    if (!finished) {
        p.kill();
        p.waitForFinished();
    }
    const QString output = finished ? QString::fromLocal8Bit(p.readAll()) : QStringLiteral("time-out");
    if (log)
        *log = output;
    const bool ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        qWarning().noquote() << program << output;
    return ok;
}

// The command line of one LibreOffice run converting every file to format
// (an extension, or "ext:Filter name") into outDir, each output named after
// its input. The profile lives in profileDir: no clash with a running office
// or another run.
inline QStringList officeArguments(const QString &profileDir, const QStringList &files, const QString &format, const QString &outDir,
                                   const QStringList &extra = {})
{
    QDir().mkpath(outDir);
    const QString profile = QUrl::fromLocalFile(profileDir + QStringLiteral("/profile")).toString();
    return QStringList{QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"), QStringLiteral("--norestore")}
           + extra + QStringList{QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), outDir} + files;
}

inline bool convertWithOffice(const QString &profileDir, const QStringList &files, const QString &format, const QString &outDir,
                              const QStringList &extra = {})
{
    return run(findProgram(QStringLiteral("soffice")), officeArguments(profileDir, files, format, outDir, extra));
}

// Runs the programs (name and arguments) side by side and waits for all;
// false when any fails.
inline bool runAll(const QList<std::pair<QString, QStringList>> &commands)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const auto &[program, args] : commands) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->setProcessChannelMode(QProcess::MergedChannels);
        processes.back()->start(findProgram(program), args);
    }
    bool ok = true;
    for (const auto &p : processes) {
        if (!p->waitForFinished(300000)) {
            p->kill();
            p->waitForFinished();
            qWarning("time-out");
            ok = false;
        } else if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
            qWarning().noquote() << p->program() << p->readAll();
            ok = false;
        }
    }
    return ok;
}

// AbiWord's conversion of one file to out, in the format its extension names.
inline bool convertWithAbiWord(const QString &in, const QString &out)
{
    return run(findProgram(QStringLiteral("abiword")),
               {QStringLiteral("--to=") + QFileInfo(out).suffix(), QStringLiteral("--to-name=") + out, in});
}

// The output that a conversion into outDir gives for in.
inline QString outputFor(const QString &in, const QString &outDir, const QString &ext)
{
    return outDir + u'/' + QFileInfo(in).completeBaseName() + u'.' + ext;
}

struct Cell {
    QString text;        // its paragraphs' text, simplified, joined by " / "
    int rowSpan = 1;
    int columnSpan = 1;
    bool covered = false; // a place that a merged cell covers
    bool operator==(const Cell &) const = default;
};

struct Table {
    QList<double> columnWidths; // inches
    QList<QList<Cell>> rows;
};

struct Picture {
    QString mime;
    QByteArray data;
    double width = 0; // inches, as the frame shows it
    double height = 0;
};

struct Reading {
    QStringList paragraphs;                  // body paragraphs, cells' included, simplified
    QMap<QString, QString> features;         // a format -> the characters (or paragraphs) carrying it, no white space
    QList<Table> tables;
    QList<Picture> pictures;
    QStringList headers, footers, notes;     // their text, simplified
    bool valid = false;
};

// A length as ODF writes it ("0.5in", "1.27cm", "12pt") in inches.
inline double inches(QStringView v)
{
    static const std::pair<const char *, double> units[] = {{"in", 1}, {"cm", 1 / 2.54}, {"mm", 1 / 25.4}, {"pt", 1 / 72.0}, {"pc", 1 / 6.0}};
    for (const auto &[unit, factor] : units)
        if (v.endsWith(QLatin1String(unit)))
            return v.chopped(qsizetype(strlen(unit))).toDouble() * factor;
    return v.toDouble();
}

namespace detail {

struct Style {
    QString parent;
    QHash<QString, QString> text;      // style:text-properties
    QHash<QString, QString> paragraph; // style:paragraph-properties, tab stops as "tab"
    QString listStyle;
    double columnWidth = 0;
};

using Props = QHash<QString, QString>;

class Parser {
public:
    Reading read(const QByteArray &fodt)
    {
        QXmlStreamReader x(fodt);
        // First pass: fonts, styles and list styles, wherever they stand.
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            const auto n = x.qualifiedName();
            if (n == u"style:font-face")
                m_fonts[attr(x, "style:name")] = attr(x, "svg:font-family").remove(u'\'');
            else if (n == u"style:style" || n == u"style:default-style") {
                const QString key = attr(x, "style:family") + u':' + (n == u"style:default-style" ? QString() : attr(x, "style:name"));
                m_current = &m_styles[key];
                m_current->parent = attr(x, "style:parent-style-name");
                m_current->listStyle = attr(x, "style:list-style-name");
            } else if (n == u"style:text-properties" && m_current) {
                for (const auto &a : x.attributes())
                    m_current->text.insert(a.qualifiedName().toString(), a.value().toString());
            } else if (n == u"style:paragraph-properties" && m_current) {
                for (const auto &a : x.attributes())
                    m_current->paragraph.insert(a.qualifiedName().toString(), a.value().toString());
            } else if (n == u"style:tab-stop" && m_current) {
                QString &tabs = m_current->paragraph[QStringLiteral("tab")];
                tabs += QStringLiteral("%1:%2:%3 ").arg(attr(x, "style:position"), attr(x, "style:type"), attr(x, "style:leader-text"));
            } else if (n == u"style:table-column-properties" && m_current) {
                m_current->columnWidth = inches(attr(x, "style:column-width"));
            } else if (n == u"text:list-style") {
                m_listStyle = attr(x, "style:name");
            } else if (n == u"style:list-level-label-alignment") {
                // A list level's indents: a list item's unless its paragraph has its own.
                for (const char *k : {"fo:margin-left", "fo:text-indent"})
                    if (x.attributes().hasAttribute(QLatin1String(k)))
                        m_listIndents[m_listLevelKey].insert(QLatin1String(k), attr(x, k));
            } else if (n == u"text:list-level-style-bullet" || n == u"text:list-level-style-number") {
                m_listLevelKey = m_listStyle + u':' + attr(x, "text:level");
                m_lists[m_listLevelKey] =
                    n == u"text:list-level-style-bullet" ? QStringLiteral("bullet") : QStringLiteral("number ") + attr(x, "style:num-format");
            }
        }
        if (x.hasError()) {
            qWarning().noquote() << "fodt:" << x.errorString();
            return {};
        }
        m_current = nullptr;
        QXmlStreamReader body(fodt);
        walk(body);
        m_out.valid = !body.hasError();
        return m_out;
    }

private:
    static QString attr(const QXmlStreamReader &x, const char *name) { return x.attributes().value(QLatin1String(name)).toString(); }

    // The properties of a style with its parents', the nearest winning.
    void resolve(const QString &family, const QString &name, Props &text, Props *paragraph, int depth = 0)
    {
        const auto it = m_styles.constFind(family + u':' + name);
        if (it == m_styles.cend() || depth > 32)
            return;
        if (!it->parent.isEmpty())
            resolve(family, it->parent, text, paragraph, depth + 1);
        for (auto p = it->text.cbegin(); p != it->text.cend(); ++p)
            text.insert(p.key(), p.value());
        if (paragraph)
            for (auto p = it->paragraph.cbegin(); p != it->paragraph.cend(); ++p)
                paragraph->insert(p.key(), p.value());
    }

    QString listStyleOf(const QString &paragraphStyle, int depth = 0) const
    {
        const auto it = m_styles.constFind(QStringLiteral("paragraph:") + paragraphStyle);
        if (it == m_styles.cend() || depth > 32)
            return {};
        return it->listStyle.isEmpty() ? listStyleOf(it->parent, depth + 1) : it->listStyle;
    }

    // The formats a character with these text properties carries.
    QStringList charFeatures(const Props &t) const
    {
        QStringList f;
        const auto has = [&](const char *k, const char *v) { return t.value(QLatin1String(k)) == QLatin1String(v); };
        if (has("fo:font-weight", "bold"))
            f << QStringLiteral("bold");
        if (has("fo:font-style", "italic"))
            f << QStringLiteral("italic");
        const QString ul = t.value(QStringLiteral("style:text-underline-style"));
        if (!ul.isEmpty() && ul != u"none")
            f << QStringLiteral("underline ") + ul + u' ' + t.value(QStringLiteral("style:text-underline-type"), QStringLiteral("single"))
                     + (has("style:text-underline-mode", "skip-white-space") ? QStringLiteral(" words") : QString());
        const QString strike = t.value(QStringLiteral("style:text-line-through-style"));
        if (!strike.isEmpty() && strike != u"none")
            f << QStringLiteral("strike");
        // "super", "sub" or a raise in percent ("-33% 58%"; "0% 100%" is none).
        const QString pos = t.value(QStringLiteral("style:text-position")).section(u' ', 0, 0);
        const double raise = QStringView(pos).chopped(pos.endsWith(u'%') ? 1 : 0).toDouble();
        if (pos == u"super" || raise > 0)
            f << QStringLiteral("superscript");
        else if (pos == u"sub" || raise < 0)
            f << QStringLiteral("subscript");
        if (has("fo:font-variant", "small-caps"))
            f << QStringLiteral("small caps");
        if (has("fo:text-transform", "uppercase"))
            f << QStringLiteral("all caps");
        if (has("text:display", "none"))
            f << QStringLiteral("hidden");
        const QString bg = t.value(QStringLiteral("fo:background-color"));
        if (!bg.isEmpty() && bg != u"transparent")
            f << QStringLiteral("background ") + bg;
        const QString color = t.value(QStringLiteral("fo:color"));
        if (!color.isEmpty() && !has("style:use-window-font-color", "true"))
            f << QStringLiteral("colour ") + color;
        const QString font = t.value(QStringLiteral("style:font-name"));
        if (!font.isEmpty())
            f << QStringLiteral("font ") + m_fonts.value(font, font);
        const QString size = t.value(QStringLiteral("fo:font-size"));
        if (!size.isEmpty())
            f << QStringLiteral("size ") + QString::number(inches(size) * 72, 'f', 1);
        return f;
    }

    QStringList paragraphFeatures(const Props &p) const
    {
        QStringList f;
        const QString align = p.value(QStringLiteral("fo:text-align"));
        if (align == u"center" || align == u"justify")
            f << QStringLiteral("align ") + align;
        else if (align == u"end" || align == u"right")
            f << QStringLiteral("align right");
        for (const char *k : {"fo:margin-left", "fo:margin-right", "fo:text-indent", "fo:margin-top", "fo:margin-bottom"}) {
            const QString v = p.value(QLatin1String(k));
            if (!v.isEmpty() && inches(v) != 0)
                f << QLatin1String(k).mid(3) + u' ' + QString::number(inches(v), 'f', 2);
        }
        const QString lh = p.value(QStringLiteral("fo:line-height"));
        if (!lh.isEmpty() && lh != u"100%" && lh != u"normal")
            f << QStringLiteral("line-height ") + lh;
        const QString atLeast = p.value(QStringLiteral("style:line-height-at-least"));
        if (!atLeast.isEmpty() && inches(atLeast) != 0)
            f << QStringLiteral("line-height at least ") + atLeast;
        if (!p.value(QStringLiteral("tab")).isEmpty())
            f << QStringLiteral("tabs ") + p.value(QStringLiteral("tab")).trimmed();
        if (p.value(QStringLiteral("fo:break-before")) == u"page")
            f << QStringLiteral("page break before");
        if (p.value(QStringLiteral("fo:keep-with-next")) == u"always")
            f << QStringLiteral("keep with next");
        if (p.value(QStringLiteral("fo:keep-together")) == u"always")
            f << QStringLiteral("keep together");
        return f;
    }

    enum class Sink { Body, Header, Footer, Note, None };

    struct Para {
        Props text;
        QStringList features;
        QString chars;
        QString plain;
    };

    void addText(const QString &s)
    {
        if (m_paras.isEmpty())
            return;
        Para &p = m_paras.last();
        p.plain += s;
        Props t = p.text;
        for (const QString &span : std::as_const(m_spans))
            resolve(QStringLiteral("text"), span, t, nullptr);
        QStringList f = charFeatures(t);
        if (!m_links.isEmpty() && !m_links.last().isEmpty()) {
            // A target without a scheme is kept relative to the file's folder.
            static const QRegularExpression folder(QStringLiteral("^(\\.\\./)+[^/]*/"));
            f << QStringLiteral("link ") + QString(m_links.last()).remove(folder);
        }
        QString visible;
        for (QChar c : s)
            if (!c.isSpace())
                visible += c;
        if (visible.isEmpty() || m_sink == Sink::None)
            return;
        const QString prefix = sinkPrefix();
        for (const QString &k : std::as_const(f))
            m_out.features[prefix + k] += visible;
    }

    QString sinkPrefix() const
    {
        switch (m_sink) {
        case Sink::Header: return QStringLiteral("header: ");
        case Sink::Footer: return QStringLiteral("footer: ");
        case Sink::Note: return QStringLiteral("note: ");
        default: return {};
        }
    }

    void startParagraph(const QString &style)
    {
        Para p;
        Props para;
        resolve(QStringLiteral("paragraph"), QString(), p.text, &para);
        resolve(QStringLiteral("paragraph"), style, p.text, &para);
        if (!m_listLevels.isEmpty()) {
            QString listStyle = m_listLevels.last();
            if (listStyle.isEmpty())
                listStyle = listStyleOf(style);
            const QString level = listStyle + u':' + QString::number(m_listLevels.size());
            const Props indents = m_listIndents.value(level);
            for (auto i = indents.cbegin(); i != indents.cend(); ++i)
                if (!para.contains(i.key()))
                    para.insert(i.key(), i.value());
            // A numbered level without a format shows no label: no list to see.
            const QString kind = m_lists.value(level, QStringLiteral("?"));
            if (m_listItem && kind != u"number ")
                p.features << QStringLiteral("list level %1 %2").arg(m_listLevels.size()).arg(kind);
        }
        p.features += paragraphFeatures(para);
        m_listItem = false;
        m_paras.append(p);
    }

    void endParagraph()
    {
        if (m_paras.isEmpty())
            return;
        const Para p = m_paras.takeLast();
        const QString text = p.plain.simplified();
        QString visible = text;
        visible.remove(u' ');
        if (!visible.isEmpty() && m_sink != Sink::None)
            for (const QString &k : p.features)
                m_out.features[sinkPrefix() + k] += visible + u'|';
        switch (m_sink) {
        case Sink::Body: m_out.paragraphs << text; break;
        case Sink::Header: m_out.headers << text; break;
        case Sink::Footer: m_out.footers << text; break;
        case Sink::Note: m_out.notes << text; break;
        case Sink::None: break;
        }
        if (!m_cells.isEmpty()) {
            const auto [table, row, cell] = m_cells.last();
            QString &into = m_out.tables[table].rows[row][cell].text;
            into += (into.isEmpty() ? QString() : QStringLiteral(" / ")) + text;
        }
    }

    void walk(QXmlStreamReader &x)
    {
        while (!x.atEnd()) {
            x.readNext();
            if (x.isCharacters()) {
                if (!m_paras.isEmpty() && m_skip == 0)
                    addText(x.text().toString());
                continue;
            }
            if (x.isEndElement()) {
                const auto n = x.qualifiedName();
                if (m_skip > 0) {
                    if (n == m_skipName && --m_skip == 0)
                        m_skipName.clear();
                    continue;
                }
                if (n == u"text:p" || n == u"text:h")
                    endParagraph();
                else if (n == u"text:span")
                    m_spans.removeLast();
                else if (n == u"text:a")
                    m_links.removeLast();
                else if (n == u"text:list")
                    m_listLevels.removeLast();
                else if (n == u"table:table-cell")
                    m_cells.removeLast();
                else if (n == u"table:table") {
                    m_tableStack.removeLast();
                } else if (n == u"style:header" || n == u"style:header-left" || n == u"style:header-first" || n == u"style:footer"
                           || n == u"style:footer-left" || n == u"style:footer-first" || n == u"text:note-body") {
                    m_sink = m_sinkStack.takeLast();
                }
                continue;
            }
            if (!x.isStartElement())
                continue;
            const auto n = x.qualifiedName();
            if (m_skip > 0) {
                if (n == m_skipName)
                    ++m_skip;
                continue;
            }
            if (n == u"office:automatic-styles" || n == u"office:styles" || n == u"office:font-face-decls" || n == u"text:note-citation"
                || n == u"text:sequence-decls" || n == u"office:meta" || n == u"office:settings" || n == u"text:tracked-changes") {
                m_skipName = n.toString();
                m_skip = 1;
            } else if (n == u"text:p" || n == u"text:h") {
                startParagraph(attr(x, "text:style-name"));
            } else if (n == u"text:span") {
                m_spans << attr(x, "text:style-name");
            } else if (n == u"text:a") {
                m_links << attr(x, "xlink:href");
            } else if (n == u"text:s") {
                const int c = qMax(1, attr(x, "text:c").toInt());
                addText(QString(c, u' '));
            } else if (n == u"text:tab") {
                addText(QStringLiteral("\t"));
            } else if (n == u"text:line-break") {
                addText(QStringLiteral(" "));
            } else if (n == u"text:list") {
                m_listLevels << attr(x, "text:style-name");
                if (m_listLevels.last().isEmpty() && m_listLevels.size() > 1)
                    m_listLevels.last() = m_listLevels.at(m_listLevels.size() - 2);
            } else if (n == u"text:list-item") {
                m_listItem = true;
            } else if (n == u"text:list-header") {
                m_listItem = false;
            } else if (n == u"style:header" || n == u"style:header-left" || n == u"style:header-first" || n == u"style:footer"
                       || n == u"style:footer-left" || n == u"style:footer-first" || n == u"text:note-body") {
                m_sinkStack << m_sink;
                m_sink = n.startsWith(u"style:header") ? Sink::Header : n.startsWith(u"style:footer") ? Sink::Footer : Sink::Note;
            } else if (n == u"table:table") {
                m_out.tables.append(Table{});
                m_tableStack << m_out.tables.size() - 1;
            } else if (n == u"table:table-column" && !m_tableStack.isEmpty()) {
                const int repeat = qMax(1, attr(x, "table:number-columns-repeated").toInt());
                const double w = m_styles.value(QStringLiteral("table-column:") + attr(x, "table:style-name")).columnWidth;
                for (int k = 0; k < repeat && k < 1000; ++k)
                    m_out.tables[m_tableStack.last()].columnWidths << w;
            } else if (n == u"table:table-row" && !m_tableStack.isEmpty()) {
                m_out.tables[m_tableStack.last()].rows.append(QList<Cell>());
            } else if ((n == u"table:table-cell" || n == u"table:covered-table-cell") && !m_tableStack.isEmpty()) {
                Table &t = m_out.tables[m_tableStack.last()];
                if (t.rows.isEmpty())
                    t.rows.append(QList<Cell>());
                Cell c;
                c.covered = n == u"table:covered-table-cell";
                c.rowSpan = qMax(1, attr(x, "table:number-rows-spanned").toInt());
                c.columnSpan = qMax(1, attr(x, "table:number-columns-spanned").toInt());
                t.rows.last().append(c);
                if (n == u"table:table-cell")
                    m_cells.append({m_tableStack.last(), t.rows.size() - 1, t.rows.last().size() - 1});
                else {
                    m_skipName = n.toString();
                    m_skip = 1;
                }
            } else if (n == u"draw:frame") {
                Picture p;
                p.width = inches(attr(x, "svg:width"));
                p.height = inches(attr(x, "svg:height"));
                m_frames << p;
                m_frameOpen = true;
            } else if (n == u"draw:image" && m_frameOpen) {
                m_frames.last().mime = attr(x, "draw:mime-type");
            } else if (n == u"office:binary-data" && m_frameOpen) {
                m_frames.last().data = QByteArray::fromBase64(x.readElementText().toLatin1());
                if (m_sink == Sink::Body)
                    m_out.pictures << m_frames.last();
                m_frameOpen = false;
            }
        }
    }

    QHash<QString, QString> m_fonts;
    QHash<QString, Style> m_styles;
    QHash<QString, QString> m_lists; // "list style:level" -> "bullet" or "number <format>"
    QString m_listStyle, m_listLevelKey;
    QHash<QString, Props> m_listIndents; // "list style:level" -> its indents
    Style *m_current = nullptr;
    Reading m_out;
    QList<Para> m_paras;
    QStringList m_spans, m_links, m_listLevels;
    bool m_listItem = false;
    Sink m_sink = Sink::Body;
    QList<Sink> m_sinkStack;
    QList<qsizetype> m_tableStack;
    QList<std::tuple<qsizetype, qsizetype, qsizetype>> m_cells; // the open cells: table, row, cell
    QList<Picture> m_frames;
    bool m_frameOpen = false;
    QString m_skipName;
    int m_skip = 0;
};

} // namespace detail

// LibreOffice's reading of a document from its .fodt.
inline Reading readFodt(const QByteArray &fodt)
{
    return detail::Parser().read(fodt);
}

} // namespace office
