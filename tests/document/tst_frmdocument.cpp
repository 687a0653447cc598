// The document window's layout in twips, and the formatting commands with
// the toolbar state that follows the selection, on real widgets and a real
// toolbar held by a small stand-in for the main window.
#include "document/DocumentHost.h"
#include "document/FormattingCommands.h"
#include "document/RichTextBox.h"
#include "DocumentTestSupport.h"
#include "platform/Toolbar.h"
#include "document/frmDocument.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

using exercise::ControlError;

namespace {

const QStringList kKeys = {"Bold", "Italic", "Underline", "Align Left", "Center", "Align Right"};

void format(RichTextBox *box, int start, int end, bool bold, bool underline)
{
    QTextCursor c(box->document());
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    QTextCharFormat f;
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    f.setFontUnderline(underline);
    c.mergeCharFormat(f);
}

void align(RichTextBox *box, int block, Qt::Alignment a)
{
    QTextCursor c(box->document()->findBlockByNumber(block));
    QTextBlockFormat bf;
    bf.setAlignment(a);
    c.mergeBlockFormat(bf);
}

} // namespace

class tst_frmDocument : public QObject {
    Q_OBJECT
private:
    FormattingHost *host = nullptr;
    ToolbarButton *button(const QString &key) const { return host->bar.Buttons(key); }
    // The six Values in their order, as "100010".
    QString values() const
    {
        QString s;
        for (const QString &k : kKeys)
            s += QString::number(button(k)->Value());
        return s;
    }
    void setValues(const QString &v)
    {
        for (int i = 0; i < kKeys.size(); ++i)
            button(kKeys[i])->setValue(v[i] == u'1' ? 1 : 0);
    }

private slots:
    void init();
    void cleanup();
    void resizeLayout_data();
    void resizeLayout();
    void loadLaysOutAtOnce();
    void captionInSubWindow();
    void selChangeShowsFormatting_data();
    void selChangeShowsFormatting();
    void toggleWhollyBoldAndBack();
    void toggleMixedSelection();
    void toggleAtCaret();
    void alignmentTakesEffectButtonsFollowLater();
    void lastChangedDocumentWins();
    void noDocument();
};

void tst_frmDocument::init()
{
    host = new FormattingHost;
    MainWindow = host;
}

void tst_frmDocument::cleanup()
{
    MainWindow = nullptr;
    delete host;
    host = nullptr;
}

void tst_frmDocument::resizeLayout_data()
{
    QTest::addColumn<QSizeF>("client");
    QTest::addColumn<QRectF>("control");
    QTest::addColumn<float>("margin");
    QTest::newRow("1000 by 800") << QSizeF(1000, 800) << QRectF(100, 100, 800, 600) << 400.0f;
    QTest::newRow("larger") << QSizeF(6500, 5000) << QRectF(100, 100, 6300, 4800) << 5900.0f;
    // The earlier place stays: the 1000 by 800 layout made first.
    QTest::newRow("narrower than 200") << QSizeF(150, 800) << QRectF(100, 100, 800, 600) << 400.0f;
    QTest::newRow("lower than 200") << QSizeF(1000, 199) << QRectF(100, 100, 800, 600) << 400.0f;
    QTest::newRow("exactly 200 gives an empty control") << QSizeF(200, 200) << QRectF(100, 100, 0, 0) << 400.0f;
    QTest::newRow("control narrower than 400 keeps margin") << QSizeF(500, 800) << QRectF(100, 100, 300, 600) << 400.0f;
}

void tst_frmDocument::resizeLayout()
{
    QFETCH(QSizeF, client);
    QFETCH(QRectF, control);
    QFETCH(float, margin);
    frmDocument doc;
    doc.setScaleSize(1000, 800);
    QCOMPARE(doc.rtfText->Width(), 800.0f);
    doc.setScaleSize(float(client.width()), float(client.height()));
    QCOMPARE(doc.ScaleWidth(), float(client.width()));
    QCOMPARE(doc.ScaleHeight(), float(client.height()));
    QCOMPARE(doc.rtfText->Left(), float(control.left()));
    QCOMPARE(doc.rtfText->Top(), float(control.top()));
    QCOMPARE(doc.rtfText->Width(), float(control.width()));
    QCOMPARE(doc.rtfText->Height(), float(control.height()));
    QCOMPARE(doc.rtfText->RightMargin(), margin);
}

