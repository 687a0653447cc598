// Generated models through the writer and back: random text (accents,
// symbols, emoji, braces, backslashes, tabs, line breaks), random attributes
// and alignments, headers, footers and notes with fields in them. A model that keeps the model's rules comes back exactly;
// any other comes back as normalized() says.
#include "rtf/Rtf.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace rtf;

namespace {

const char16_t *const kPieces[] = {
    u"a", u"Ciao", u" ", u"  ", u"perché", u"città", u"È", u"àèéìòù", u"ñ", u"ß", u"€", u"£", u"©", u"½",
    u"\u00A0", u"—", u"“", u"”", u"‘", u"’", u"…", u"•", u"≤", u"∑", u"ж", u"Ω", u"中文", u"日本",
    u"\U0001F600", u"\U0001F4A9", u"\U0001D11E", u"{", u"}", u"\\", u"\\par", u"{\\b}", u"\t", u"\u2028",
    u";", u"?", u"'", u"\"", u"0", u"123", u"\uFFFD", u"\u0081", u"\uF0B7", u"\u200B",
};
const char *const kFonts[] = {"", "", "", "Arial", "Times New Roman", "Courier New", "Liberation Sans",
                               "DejaVu Serif", "Comic; Sans", "Ärial", "ＭＳ 明朝"};

QString randomText(QRandomGenerator &rnd)
{
    QString s;
    const int n = rnd.bounded(1, 8);
    for (int i = 0; i < n; ++i)
        s += QString::fromUtf16(kPieces[rnd.bounded(int(std::size(kPieces)))]);
    return s;
}

CharFormat randomFormat(QRandomGenerator &rnd)
{
    CharFormat f;
    f.bold = rnd.bounded(2);
    f.italic = rnd.bounded(2);
    f.underline = model::Underline(rnd.bounded(int(model::Underline::Words) + 1));
    f.strike = rnd.bounded(4) == 0;
    f.vertical = model::VerticalAlign(rnd.bounded(3));
    f.caps = model::Caps(rnd.bounded(3));
    f.hidden = rnd.bounded(6) == 0;
    if (rnd.bounded(4) == 0)
        f.background = quint32(rnd.bounded(0x1000000));
    f.font = QString::fromUtf8(kFonts[rnd.bounded(int(std::size(kFonts)))]);
    if (rnd.bounded(2))
        f.sizePt = rnd.bounded(2, 145) / 2.0;
    if (rnd.bounded(3) == 0)
        f.color = quint32(rnd.bounded(0x1000000));
    return f;
}

model::ParagraphFormat randomParagraphFormat(QRandomGenerator &rnd, bool raw)
{
    model::ParagraphFormat f;
    if (rnd.bounded(2))
        return f;
    // Raw: anything an int holds, beyond a page and negative where it cannot be.
    const auto length = [&](int low, int high) { return raw && rnd.bounded(4) == 0 ? int(rnd.generate()) : rnd.bounded(low, high); };
    f.leftIndent = length(-2000, 10000);
    f.rightIndent = length(0, 3000);
    f.firstLineIndent = length(-1000, 1000);
    f.spaceBefore = length(0, 600);
    f.spaceAfter = length(0, 600);
    f.lineRule = model::LineRule(rnd.bounded(4));
    f.lineSpacing = f.lineRule == model::LineRule::Auto && !raw ? 0 : length(1, 1000);
    if (!raw && f.lineRule == model::LineRule::Multiple && f.lineSpacing == 240)
        f.lineSpacing = 241;
    int position = 0;
    for (int i = rnd.bounded(0, 5); i > 0; --i) {
        position += rnd.bounded(1, 2000);
        f.tabs.append({raw ? length(0, 20000) : position, model::TabKind(rnd.bounded(4)), model::TabLeader(rnd.bounded(7))});
    }
    f.pageBreakBefore = rnd.bounded(4) == 0;
    f.keepWithNext = rnd.bounded(4) == 0;
    f.keepTogether = rnd.bounded(4) == 0;
    return f;
}

// A model as a reader would make it (the rules in Rtf.h) or, with
// raw, anything: empty runs, unmerged runs, odd sizes, control characters,
// text between runs that no run holds, a format table with repeats.
Document randomDocument(QRandomGenerator &rnd, bool raw, bool story = false)
{
    Document d;
    const int paragraphs = rnd.bounded(0, 6);
    for (int p = 0; p < paragraphs; ++p) {
        d.addParagraph(Alignment(rnd.bounded(4)), randomParagraphFormat(rnd, raw));
        const int runs = rnd.bounded(0, 6);
        for (int r = 0; r < runs; ++r) {
            QString text = randomText(rnd);
            CharFormat format = randomFormat(rnd);
            if (raw) {
                if (rnd.bounded(5) == 0)
                    text.clear();
                if (rnd.bounded(5) == 0)
                    text += QChar(char16_t(rnd.bounded(0x20)));
                if (rnd.bounded(5) == 0)
                    format.sizePt = rnd.bounded(1, 3000) / 7.0;
                if (rnd.bounded(8) == 0)
                    text += QChar(char16_t(0xD800 + rnd.bounded(0x800)));
                if (rnd.bounded(8) == 0)
                    format.font = QStringLiteral(" \tPadded\u2028 ");
                if (rnd.bounded(8) == 0 && format.color)
                    *format.color |= 0xFF000000;
                if (rnd.bounded(6) == 0)
                    d.text += QStringLiteral("unused");
            }
            // Fields, and in the document notes, a run of U+FFFC each.
            const int special = rnd.bounded(12);
            if (special == 0)
                format.field = model::Field::Page;
            else if (special == 1)
                format.field = model::Field::NumPages;
            else if (special == 4)
                format.field = model::Field::SectionPages;
            else if (special == 2 && (story || raw)) {
                format.field = model::Field::NoteNumber;
                text = QStringLiteral("\uFFFC");
            } else if (special == 3 && !story) {
                model::Note note;
                note.kind = model::NoteKind(rnd.bounded(2));
                note.numbered = raw ? rnd.bounded(3) != 0 : true;
                note.story = randomDocument(rnd, raw, true);
                format.note = qsizetype(d.notes.size());
                if (raw && rnd.bounded(6) == 0)
                    format.note += 5; // out of range
                else
                    d.notes.push_back(std::move(note));
                text = QStringLiteral("\uFFFC");
            }
            // Stored as made, a format entry for each run.
            d.runs.append(Run{d.text.size(), text.size(), d.formats.size()});
            d.formats.append(format);
            d.text += text;
            ++d.paragraphs.last().runCount;
        }
    }
    if (!story) {
        d.titlePage = rnd.bounded(3) == 0;
        d.facingPages = rnd.bounded(3) == 0;
        // Note numberings; raw ones may lie out of bounds.
        for (model::NoteNumbering *n : {&d.footnoteNumbering, &d.endnoteNumbering})
            if (rnd.bounded(3) == 0)
                *n = {model::NoteStyle(rnd.bounded(raw ? 8 : 6)),
                      raw ? rnd.bounded(-5, 40000) : rnd.bounded(1, model::kMaxNoteStart + 1)};
        for (int k = rnd.bounded(0, 4); k > 0; --k) {
            model::Furniture f{model::FurnitureKind(rnd.bounded(2)), model::FurniturePages(rnd.bounded(4)),
                               randomDocument(rnd, raw, true)};
            if (raw || !d.story(f.kind, f.pages))
                d.furniture.push_back(std::move(f));
        }
    }
    return raw || story ? d : normalized(d);
}

} // namespace

