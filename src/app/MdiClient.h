#pragma once
// The main window's client area: the document windows on the application-
// workspace colour, with the program's small picture in the middle. As the
// window system does for child windows, it gives each new document window
// its first place and size, and it arranges the windows on request.
#include <QMdiArea>
#include <QPixmap>
#include <QPointer>

class MdiClient : public QMdiArea {
    Q_OBJECT
public:
    explicit MdiClient(QWidget *parent = nullptr);

    // Puts the widget into a new child window, placed one step below and to
    // the right of the previous one and three quarters of the area in size.
    // While the area is hidden the placement waits until it is first shown.
    QMdiSubWindow *addDocumentWindow(QWidget *widget);

    // Arranges the document windows: 0 cascade, 1 tile horizontally (one
    // above another), 2 tile vertically (side by side), 3 line up the
    // minimised windows along the bottom. Nothing happens without windows.
    void arrange(int arrangement);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Placed {
        QPointer<QMdiSubWindow> window;
        int step;
        QRect given;
    };
    QRect placement(int step, const QMdiSubWindow *window) const;
    QRect placement(int step, const QMdiSubWindow *window, const QSize &area) const;
    int titleBarHeight(const QMdiSubWindow *window) const;
    int stepsIn(const QSize &area, const QMdiSubWindow *window) const;
    void placeNew(QMdiSubWindow *window);

    QList<QMdiSubWindow *> normalWindows() const;
    int arrangeIcons();
    void tile(Qt::Orientation orientation);
    void cascade();

    QPixmap m_picture;
    int m_placed = 0;
    QList<QPointer<QMdiSubWindow>> m_waiting;
    // Windows still where this area put them: they follow the area's size
    // (the main window opens maximised only after its first layout) until
    // anything else moves or resizes them.
    QList<Placed> m_untouched;
};
