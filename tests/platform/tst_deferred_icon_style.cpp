// The application style's standard icons: the same pictures as the style
// it wraps, read only when first used.
#include "platform/DeferredIconStyle.h"

#include <QApplication>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>

namespace {
// Fusion, counting the standard icons asked of it.
class CountingStyle : public QProxyStyle {
public:
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    mutable int asked = 0;
    QIcon standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const override
    {
        ++asked;
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

QImage picture(const QIcon &icon, int side = 16)
{
    return icon.pixmap(side, side).toImage();
}
}

class tst_deferred_icon_style : public QObject {
    Q_OBJECT
private slots:
    void readOnFirstUse()
    {
        auto *counting = new CountingStyle;
        DeferredIconStyle style(counting);
        const QIcon icon = style.standardIcon(QStyle::SP_TitleBarCloseButton);
        const QIcon copy = icon;
        QCOMPARE(counting->asked, 0);
        QVERIFY(!picture(copy).isNull());
        QCOMPARE(counting->asked, 1);
        QVERIFY(!picture(icon, 32).isNull());
        QVERIFY(!icon.isNull());
        QCOMPARE(counting->asked, 1);
    }

    void samePicturesAsTheWrappedStyle_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("title bar menu") << int(QStyle::SP_TitleBarMenuButton);
        QTest::newRow("title bar close") << int(QStyle::SP_TitleBarCloseButton);
        QTest::newRow("title bar restore") << int(QStyle::SP_TitleBarNormalButton);
        QTest::newRow("toolbar extension") << int(QStyle::SP_ToolBarHorizontalExtensionButton);
        QTest::newRow("message warning") << int(QStyle::SP_MessageBoxWarning);
        QTest::newRow("file dialog back") << int(QStyle::SP_FileDialogBack);
        QTest::newRow("dialog ok") << int(QStyle::SP_DialogOkButton);
        QTest::newRow("custom base") << int(QStyle::SP_CustomBase);
    }

    void samePicturesAsTheWrappedStyle()
    {
        QFETCH(int, which);
        const auto sp = QStyle::StandardPixmap(which);
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        DeferredIconStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
        const QIcon expected = fusion->standardIcon(sp);
        const QIcon deferred = style.standardIcon(sp);
        QCOMPARE(deferred.isNull(), expected.isNull());
        QCOMPARE(deferred.availableSizes(), expected.availableSizes());
        QCOMPARE(deferred.actualSize(QSize(16, 16)), expected.actualSize(QSize(16, 16)));
        QCOMPARE(picture(deferred), picture(expected));
        QCOMPARE(deferred.pixmap(QSize(16, 16), 2.0).toImage(), expected.pixmap(QSize(16, 16), 2.0).toImage());
        QCOMPARE(deferred.pixmap(16, 16, QIcon::Disabled).toImage(), expected.pixmap(16, 16, QIcon::Disabled).toImage());
    }

    // The caller's option is gone when the icon is first used; what it said
    // of the direction still counts.
    void optionOutlivesTheCall()
    {
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        DeferredIconStyle style(QStyleFactory::create(QStringLiteral("Fusion")));
        QIcon deferred;
        {
            QStyleOptionToolBar option;
            option.direction = Qt::RightToLeft;
            deferred = style.standardIcon(QStyle::SP_ArrowBack, &option);
        }
        QStyleOption rightToLeft;
        rightToLeft.direction = Qt::RightToLeft;
        QCOMPARE(picture(deferred), picture(fusion->standardIcon(QStyle::SP_ArrowBack, &rightToLeft)));
    }

    void styleGoneBeforeFirstUse()
    {
        auto *style = new DeferredIconStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        const QIcon icon = style->standardIcon(QStyle::SP_TitleBarCloseButton);
        delete style;
        QVERIFY(!picture(icon).isNull());
    }

    void installedOnceOverTheApplicationStyle()
    {
        const QString before = QApplication::style()->name();
        UseDeferredIconStyle();
        auto *installed = qobject_cast<DeferredIconStyle *>(QApplication::style());
        QVERIFY(installed);
        QCOMPARE(installed->baseStyle()->name(), before);
        UseDeferredIconStyle();
        QCOMPARE(QApplication::style(), installed);
        QVERIFY(!picture(QApplication::style()->standardIcon(QStyle::SP_TitleBarMenuButton)).isNull());
    }
};

QTEST_MAIN(tst_deferred_icon_style)
#include "tst_deferred_icon_style.moc"
