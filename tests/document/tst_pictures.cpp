// Pictures through the reader, the editor and the writer: their own bytes
// written back unchanged, shown at the file's size, decoded no larger than
// shown, a placeholder for what Qt cannot draw, never part of Text, and
// carried by SelRTF from one control to another.
#include "document/RichTextBox.h"
#include "docfile/DocumentFile.h"
#include "docfile/Pictures.h"
#include "docfile/RtfAdapter.h"
#include "rtf/Rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

QImage gradient(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, Qt::red);
    g.setColorAt(1, Qt::blue);
    p.fillRect(image.rect(), g);
    return image;
}

// Every picture of a model, in order.
QList<model::Picture> picturesOf(const rtf::Document &d)
{
    QList<model::Picture> out;
    for (const rtf::Paragraph &p : d.paragraphs)
        for (const rtf::Run &r : d.runsOf(p))
            if (d.formatOf(r).picture >= 0)
                for (qsizetype k = 0; k < r.length; ++k)
                    out << d.pictures.at(d.formatOf(r).picture);
    return out;
}

QByteArray pictRtf(const QByteArray &words, const QByteArray &bytes)
{
    return "{\\rtf1\\ansi Prima {\\*\\shppict{\\pict" + words + "\n" + bytes.toHex() + "}}{\\nonshppict{\\pict\\wmetafile8 0100}} dopo.\\par}";
}

} // namespace

class tst_Pictures : public QObject {
    Q_OBJECT
private slots:
    void bytesComeBackUnchanged_data();
    void bytesComeBackUnchanged();
    void photoDecodedAtShownSize();
    void placeholderKeepsSize();
    void travelsThroughSelRtf();
    void rawBytesInAGroupOfThePicture();
    void boundsOfHostileInput_data();
    void boundsOfHostileInput();
};

void tst_Pictures::bytesComeBackUnchanged_data()
{
    QTest::addColumn<QByteArray>("words");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSizeF>("shown"); // pixels at 96 per inch
    QTest::addColumn<bool>("drawn");
    const QImage small = gradient(40, 30);
    QTest::newRow("png at its goal size") << QByteArray("\\pngblip\\picw40\\pich30\\picwgoal1200\\pichgoal900")
                                          << encoded(small, "PNG") << QSizeF(80, 60) << true;
    QTest::newRow("jpeg scaled") << QByteArray("\\jpegblip\\picw40\\pich30\\picwgoal600\\pichgoal450\\picscalex50\\picscaley200")
                                 << encoded(small, "JPEG") << QSizeF(20, 60) << true;
    QTest::newRow("full size scaled down, as LibreOffice writes")
        << QByteArray("\\jpegblip\\picw4000\\pich3000\\picwgoal60000\\pichgoal45000\\picscalex11\\picscaley11")
        << encoded(small, "JPEG") << QSizeF(440, 330) << true;
    QTest::newRow("png without sizes takes its own") << QByteArray("\\pngblip") << encoded(small, "PNG") << QSizeF(40, 30)
                                                     << true;
    // Metafiles give hundredths of a millimetre: 2540 is an inch.
    QTest::newRow("wmf, a placeholder") << QByteArray("\\wmetafile8\\picw2540\\pich1270") << QByteArray("\x01\x00\x09\x00", 4)
                                        << QSizeF(96, 48) << false;
    QTest::newRow("emf, a placeholder") << QByteArray("\\emfblip\\picwgoal1440\\pichgoal1440") << QByteArray("\x01\0\0\0xyz", 7)
                                        << QSizeF(96, 96) << false;
    QTest::newRow("png that does not decode") << QByteArray("\\pngblip\\picwgoal300\\pichgoal150")
                                              << QByteArray("\x89PNG broken") << QSizeF(20, 10) << false;
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    QTest::newRow("dib, every byte value") << QByteArray("\\dibitmap0\\picw10\\pich10") << all << QSizeF(10, 10) << false;
}