class tst_rtf_roundtrip : public QObject {
    Q_OBJECT
private slots:
    void generated_data();
    void generated();
    void normalizedIsStable();
};

void tst_rtf_roundtrip::generated_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("raw");
    for (quint32 seed = 1; seed <= 40; ++seed) {
        QTest::addRow("models by the rules, seed %u", seed) << seed << false;
        QTest::addRow("raw models, seed %u", seed) << seed << true;
    }
}

void tst_rtf_roundtrip::generated()
{
    QFETCH(quint32, seed);
    QFETCH(bool, raw);
    QRandomGenerator rnd(seed);
    for (int i = 0; i < 25; ++i) {
        const Document doc = randomDocument(rnd, raw);
        const QByteArray rtf = write(doc);
        for (char c : rtf)
            QVERIFY2(uchar(c) < 0x80, "the writer must write 7-bit RTF");
        const ReadResult back = read(rtf);
        const Document want = normalized(doc);
        if (!raw) {
            QCOMPARE(want, doc);
            QVERIFY2(back.problems.isEmpty(), qPrintable(back.problems.value(0).message));
        }
        if (back.document != want) {
            qWarning().noquote() << "model" << i << "written as\n" << QString::fromLatin1(rtf);
        }
        QVERIFY(back.document == want);
        QCOMPARE(back.document.plainText(), want.plainText());
    }
}

void tst_rtf_roundtrip::normalizedIsStable()
{
    QRandomGenerator rnd(7);
    for (int i = 0; i < 200; ++i) {
        const Document once = normalized(randomDocument(rnd, true));
        QVERIFY(normalized(once) == once);
    }
}

QTEST_GUILESS_MAIN(tst_rtf_roundtrip)
#include "tst_rtf_roundtrip.moc"
