// Twips and pixels through the screen's logical resolution.
#include "platform/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <cmath>

class TstTwips : public QObject {
    Q_OBJECT
    double dpi() const { return QGuiApplication::primaryScreen()->logicalDotsPerInchX(); }

private slots:
    void toPixels_data()
    {
        QTest::addColumn<float>("twips");
        QTest::addColumn<int>("pixels");
        QTest::newRow("one inch") << 1440.0f << 96;
        QTest::newRow("default left 1000") << 1000.0f << 67;
        QTest::newRow("default width 6500") << 6500.0f << 433;
        QTest::newRow("status bar 270") << 270.0f << 18;
        QTest::newRow("button width 345") << 345.0f << 23;
        QTest::newRow("zero") << 0.0f << 0;
        QTest::newRow("negative, off screen left") << -120.0f << -8;
    }
    void toPixels()
    {
        QFETCH(float, twips);
        QFETCH(int, pixels);
        if (dpi() != 96.0)
            QSKIP("the table is for a 96 dpi screen");
        QCOMPARE(twips::toPixelsX(twips), pixels);
        QCOMPARE(twips::toPixelsY(twips), pixels);
        // Back to twips lands within half a pixel (7.5 twips) of where it started.
        QVERIFY(std::fabs(twips::fromPixelsX(pixels) - twips) <= 7.5f);
        QVERIFY(std::fabs(twips::fromPixelsY(pixels) - twips) <= 7.5f);
    }

    void inchIsLogicalDpi()
    {
        QCOMPARE(twips::toPixelsX(1440.0f), int(std::lround(dpi())));
        QCOMPARE(twips::fromPixelsX(int(std::lround(dpi()))), 1440.0f);
        QCOMPARE(twips::logicalDpiX(nullptr), dpi());
    }
};

QTEST_MAIN(TstTwips)
#include "tst_twips.moc"
