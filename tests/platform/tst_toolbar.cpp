// The toolbar control: plain buttons keep their look on a click, the
// alignment group presses the clicked member, ButtonClick comes once per click.
#include "platform/Toolbar.h"
#include "BakedIcons.h"
#include "platform/ToolbarIcons.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QDir>
#include <QPainter>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTest>
#include <QApplication>
#include <QStyle>
#include <cmath>

namespace {
struct Entry {
    const char *key;
    const char *tip;
    int picture;
    bool group;
};
// The definition the program builds: 16 buttons, 7 separators (key nullptr).
const Entry kEntries[] = {
    {"New", "Nuovo", 1, false},        {"Open", "Apri", 2, false},
    {"Save", "Salva", 3, false},       {nullptr, nullptr, 0, false},
    {"Print", "Stampa", 4, false},     {nullptr, nullptr, 0, false},
    {"Cut", "Taglia", 5, false},       {"Copy", "Copia", 6, false},
    {"Paste", "Incolla", 7, false},    {nullptr, nullptr, 0, false},
    {"Bold", "Grassetto", 8, false},   {"Italic", "Corsivo", 9, false},
    {"Underline", "Sottolineato", 10, false}, {nullptr, nullptr, 0, false},
    {"Align Left", "Allinea a sinistra", 11, true},
    {"Center", "Allinea al centro", 12, true},
    {"Align Right", "Allinea  a destra", 13, false}, {nullptr, nullptr, 0, false},
    {"split", "Segnaposto", 14, false}, {nullptr, nullptr, 0, false},
    {"mirvo", "Mirvo", 15, false},     {nullptr, nullptr, 0, false},
    {"trita", "Tritafrase", 16, false},
};
}

class TstToolbar : public QObject {
    Q_OBJECT
    Toolbar *bar = nullptr;
    QWidget *window = nullptr;

