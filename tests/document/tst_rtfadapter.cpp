// The adapter between QTextDocument and the RTF model, both ways, alone and
// through the RTF writer and reader.
#include "document/RichTextBox.h"
#include "docfile/RtfAdapter.h"
#include "rtf/Rtf.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace {

rtf::CharFormat fmt(bool b, bool i, bool u, QString font = "Arial", double size = 14.25,
                    std::optional<quint32> color = std::nullopt)
{
    rtf::CharFormat f;
    f.bold = b;
    f.italic = i;
    f.underline = u;
    f.font = std::move(font);
    f.sizePt = size;
    f.color = color;
    return f;
}

// Run k of paragraph i: its text and its format.
struct RunOf {
    QStringView text;
    const rtf::CharFormat &format;
};

RunOf runAt(const rtf::Document &d, qsizetype i, qsizetype k)
{
    const rtf::Run &r = d.runsOf(d.paragraphs.at(i))[size_t(k)];
    return {d.textOf(r), d.formatOf(r)};
}

// A model that uses every formatting the model holds, with accents, a tab
// and a line break inside a paragraph.
rtf::Document richModel()
{
    rtf::Document d;
    d.addParagraph(rtf::Alignment::Left, {{u"Perch\u00e9 ", fmt(false, false, false)},
                                          {u"grassetto", fmt(true, false, false)},
                                          {u"\t", fmt(false, false, false)},
                                          {u"corsivo", fmt(false, true, false)}});
    d.addParagraph(rtf::Alignment::Center, {{u"sottolineato\u2028a capo", fmt(false, false, true)}});
    d.addParagraph(rtf::Alignment::Right, {{u"rosso", fmt(true, true, true, "Courier New", 10, 0xCC0000)}});
    d.addParagraph(rtf::Alignment::Justify, {{u"citt\u00e0 \u00e8 l\u00ec", fmt(false, false, false, "Times New Roman", 20)}});
    return d;
}

std::unique_ptr<QTextDocument> newDocument()
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(RichTextBox::initialFont());
    return doc;
}

} // namespace

class tst_RtfAdapter : public QObject {
    Q_OBJECT
private slots:
    void modelThroughDocument();
    void modelThroughRtfCodec();
    void defaultFontIsWrittenOut();
    void rangeIsClipped();
    void selectionEndingAtParagraphStart();
    void insertMidParagraphKeepsTail();
    void fragmentWithoutDefaultFont();
};

