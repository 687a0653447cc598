#include "app/StatusBar.h"

#include "platform/Twips.h"

#include <QLabel>
#include <QLocale>
#include <QTimer>

namespace {
constexpr float PanelMinWidth = 1440;
constexpr float BarHeight = 270;

QLabel *makePanel(QWidget *parent, const QString &name, Qt::Alignment align)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(align | Qt::AlignVCenter);
    label->setMinimumWidth(twips::toPixelsX(PanelMinWidth, parent));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}
}

StatusBar::StatusBar(QWidget *parent, Clock clock)
    : QStatusBar(parent), m_clock(std::move(clock))
{
    setMinimumHeight(twips::toPixelsY(BarHeight, this));

    m_status = new QLabel(tr("Stato"), this);
    m_status->setObjectName(QStringLiteral("panel1"));
    m_status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    addWidget(m_status, 1);
    m_date = makePanel(this, QStringLiteral("panel2"), Qt::AlignHCenter);
    addPermanentWidget(m_date);
    m_time = makePanel(this, QStringLiteral("panel3"), Qt::AlignHCenter);
    addPermanentWidget(m_time);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, this, &StatusBar::refresh);
    refresh();
}

QLabel *StatusBar::panel(int panel) const
{
    switch (panel) {
    case 1: return m_status;
    case 2: return m_date;
    case 3: return m_time;
    default: return nullptr;
    }
}

QString StatusBar::panelText(int number) const
{
    const QLabel *label = panel(number);
    return label ? label->text() : QString();
}

// Shows the date and time, then sleeps until the next step that the short
// time format shows: the next full minute (when the date can change too), or
// the next second in a locale whose short format has seconds.
void StatusBar::refresh()
{
    const QDateTime now = m_clock();
    const QLocale locale;
    m_date->setText(locale.toString(now.date(), QLocale::ShortFormat));
    m_time->setText(locale.toString(now.time(), QLocale::ShortFormat));
    const bool showsSeconds = locale.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('s'));
    const int step = showsSeconds ? 1000 : 60'000;
    const int intoStep = (now.time().second() * 1000 + now.time().msec()) % step;
    m_timer->start(step - intoStep + 20);
}
