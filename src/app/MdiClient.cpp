#include "MdiClient.h"

#include "ToolbarIcons.h"

#include <QIcon>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStyle>

MdiClient::MdiClient(QWidget *parent) : QMdiArea(parent)
{
    setBackground(palette().brush(QPalette::Dark));
    const qreal ratio = devicePixelRatioF();
    m_picture = QIcon(BackgroundPicturePath()).pixmap(QSize(16, 16), ratio);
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

void MdiClient::placeNew(QMdiSubWindow *window)
{
    const QSize area = viewport()->size();
    const QSize size(area.width() * 3 / 4, area.height() * 3 / 4);
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    // Start again at the corner when the next step would leave the area.
    const int room = step > 0 ? std::min(area.width() - size.width(), area.height() - size.height()) / step : 0;
    const int index = room > 0 ? m_placed % (room + 1) : 0;
    ++m_placed;
    window->setGeometry(QRect(QPoint(index * step, index * step), size.expandedTo(window->minimumSizeHint())));
}

void MdiClient::showEvent(QShowEvent *event)
{
    const auto waiting = std::exchange(m_waiting, {});
    for (const QPointer<QMdiSubWindow> &window : waiting)
        if (window)
            placeNew(window);
    QMdiArea::showEvent(event);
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