    ToolbarButton *button(const char *key) { return bar->Buttons(QString::fromLatin1(key)); }

private slots:
    void init()
    {
        window = new QWidget;
        bar = new Toolbar(window);
        for (const Entry &e : kEntries) {
            if (!e.key)
                bar->addSeparatorEntry();
            else
                bar->addButton(QString::fromLatin1(e.key), QString::fromUtf8(e.tip), ToolbarIcon(e.picture),
                               e.group ? ToolbarButton::Style::Group : ToolbarButton::Style::Plain);
        }
        bar->resize(700, 30);
        window->resize(700, 40);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanup()
    {
        delete window;
        window = nullptr;
        bar = nullptr;
    }

    void entriesInOrder()
    {
        QCOMPARE(bar->entries().size(), 23);
        QCOMPARE(bar->buttons().size(), 16);
        for (int i = 0; i < 23; ++i) {
            ToolbarButton *b = bar->entries().at(i);
            if (!kEntries[i].key) {
                QVERIFY2(!b, qPrintable(QString::number(i)));
                continue;
            }
            QVERIFY(b);
            QCOMPARE(b->Key(), QString::fromLatin1(kEntries[i].key));
            QCOMPARE(b->objectName(), b->Key());
            QCOMPARE(b->Value(), 0);
            QVERIFY(b->isEnabled());
            QVERIFY(b->isVisible());
        }
    }

    void plainButtonStaysReleased_data()
    {
        QTest::addColumn<QString>("key");
        for (const Entry &e : kEntries)
            if (e.key && !e.group)
                QTest::newRow(e.key) << QString::fromLatin1(e.key);
    }
    void plainButtonStaysReleased()
    {
        QFETCH(QString, key);
        ToolbarButton *b = bar->Buttons(key);
        QVERIFY(b);
        QSignalSpy spy(bar, &Toolbar::ButtonClick);
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(b->Value(), 0);
        QVERIFY(!b->isChecked());
        b->click();
        QCOMPARE(b->Value(), 0);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).value<ToolbarButton *>(), b);
        QCOMPARE(spy.at(1).at(0).value<ToolbarButton *>(), b);
    }

    void plainButtonKeepsPressedLookOnClick()
    {
        // A pressed look set by the program survives the user's click.
        ToolbarButton *bold = button("Bold");
        bold->setValue(1);
        QTest::mouseClick(bold, Qt::LeftButton);
        QCOMPARE(bold->Value(), 1);
    }

    void setValuePressesAndReleases_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("plain Bold") << "Bold";
        QTest::newRow("plain Align Right") << "Align Right";
        QTest::newRow("group Align Left") << "Align Left";
        QTest::newRow("group Center") << "Center";
    }
    void setValuePressesAndReleases()
    {
        QFETCH(QString, key);
        ToolbarButton *b = bar->Buttons(key);
        QSignalSpy spy(bar, &Toolbar::ButtonClick);
        b->setValue(1);
        QCOMPARE(b->Value(), 1);
        QVERIFY(b->isChecked());
        b->setValue(1);
        QCOMPARE(b->Value(), 1);
        b->setValue(0);
        QCOMPARE(b->Value(), 0);
        QVERIFY(!b->isChecked());
        b->setValue(0);
        QCOMPARE(b->Value(), 0);
        QCOMPARE(spy.count(), 0); // only clicks are reported
    }

    void groupClickPressesClickedReleasesOther()
    {
        ToolbarButton *left = button("Align Left");
        ToolbarButton *center = button("Center");
        QTest::mouseClick(center, Qt::LeftButton);
        QCOMPARE(center->Value(), 1);
        QCOMPARE(left->Value(), 0);
        QTest::mouseClick(left, Qt::LeftButton);
        QCOMPARE(left->Value(), 1);
        QCOMPARE(center->Value(), 0);
        // A click on the pressed member leaves it pressed.
        QTest::mouseClick(left, Qt::LeftButton);
        QCOMPARE(left->Value(), 1);
        QCOMPARE(center->Value(), 0);
    }

    void groupSetValue()
    {
        ToolbarButton *left = button("Align Left");
        ToolbarButton *center = button("Center");
        left->setValue(1);
        center->setValue(1);
        QCOMPARE(center->Value(), 1);
        QCOMPARE(left->Value(), 0);
        // The program may release the pressed member: both released.
        center->setValue(0);
        QCOMPARE(center->Value(), 0);
        QCOMPARE(left->Value(), 0);
        // After that the group still works on a click.
        QTest::mouseClick(left, Qt::LeftButton);
        QCOMPARE(left->Value(), 1);
        QCOMPARE(center->Value(), 0);
        QTest::mouseClick(center, Qt::LeftButton);
        QCOMPARE(center->Value(), 1);
        QCOMPARE(left->Value(), 0);
    }

    void alignRightOutsideGroup()
    {
        ToolbarButton *left = button("Align Left");
        ToolbarButton *center = button("Center");
        ToolbarButton *right = button("Align Right");
        QVERIFY(!right->group());
        QVERIFY(left->group() && left->group() == center->group());
        QCOMPARE(left->group()->buttons().size(), 2);
        QTest::mouseClick(center, Qt::LeftButton);
        QTest::mouseClick(right, Qt::LeftButton);
        QCOMPARE(center->Value(), 1);
        QCOMPARE(left->Value(), 0);
        QCOMPARE(right->Value(), 0);
        // Pressing Align Right by program does not touch the group either.
        right->setValue(1);
        QCOMPARE(center->Value(), 1);
        QCOMPARE(right->Value(), 1);
    }

    void buttonClickAfterGroupUpdate()
    {
        ToolbarButton *left = button("Align Left");
        ToolbarButton *center = button("Center");
        left->setValue(1);
        int seenCenter = -1, seenLeft = -1;
        connect(bar, &Toolbar::ButtonClick, this, [&](ToolbarButton *) {
            seenCenter = center->Value();
            seenLeft = left->Value();
        });
        QSignalSpy spy(bar, &Toolbar::ButtonClick);
        QTest::mouseClick(center, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<ToolbarButton *>(), center);
        QCOMPARE(seenCenter, 1);
        QCOMPARE(seenLeft, 0);
    }

    void keyboardActivationIsOneClick()
    {
        ToolbarButton *b = button("Save");
        QSignalSpy spy(bar, &Toolbar::ButtonClick);
        b->animateClick();
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(b->Value(), 0);
    }

    void buttonsLookupIsExact_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("found");
        QTest::newRow("exact New") << "New" << true;
        QTest::newRow("exact Align Right") << "Align Right" << true;
        QTest::newRow("exact trita") << "trita" << true;
        QTest::newRow("lower case new") << "new" << false;
        QTest::newRow("upper case Split") << "Split" << false;
        QTest::newRow("trailing space") << "New " << false;
        QTest::newRow("leading space") << " New" << false;
        QTest::newRow("two spaces") << "Align  Right" << false;
        QTest::newRow("tooltip instead of key") << "Nuovo" << false;
        QTest::newRow("empty") << "" << false;
    }
    void buttonsLookupIsExact()
    {
        QFETCH(QString, key);
        QFETCH(bool, found);
        ToolbarButton *b = bar->Buttons(key);
        QCOMPARE(b != nullptr, found);
        if (b)
            QCOMPARE(b->Key(), key);
    }

    void accessibleNamesAndTooltips()
    {
        for (const Entry &e : kEntries) {
            if (!e.key)
                continue;
            ToolbarButton *b = button(e.key);
            const QString tip = QString::fromUtf8(e.tip);
            QCOMPARE(b->toolTip(), tip);
            QCOMPARE(b->accessibleName(), tip);
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(b);
            QVERIFY(iface);
            QCOMPARE(iface->text(QAccessible::Name), tip);
        }
        // The two spaces are kept.
        QCOMPARE(button("Align Right")->accessibleName(), QStringLiteral("Allinea  a destra"));
    }

    void sizeAndPicture()
    {
        const double scale = twipsScale();
        for (ToolbarButton *b : bar->buttons()) {
            QCOMPARE(b->size(), QSize(qRound(23 * scale), qRound(22 * scale)));
            QCOMPARE(b->iconSize(), QSize(qRound(16 * scale), qRound(16 * scale)));
            QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
            QVERIFY(!b->icon().isNull());
        }
    }

    void visibleHidesWholeBar()
    {
        bar->setVisible(false);
        QVERIFY(!bar->isVisible());
        QVERIFY(!button("New")->isVisible());
        bar->setVisible(true);
        QVERIFY(bar->isVisible());
        QVERIFY(button("New")->isVisible());
    }

    void pictureList()
    {
        const char *keys[] = {"New", "Open", "Save", "Print", "Cut", "Copy", "Paste", "Bold",
                              "Italic", "Underline", "Align Left", "Center", "Align Right"};
        QStringList paths;
        for (int n = 1; n <= ToolbarIconCount; ++n) {
            QCOMPARE(ToolbarIconKey(n), n <= 13 ? QString::fromLatin1(keys[n - 1]) : QString());
            const QString path = ToolbarIconPath(n);
            QVERIFY2(QSvgRenderer(path).isValid(), qPrintable(path));
            QCOMPARE(QSvgRenderer(path).viewBox(), QRect(0, 0, 16, 16));
            QVERIFY(!ToolbarIcon(n).isNull());
            QVERIFY(!ToolbarIcon(n).pixmap(16, 16).isNull());
            paths << path;
        }
        paths.removeDuplicates();
        QCOMPARE(paths.size(), 16);
        QVERIFY(ToolbarIcon(0).isNull());
        QVERIFY(ToolbarIcon(17).isNull());
        QVERIFY(ToolbarIconKey(0).isEmpty());
        QVERIFY(QSvgRenderer(BackgroundPicturePath()).isValid());
        QCOMPARE(QSvgRenderer(BackgroundPicturePath()).viewBox(), QRect(0, 0, 16, 16));
        QVERIFY(!ApplicationIcon().isNull());
    }

    // The pixels baked in at build time are the drawings themselves, at
    // every size they were rendered at.
    void bakedPicturesMatchDrawings_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < BakedPictureCount; ++i)
            QTest::addRow("%s-%d", BakedPictures[i].name, BakedPictures[i].size) << i;
    }

    void bakedPicturesMatchDrawings()
    {
        QFETCH(int, index);
        const BakedPicture &p = BakedPictures[index];
        QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(p.name)));
        QVERIFY(renderer.isValid());
        QImage drawn(p.size, p.size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const QImage baked(reinterpret_cast<const uchar *>(p.pixels), p.size, p.size,
                           QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(baked, drawn);
    }

    void everyDrawingIsBaked()
    {
        QDir icons(QStringLiteral(":/icons"));
        const QStringList drawings = icons.entryList({QStringLiteral("*.svg")});
        QCOMPARE(drawings.size(), 18);
        for (const QString &file : drawings) {
            const QByteArray name = file.chopped(4).toLatin1();
            QList<int> sizes;
            for (int i = 0; i < BakedPictureCount; ++i)
                if (name == BakedPictures[i].name)
                    sizes << BakedPictures[i].size;
            QVERIFY2(sizes.size() >= 4, name.constData());
            QVERIFY2(sizes.contains(16) && sizes.contains(32) && sizes.contains(48), name.constData());
        }
    }

    // High-density screens get the sharp 2x rendering, not a blown-up 1x.
    void iconsServeDevicePixelRatios_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("devicePixels");
        QTest::newRow("1x") << 1.0 << 16;
        QTest::newRow("1.5x") << 1.5 << 24;
        QTest::newRow("2x") << 2.0 << 32;
        QTest::newRow("3x") << 3.0 << 48;
    }

    void iconsServeDevicePixelRatios()
    {
        QFETCH(qreal, ratio);
        QFETCH(int, devicePixels);
        for (int n = 1; n <= ToolbarIconCount; ++n) {
            const QPixmap pixmap = ToolbarIcon(n).pixmap(QSize(16, 16), ratio);
            QCOMPARE(pixmap.size(), QSize(devicePixels, devicePixels));
            QVERIFY(ToolbarIcon(n).availableSizes().contains(QSize(devicePixels, devicePixels)));
        }
        QCOMPARE(BackgroundPicture().pixmap(QSize(16, 16), ratio).size(), QSize(devicePixels, devicePixels));
        QVERIFY(ApplicationIcon().availableSizes().contains(QSize(64, 64)));
    }

    // On a light and on a dark palette, enough of every picture stands out
    // from the toolbar's background to be told at a glance: a contrast of
    // at least 3 to 1 (the usual floor for graphics) over a tenth of its
    // square, at the two sizes the toolbar shows.
    void picturesLegibleOnLightAndDark_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("picture");
        QTest::addColumn<int>("size");
        for (bool dark : {false, true})
            for (int n = 1; n <= ToolbarIconCount; ++n)
                for (int size : {16, 32})
                    QTest::addRow("%s %s %d", dark ? "dark" : "light", qPrintable(ToolbarIconPath(n).mid(8)), size)
                        << dark << n << size;
    }

    void picturesLegibleOnLightAndDark()
    {
        QFETCH(bool, dark);
        QFETCH(int, picture);
        QFETCH(int, size);
        const QPalette before = QGuiApplication::palette();
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
        const QColor background = QGuiApplication::palette().color(QPalette::Window);

        QImage shown(size, size, QImage::Format_RGB32);
        shown.fill(background);
        QPainter painter(&shown);
        painter.drawPixmap(0, 0, ToolbarIcon(picture).pixmap(size, size));
        painter.end();
        int standingOut = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (contrast(shown.pixelColor(x, y), background) >= 3.0)
                    ++standingOut;
        const double share = double(standingOut) / (size * size);
        QVERIFY2(share >= 0.1, qPrintable(QStringLiteral("%1% of the picture stands out").arg(share * 100, 0, 'f', 0)));
    }

private:
    // A dark desktop's palette (Breeze Dark's window and text colours).
    static QPalette darkPalette()
    {
        QPalette p(QColor(49, 54, 59), QColor(49, 54, 59));
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            p.setColor(role, QColor(252, 252, 252));
        p.setColor(QPalette::Base, QColor(35, 38, 41));
        return p;
    }

    // The contrast ratio of two colours, from their relative luminance.
    static double contrast(const QColor &a, const QColor &b)
    {
        auto luminance = [](const QColor &c) {
            auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }

    double twipsScale() const { return bar->logicalDpiX() / 96.0; }
};

QTEST_MAIN(TstToolbar)
#include "tst_toolbar.moc"
