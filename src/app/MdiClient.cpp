#include "app/MdiClient.h"

#include "platform/ToolbarIcons.h"

#include <QIcon>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStyle>
#include <algorithm>

MdiClient::MdiClient(QWidget *parent) : QMdiArea(parent)
{
    setBackground(palette().brush(QPalette::Dark));
    // Closing the active document activates the one that was active before it.
    setActivationOrder(QMdiArea::ActivationHistoryOrder);
    const qreal ratio = devicePixelRatioF();
    m_picture = BackgroundPicture().pixmap(QSize(16, 16), ratio);
}

QMdiSubWindow *MdiClient::addDocumentWindow(QWidget *widget)
{
    QMdiSubWindow *window = addSubWindow(widget);
    if (isVisible())
        placeNew(window);
    else
        m_waiting.append(window);
    return window;
}

// Three quarters of the area, the given number of title-bar heights from
// its corner, pulled back inside the area.
QRect MdiClient::placement(int step, const QMdiSubWindow *window) const
{
    const QSize area = viewport()->size();
    const QSize size = QSize(area.width() * 3 / 4, area.height() * 3 / 4).expandedTo(window->minimumSizeHint());
    const int offset = step * style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    const int x = std::max(0, std::min(offset, area.width() - size.width()));
    const int y = std::max(0, std::min(offset, area.height() - size.height()));
    return {QPoint(x, y), size};
}

void MdiClient::placeNew(QMdiSubWindow *window)
{
    const QSize area = viewport()->size();
    const int stepSize = std::max(1, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
    // Start again at the corner when the next step would leave the area.
    const int steps = std::max(0, std::min(area.width() / 4, area.height() / 4) / stepSize) + 1;
    const int step = m_placed % steps;
    ++m_placed;
    const QRect rect = placement(step, window);
    window->setGeometry(rect);
    m_untouched.append({window, step, rect});
}

void MdiClient::showEvent(QShowEvent *event)
{
    const auto waiting = std::exchange(m_waiting, {});
    for (const QPointer<QMdiSubWindow> &window : waiting)
        if (window)
            placeNew(window);
    QMdiArea::showEvent(event);
}

void MdiClient::resizeEvent(QResizeEvent *event)
{
    QMdiArea::resizeEvent(event);
    m_untouched.removeIf([](const Placed &p) {
        return !p.window || p.window->geometry() != p.given || p.window->isMinimized() || p.window->isMaximized();
    });
    for (Placed &p : m_untouched) {
        p.given = placement(p.step, p.window);
        p.window->setGeometry(p.given);
    }
}

void MdiClient::paintEvent(QPaintEvent *event)
{
    QMdiArea::paintEvent(event);
    if (m_picture.isNull())
        return;
    QPainter painter(viewport());
    const QSize size = m_picture.deviceIndependentSize().toSize();
    QRect place(QPoint(), size);
    place.moveCenter(viewport()->rect().center());
    painter.drawPixmap(place, m_picture);
}
