#include "platform/DeferredIconStyle.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <optional>

namespace {
// Stands for one standard icon of a style until it is first needed, then
// answers with the icon the style gives.
class DeferredIconEngine : public QIconEngine {
public:
    DeferredIconEngine(const QStyle *style, QStyle::StandardPixmap which, const QStyleOption *option,
                       const QWidget *widget)
        : m_style(const_cast<QStyle *>(style)), m_widget(const_cast<QWidget *>(widget)), m_which(which)
    {
        // The caller's option lives on its stack: keep a copy of its common
        // part (direction, state, palette), marked as a plain option so that
        // no style takes it for the subclass it was cut from.
        if (option) {
            m_option = *option;
            m_option->type = QStyleOption::SO_Default;
            m_option->version = QStyleOption::Version;
        }
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    QIconEngine *clone() const override { return new DeferredIconEngine(*this); }

private:
    QIcon &icon()
    {
        if (!m_loaded) {
            m_loaded = true;
            // The style may be gone by now (the application changed it);
            // then the application's current one answers.
            const QStyle *style = m_style ? m_style.data() : QApplication::style();
            const QStyleOption *option = m_option ? &*m_option : nullptr;
            if (auto *deferred = qobject_cast<const DeferredIconStyle *>(style))
                m_icon = deferred->baseStyle()->standardIcon(m_which, option, m_widget);
            else if (style)
                m_icon = style->standardIcon(m_which, option, m_widget);
        }
        return m_icon;
    }

    QPointer<QStyle> m_style;
    QPointer<QWidget> m_widget;
    QStyle::StandardPixmap m_which;
    std::optional<QStyleOption> m_option;
    bool m_loaded = false;
    QIcon m_icon;
};
}

DeferredIconStyle::DeferredIconStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

DeferredIconStyle::DeferredIconStyle(QStyle *base) : QProxyStyle(base) {}

QIcon DeferredIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                                      const QWidget *widget) const
{
    return QIcon(new DeferredIconEngine(this, standardIcon, option, widget));
}

void UseDeferredIconStyle()
{
    if (!qobject_cast<DeferredIconStyle *>(QApplication::style()))
        QApplication::setStyle(new DeferredIconStyle);
}