// Read into a document, shown at its size, written back with the same
// bytes; the words around it are Text, the picture is not.
void tst_Pictures::bytesComeBackUnchanged()
{
    QFETCH(QByteArray, words);
    QFETCH(QByteArray, bytes);
    QFETCH(QSizeF, shown);
    QFETCH(bool, drawn);
    const rtf::ReadResult r = rtf::read(pictRtf(words, bytes));
    QVERIFY(!r.dropped.any());
    QCOMPARE(picturesOf(r.document).size(), 1);
    QCOMPARE(picturesOf(r.document).first().data, bytes);

    RichTextBox box;
    docfile::SetModel(*box.document(), r.document);
    QCOMPARE(box.Text(), QStringLiteral("Prima  dopo."));
    // The object's place: the 7th character of the paragraph.
    const QTextBlock b = box.document()->begin();
    const QTextCharFormat f = [&] {
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().objectType() == kPictureObject)
                return it.fragment().charFormat();
        return QTextCharFormat();
    }();
    QCOMPARE(f.objectType(), kPictureObject);
    auto *handler = box.document()->findChild<PictureHandler *>();
    QVERIFY(handler);
    QImage screen(10, 10, QImage::Format_RGB32);
    box.document()->documentLayout()->setPaintDevice(&screen);
    const QSizeF size = handler->intrinsicSize(box.document(), 0, f);
    QVERIFY2(qAbs(size.width() - shown.width() * screen.logicalDpiX() / 96.0) < 0.6, qPrintable(QString::number(size.width())));
    QVERIFY2(qAbs(size.height() - shown.height() * screen.logicalDpiY() / 96.0) < 0.6, qPrintable(QString::number(size.height())));
    QCOMPARE(!DecodedPicture(*PictureOf(f)).isNull(), drawn);

    const rtf::ReadResult again = rtf::read(docfile::ToRtf(*box.document()));
    QCOMPARE(again.problems.size(), 0);
    const QList<model::Picture> back = picturesOf(again.document);
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first(), picturesOf(r.document).first());
    QCOMPARE(again.document.plainText(), QStringLiteral("Prima  dopo."));
}

// A photo of a camera's resolution shown at 12 cm is decoded at twice the
// pixels shown, not at its own 4000 by 3000.
void tst_Pictures::photoDecodedAtShownSize()
{
    model::Picture p;
    p.kind = model::PictureKind::Jpeg;
    p.data = encoded(gradient(4000, 3000), "JPEG", 80);
    p.width = 4000;
    p.height = 3000;
    p.goalWidth = 6804; // 12 cm
    p.goalHeight = 5103;
    const QImage image = DecodedPicture(p);
    QVERIFY(!image.isNull());
    QVERIFY2(image.width() <= 2 * 454 + 1 && image.width() >= 2 * 453, qPrintable(QString::number(image.width())));
    QVERIFY(image.height() <= 2 * 341);
    // The colours are the photo's.
    const QColor corner = image.pixelColor(2, 2);
    QVERIFY2(corner.red() > 200 && corner.blue() < 60, qPrintable(corner.name()));
}

