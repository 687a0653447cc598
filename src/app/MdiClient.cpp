#include "app/MdiClient.h"

#include "platform/ToolbarIcons.h"

#include <QIcon>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <stdexcept>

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
    return placement(step, window, viewport()->size());
}

QRect MdiClient::placement(int step, const QMdiSubWindow *window, const QSize &area) const
{
    const QSize size = QSize(area.width() * 3 / 4, area.height() * 3 / 4).expandedTo(window->minimumSizeHint());
    const int offset = step * titleBarHeight(window);
    const int x = std::max(0, std::min(offset, area.width() - size.width()));
    const int y = std::max(0, std::min(offset, area.height() - size.height()));
    return {QPoint(x, y), size};
}

int MdiClient::titleBarHeight(const QMdiSubWindow *window) const
{
    return std::max(1, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
}

// How many steps fit before a window three quarters of the area would
// leave it; the next step starts again at the corner.
int MdiClient::stepsIn(const QSize &area, const QMdiSubWindow *window) const
{
    return std::max(0, std::min(area.width() / 4, area.height() / 4) / titleBarHeight(window)) + 1;
}

void MdiClient::placeNew(QMdiSubWindow *window)
{
    const int step = m_placed % stepsIn(viewport()->size(), window);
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

// ---- arrangement --------------------------------------------------------

void MdiClient::arrange(int arrangement)
{
    if (subWindowList().isEmpty())
        return;
    switch (arrangement) {
    case 0:
        cascade();
        break;
    case 1:
        tile(Qt::Vertical);
        break;
    case 2:
        tile(Qt::Horizontal);
        break;
    case 3:
        arrangeIcons();
        break;
    default:
        throw std::invalid_argument("Arrange: unknown arrangement");
    }
}

// The shown document windows that are not minimised, in creation order.
QList<QMdiSubWindow *> MdiClient::normalWindows() const
{
    QList<QMdiSubWindow *> result;
    for (QMdiSubWindow *window : subWindowList(QMdiArea::CreationOrder))
        if (window->isVisible() && !window->isMinimized())
            result.append(window);
    return result;
}

// Lines the minimised windows up along the bottom, left to right, starting
// a new row above when one is full. Returns the top of the rows (the area's
// height when nothing is minimised).
int MdiClient::arrangeIcons()
{
    const QRect area = viewport()->rect();
    int x = 0;
    int bottom = area.height();
    int rowHeight = 0;
    int top = area.height();
    for (QMdiSubWindow *window : subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isVisible() || !window->isMinimized())
            continue;
        const QSize size = window->size();
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            bottom -= rowHeight;
            rowHeight = 0;
        }
        window->move(x, bottom - size.height());
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
        top = std::min(top, bottom - size.height());
    }
    return top;
}

// As the platform's own MDI does: each window three quarters of the area
// (above the row of minimised windows), one title bar's height below and to
// the right of the one behind it, back at the corner when the next would
// leave the area. The windows keep their stacking order; the active one
// stays in front.
void MdiClient::cascade()
{
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *window : subWindowList(QMdiArea::StackingOrder))
        if (window->isVisible() && !window->isMinimized())
            windows.append(window);
    const int iconsTop = arrangeIcons();
    if (windows.isEmpty())
        return;
    const QSize area(viewport()->width(), iconsTop);
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow *window = windows[i];
        if (window->isMaximized())
            window->showNormal();
        window->setGeometry(placement(i % stepsIn(area, window), window, area));
        window->raise();
    }
}

// Vertical: the windows one above another, each as wide as the area.
// Horizontal: side by side, each as high as the area. The minimised windows
// keep their row at the bottom.
void MdiClient::tile(Qt::Orientation orientation)
{
    const QList<QMdiSubWindow *> windows = normalWindows();
    const int iconsTop = arrangeIcons();
    if (windows.isEmpty())
        return;
    const QRect area(0, 0, viewport()->width(), iconsTop);
    const int count = int(windows.size());
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow *window = windows[i];
        if (window->isMaximized())
            window->showNormal();
        if (orientation == Qt::Vertical) {
            const int y0 = area.height() * i / count;
            const int y1 = area.height() * (i + 1) / count;
            window->setGeometry(0, y0, area.width(), y1 - y0);
        } else {
            const int x0 = area.width() * i / count;
            const int x1 = area.width() * (i + 1) / count;
            window->setGeometry(x0, 0, x1 - x0, area.height());
        }
    }
}