void tst_frmDocument::loadLaysOutAtOnce()
{
    // The Load handler runs the Resize handler: the control is placed from
    // the start, and follows every later resize.
    frmDocument doc;
    QCOMPARE(doc.rtfText->Left(), 100.0f);
    doc.show();
    QVERIFY(QTest::qWaitForWindowExposed(&doc));
    QCOMPARE(doc.rtfText->Width(), doc.ScaleWidth() - 200.0f);
    doc.resize(300, 200);
    QCOMPARE(doc.rtfText->Width(), doc.ScaleWidth() - 200.0f);
    QCOMPARE(doc.rtfText->Height(), doc.ScaleHeight() - 200.0f);
    QCOMPARE(doc.rtfText->RightMargin(), doc.rtfText->Width() - 400.0f);
    QCOMPARE(doc.rtfText->objectName(), QString("rtfText"));
}

void tst_frmDocument::captionInSubWindow()
{
    QMdiArea area;
    auto *doc = new frmDocument;
    QMdiSubWindow *sub = area.addSubWindow(doc);
    doc->setCaption(QString::fromUtf16(u"Mirvo N\u00b0 1"));
    QCOMPARE(doc->Caption(), QString::fromUtf16(u"Mirvo N\u00b0 1"));
    QCOMPARE(sub->windowTitle(), QString::fromUtf16(u"Mirvo N\u00b0 1"));
    doc->setCaption("/home/maestra/testo.mrv");
    QCOMPARE(sub->windowTitle(), QString("/home/maestra/testo.mrv"));
}

void tst_frmDocument::selChangeShowsFormatting_data()
{
    // "aaa bbb ccc\r\nddd\r\neee": bbb bold and underlined; paragraph 0
    // centred, 1 left, 2 right.
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("buttons");
    QTest::newRow("caret inside bold underlined centred text") << 5 << 5 << "101010";
    QTest::newRow("half bold selection") << 2 << 6 << "000010";
    QTest::newRow("paragraphs with different alignments") << 2 << 14 << "000000";
    QTest::newRow("right-aligned paragraph") << 17 << 18 << "000001";
    QTest::newRow("left paragraph") << 13 << 13 << "000100";
}

void tst_frmDocument::selChangeShowsFormatting()
{
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QString, buttons);
    frmDocument doc;
    doc.rtfText->setText("aaa bbb ccc\r\nddd\r\neee");
    format(doc.rtfText, 4, 7, true, true);
    align(doc.rtfText, 0, Qt::AlignHCenter);
    align(doc.rtfText, 2, Qt::AlignRight);
    setValues(buttons == "000000" ? "111111" : "000000");
    select(doc.rtfText, anchor, position);
    QCOMPARE(values(), buttons);
}

void tst_frmDocument::toggleWhollyBoldAndBack()
{
    frmDocument doc;
    RichTextBox *box = doc.rtfText;
    box->setText("uno due");
    format(box, 4, 7, true, false);
    select(box, 4, 7);
    QCOMPARE(button("Bold")->Value(), 1);
    ToggleAttribute(box, CharAttribute::Bold, button("Bold"));
    QCOMPARE(box->SelBold(), std::optional<bool>(false));
    QCOMPARE(button("Bold")->Value(), 0);
    ToggleAttribute(box, CharAttribute::Bold, button("Bold"));
    QCOMPARE(box->SelBold(), std::optional<bool>(true));
    QCOMPARE(button("Bold")->Value(), 1);
    QCOMPARE(box->Text(), QString("uno due"));
    // The other attributes toggle their own button only.
    ToggleAttribute(box, CharAttribute::Italic, button("Italic"));
    ToggleAttribute(box, CharAttribute::Underline, button("Underline"));
    QCOMPARE(values().left(3), QString("111"));
    QCOMPARE(box->SelItalic(), std::optional<bool>(true));
    QCOMPARE(box->SelUnderline(), std::optional<bool>(true));
}

