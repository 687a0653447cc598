#pragma once
// The main window's status bar: the fixed text "Stato", then the current date
// and time in the user's short formats. The bar keeps the date and time
// current itself; nothing else writes to it.
#include <QDateTime>
#include <QStatusBar>
#include <functional>

class QLabel;
class QTimer;

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    explicit StatusBar(QWidget *parent = nullptr, Clock clock = &QDateTime::currentDateTime);

    // Panel text, panels counted from 1 as on screen.
    QString panelText(int panel) const;
    QLabel *panel(int panel) const;

private:
    void refresh();

    Clock m_clock;
    QLabel *m_status = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_time = nullptr;
    QTimer *m_timer = nullptr;
};
