#pragma once
// The toolbar control: buttons with a command key, a pressed look (Value)
// that only the program or a button group changes, and one ButtonClick signal.
// From the keyboard: focusFirstButton(), then the arrow keys, Home and End
// move between the buttons, Space clicks one, Escape asks to leave.
#include <QIcon>
#include <QString>
#include <QToolBar>
#include <QToolButton>

class QButtonGroup;

class ToolbarButton : public QToolButton {
    Q_OBJECT
public:
    // Plain: a push button. Toggle: a plain button whose pressed look the
    // program sets to show a state. Group: a member of the button group,
    // pressed by its own click. To assistive technology Toggle and Group
    // buttons are toggle buttons reporting whether they are pressed, Plain
    // ones push buttons; each is named by its tooltip.
    enum class Style { Plain, Toggle, Group };
    ToolbarButton(const QString &key, Style style, QWidget *parent = nullptr);

    const QString &Key() const { return m_key; }
    Style style() const { return m_style; }
    // Whether the pressed look shows a state (Toggle and Group).
    bool showsState() const { return m_style != Style::Plain; }
    // 1 pressed, 0 released; the look changes at once.
    int Value() const;
    void setValue(int value);

protected:
    // A plain button never changes its own pressed look.
    void nextCheckState() override;

private:
    QString m_key;
    Style m_style;
};

class Toolbar : public QToolBar {
    Q_OBJECT
public:
    explicit Toolbar(QWidget *parent = nullptr);

    // Appends a button (picture only; the tooltip is also its accessible name).
    ToolbarButton *addButton(const QString &key, const QString &toolTip, const QIcon &icon,
                             ToolbarButton::Style style = ToolbarButton::Style::Plain);
    void addSeparatorEntry();

    // The one button with that key, or nullptr.
    ToolbarButton *Buttons(const QString &key) const;
    QList<ToolbarButton *> buttons() const;
    // Entries in order; a separator is nullptr.
    const QList<ToolbarButton *> &entries() const { return m_entries; }

    // Gives the keyboard focus to the first shown button; false when the
    // toolbar or all its buttons are hidden.
    bool focusFirstButton();

signals:
    void ButtonClick(ToolbarButton *button);
    // Escape on a focused button: the keyboard user is done with the toolbar.
    void leaveRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<ToolbarButton *> m_entries;
    QButtonGroup *m_group = nullptr;
};