void tst_frmDocument::toggleMixedSelection()
{
    frmDocument doc;
    RichTextBox *box = doc.rtfText;
    box->setText("uno due");
    format(box, 4, 7, true, false);
    select(box, 0, 7);
    button("Bold")->setValue(1);
    ToggleAttribute(box, CharAttribute::Bold, button("Bold"));
    // Null written back: the mix stays, the button ends released.
    QCOMPARE(box->SelBold(), std::optional<bool>());
    QCOMPARE(button("Bold")->Value(), 0);
    select(box, 4, 7);
    QCOMPARE(box->SelBold(), std::optional<bool>(true));
    select(box, 0, 3);
    QCOMPARE(box->SelBold(), std::optional<bool>(false));
}

void tst_frmDocument::toggleAtCaret()
{
    frmDocument doc;
    doc.show();
    QVERIFY(QTest::qWaitForWindowExposed(&doc));
    RichTextBox *box = doc.rtfText;
    box->setText("ab");
    select(box, 1, 1);
    ToggleAttribute(box, CharAttribute::Bold, button("Bold"));
    QCOMPARE(button("Bold")->Value(), 1);
    QTest::keyClicks(box, "X");
    select(box, 1, 2);
    QCOMPARE(box->SelText(), QString("X"));
    QCOMPARE(box->SelBold(), std::optional<bool>(true));
}

void tst_frmDocument::alignmentTakesEffectButtonsFollowLater()
{
    frmDocument doc;
    RichTextBox *box = doc.rtfText;
    box->setText("riga uno\r\nriga due");
    select(box, 2, 2);
    QCOMPARE(values(), QString("000100"));
    SetAlignment(box, 1);
    QCOMPARE(box->SelAlignment(), std::optional<int>(1));
    QCOMPARE(box->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(values(), QString("000100"));   // no button touched yet
    select(box, 3, 3);
    QCOMPARE(values(), QString("000001"));
    SetAlignment(box, 2);
    select(box, 4, 4);
    QCOMPARE(values(), QString("000010"));
    SetAlignment(box, 0);
    select(box, 5, 5);
    QCOMPARE(values(), QString("000100"));
}

void tst_frmDocument::lastChangedDocumentWins()
{
    QMdiArea area;
    auto *plain = new frmDocument;
    auto *bold = new frmDocument;
    area.addSubWindow(plain);
    QMdiSubWindow *boldSub = area.addSubWindow(bold);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    plain->rtfText->setText("testo semplice");
    bold->rtfText->setText("testo grassetto");
    format(bold->rtfText, 0, 15, true, false);
    align(bold->rtfText, 0, Qt::AlignHCenter);

    select(bold->rtfText, 3, 3);
    QCOMPARE(values(), QString("100010"));
    select(plain->rtfText, 3, 3);
    QCOMPARE(values(), QString("000100"));
    // Activating the other document refreshes nothing.
    area.setActiveSubWindow(boldSub);
    QCOMPARE(values(), QString("000100"));
    select(bold->rtfText, 5, 5);
    QCOMPARE(values(), QString("100010"));
}

void tst_frmDocument::noDocument()
{
    setValues("101010");
    for (CharAttribute a : {CharAttribute::Bold, CharAttribute::Italic, CharAttribute::Underline})
        ToggleAttribute(nullptr, a, button(kKeys[int(a)]));
    QCOMPARE(values(), QString("101010"));
    QVERIFY_THROWS_EXCEPTION(ControlError, SetAlignment(nullptr, 1));
    QCOMPARE(values(), QString("101010"));
}

QTEST_MAIN(tst_frmDocument)
#include "tst_frmdocument.moc"