// What cannot be drawn takes its place and size in the layout all the same,
// and painting it draws a frame.
void tst_Pictures::placeholderKeepsSize()
{
    RichTextBox box;
    const rtf::ReadResult r = rtf::read(pictRtf("\\wmetafile8\\picwgoal1440\\pichgoal2880", QByteArray("\x01\x00\x09\x00", 4)));
    docfile::SetModel(*box.document(), r.document);
    box.document()->setTextWidth(400);
    QImage page(400, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    box.document()->drawContents(&painter);
    painter.end();
    // A frame a line high at least 96 pixels (an inch) tall: the layout is taller than two inches.
    QVERIFY2(box.document()->size().height() > 190, qPrintable(QString::number(box.document()->size().height())));
    int grey = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            grey += page.pixelColor(x, y) == QColor(0xF4, 0xF4, 0xF4);
    QVERIFY2(grey > 96 * 150, qPrintable(QString::number(grey)));
}

// Copy and paste between documents go through SelRTF: the picture's bytes arrive.
void tst_Pictures::travelsThroughSelRtf()
{
    const QByteArray png = encoded(gradient(20, 20), "PNG");
    RichTextBox from, to;
    docfile::SetModel(*from.document(), rtf::read(pictRtf("\\pngblip\\picwgoal300\\pichgoal300", png)).document);
    from.selectAll();
    const QString copied = from.SelRTF();
    to.setText(QStringLiteral("Qui: "));
    QTextCursor end = to.textCursor();
    end.movePosition(QTextCursor::End);
    to.setTextCursor(end);
    to.setSelRTF(copied);
    const QList<model::Picture> pasted = picturesOf(ToModel(*to.document()));
    QCOMPARE(pasted.size(), 1);
    QCOMPARE(pasted.first().data, png);
    QCOMPARE(to.Text(), QStringLiteral("Qui: Prima  dopo."));
}

// \bin bytes in a plain group of the picture are its data (rtf.js writes
// them so); in a \* group they are not.
void tst_Pictures::rawBytesInAGroupOfThePicture()
{
    const QByteArray png = encoded(gradient(8, 6), "PNG");
    const QByteArray bin = "\\bin" + QByteArray::number(png.size()) + ' ' + png;
    const rtf::ReadResult plain = rtf::read("{\\rtf1{\\pict\\pngblip {" + bin + "}}}");
    QCOMPARE(picturesOf(plain.document).size(), 1);
    QCOMPARE(picturesOf(plain.document).first().data, png);
    const rtf::ReadResult starred = rtf::read("{\\rtf1{\\pict\\pngblip {\\*\\x{" + bin + "}}89}}");
    QCOMPARE(picturesOf(starred.document).size(), 1);
    QCOMPARE(picturesOf(starred.document).first().data, QByteArray("\x89"));
}

void tst_Pictures::boundsOfHostileInput_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("width");  // shown, twips
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("problem");
    QTest::newRow("a billion pixels") << QByteArray("{\\rtf1{\\pict\\pngblip\\picw1000000000\\pich1000000000 89}}")
                                      << model::kMaxPictureTwips << model::kMaxPictureTwips << true;
    QTest::newRow("negative sizes and scales")
        << QByteArray("{\\rtf1{\\pict\\pngblip\\picwgoal-100\\pichgoal1440\\picscalex-5\\picscaley99999 89}}") << 0
        << model::kMaxPictureTwips << true;
    // A picture a few pixels wide shown at 4 cm: a large scale, a small size.
    QTest::newRow("a tiny picture's pixels scaled up")
        << QByteArray("{\\rtf1{\\pict\\pngblip\\picw4\\pich2\\picscalex3780\\picscaley3780 89}}") << 2268 << 1134 << false;
    QTest::newRow("a tiny picture's wanted size scaled up")
        << QByteArray("{\\rtf1{\\pict\\pngblip\\picw4\\pich2\\picwgoal60\\pichgoal30\\picscalex3780\\picscaley100000 89}}")
        << 2268 << 30000 << false;
    QTest::newRow("a scale that makes kilometres")
        << QByteArray("{\\rtf1{\\pict\\pngblip\\picwgoal1440\\pichgoal1440\\picscalex2000000000\\picscaley100 89}}")
        << model::kMaxPictureTwips << 1440 << true;
    QTest::newRow("a scale beyond bounds on a picture whose size only its data gives")
        << QByteArray("{\\rtf1{\\pict\\pngblip\\picscalex2000000000\\picscaley50 89}}") << model::kMaxPictureTwips << 720
        << true;
    QTest::newRow("bin beyond the file") << QByteArray("{\\rtf1{\\pict\\jpegblip\\picwgoal720\\pichgoal720\\bin999999 ab}}")
                                         << 720 << 720 << true;
    QTest::newRow("nested groups and words passed over")
        << QByteArray("{\\rtf1{\\pict{\\*\\blipuid 0011}{\\*\\picprop{\\sp{\\sn a}{\\sv 1}}}\\pngblip\\picwgoal720\\pichgoal360 8950}}")
        << 720 << 360 << false;
}

void tst_Pictures::boundsOfHostileInput()
{
    QFETCH(QByteArray, rtf);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, problem);
    const rtf::ReadResult r = rtf::read(rtf);
    const QList<model::Picture> pics = picturesOf(r.document);
    QCOMPARE(pics.size(), 1);
    if (QByteArray(QTest::currentDataTag()) != "negative sizes and scales")
        QCOMPARE(pics.first().shownWidth(1440), width);
    QCOMPARE(pics.first().shownHeight(1440), height);
    QCOMPARE(!r.problems.isEmpty(), problem);
    // What is kept is bounded, not only what is shown.
    for (const auto &[goal, natural, scale] : {std::tuple(pics.first().goalWidth, pics.first().width, pics.first().scaleX),
                                               std::tuple(pics.first().goalHeight, pics.first().height, pics.first().scaleY)})
        QVERIFY(qint64(goal > 0 ? goal : natural * 15) * scale / 100 <= model::kMaxPictureGoal);
    QVERIFY(pics.first().data.size() <= rtf.size());
    QCOMPARE(rtf::read(rtf::write(r.document)).document, r.document);
}

QTEST_MAIN(tst_Pictures)
#include "tst_pictures.moc"