void tst_RtfAdapter::modelThroughDocument()
{
    auto doc = newDocument();
    QTextCursor c(doc.get());
    InsertModel(c, richModel());
    QCOMPARE(doc->blockCount(), 4);
    QCOMPARE(doc->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(doc->findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(doc->findBlockByNumber(3).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    QCOMPARE(ToModel(*doc), richModel());
}

void tst_RtfAdapter::modelThroughRtfCodec()
{
    auto doc = newDocument();
    QTextCursor c(doc.get());
    InsertModel(c, richModel());
    const QByteArray rtf = rtf::write(ToModel(*doc));
    QVERIFY(rtf::looksLikeRtf(rtf));
    const rtf::ReadResult r = rtf::read(rtf);
    QVERIFY(r.problems.isEmpty());

    auto back = newDocument();
    QTextCursor c2(back.get());
    InsertModel(c2, r.document);
    QCOMPARE(back->toRawText(), doc->toRawText());
    const rtf::Document again = ToModel(*back);
    QCOMPARE(again.paragraphs.size(), 4);
    const rtf::Document rich = richModel();
    for (qsizetype i = 0; i < 4; ++i) {
        const rtf::Paragraph &want = rich.paragraphs.at(i);
        const rtf::Paragraph &got = again.paragraphs.at(i);
        QCOMPARE(int(got.alignment), int(want.alignment));
        QCOMPARE(got.runCount, want.runCount);
        for (qsizetype j = 0; j < want.runCount; ++j) {
            const RunOf g = runAt(again, i, j), w = runAt(rich, i, j);
            QCOMPARE(g.text, w.text);
            QCOMPARE(g.format.bold, w.format.bold);
            QCOMPARE(g.format.italic, w.format.italic);
            QCOMPARE(g.format.underline, w.format.underline);
            QCOMPARE(g.format.font, w.format.font);
            QCOMPARE(g.format.color, w.format.color);
            // RTF holds sizes in half points.
            QCOMPARE(qRound(g.format.sizePt * 2), qRound(w.format.sizePt * 2));
        }
    }
}

void tst_RtfAdapter::defaultFontIsWrittenOut()
{
    // Typed text has no font of its own; the model names the default.
    auto doc = newDocument();
    QTextCursor(doc.get()).insertText("testo");
    const rtf::Document m = ToModel(*doc);
    QCOMPARE(m.paragraphs.size(), 1);
    QCOMPARE(m.paragraphs[0].runCount, 1);
    QCOMPARE(runAt(m, 0, 0).format, fmt(false, false, false));
}

void tst_RtfAdapter::rangeIsClipped()
{
    auto doc = newDocument();
    QTextCursor c(doc.get());
    InsertModel(c, richModel());
    // "Perché grassetto": from inside the first run to inside the bold one.
    const rtf::Document m = ToModel(*doc, 3, 10);
    QCOMPARE(m.paragraphs.size(), 1);
    QCOMPARE(m.paragraphs[0].runCount, 2);
    QCOMPARE(runAt(m, 0, 0).text, u"ch\u00e9 ");
    QCOMPARE(runAt(m, 0, 1).text, u"gra");
    QVERIFY(runAt(m, 0, 1).format.bold);
    // An empty range gives one empty paragraph.
    const rtf::Document none = ToModel(*doc, 5, 5);
    QCOMPARE(none.plainText(), QString());
}

void tst_RtfAdapter::selectionEndingAtParagraphStart()
{
    auto doc = newDocument();
    QTextCursor(doc.get()).insertText("uno\ndue");
    const rtf::Document m = ToModel(*doc, 0, 4);   // "uno" and its break
    QCOMPARE(m.paragraphs.size(), 2);
    QCOMPARE(m.plainText(), QString("uno\r\n"));
    auto into = newDocument();
    QTextCursor c(into.get());
    c.insertText("xy");
    c.setPosition(1);
    InsertModel(c, m);
    QCOMPARE(into->toPlainText(), QString("xuno\ny"));
    QCOMPARE(c.position(), 5);
}

void tst_RtfAdapter::insertMidParagraphKeepsTail()
{
    auto into = newDocument();
    QTextCursor c(into.get());
    c.insertText("xxyy");
    c.setPosition(2);
    rtf::Document m;
    m.addParagraph(rtf::Alignment::Center, {{u"A", fmt(true, false, false)}});
    m.addParagraph(rtf::Alignment::Right, {{u"B", fmt(false, false, false)}});
    InsertModel(c, m);
    QCOMPARE(into->toPlainText(), QString("xxA\nByy"));
    // The break ends the centred paragraph; the tail keeps its own alignment.
    QCOMPARE(into->findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(into->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    // Into an empty paragraph the last one's alignment comes along.
    auto empty = newDocument();
    QTextCursor e(empty.get());
    InsertModel(e, m);
    QCOMPARE(empty->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

void tst_RtfAdapter::fragmentWithoutDefaultFont()
{
    auto doc = newDocument();
    QTextCursor c(doc.get());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.insertText("parola", bold);
    c.select(QTextCursor::Document);
    const rtf::Document m = ToModel(c.selection());
    QCOMPARE(runAt(m, 0, 0).format.font, QString());
    QCOMPARE(runAt(m, 0, 0).format.sizePt, 0.0);
    QVERIFY(runAt(m, 0, 0).format.bold);
    const rtf::Document withFont = ToModel(c.selection(), RichTextBox::initialFont());
    QCOMPARE(runAt(withFont, 0, 0).format.font, QString("Arial"));
}

QTEST_MAIN(tst_RtfAdapter)
#include "tst_rtfadapter.moc"
