#pragma once
// The toolbar control: buttons with a command key, a pressed look (Value)
// that only the program or a button group changes, and one ButtonClick signal.
#include <QIcon>
#include <QString>
#include <QToolBar>
#include <QToolButton>

class QButtonGroup;

class ToolbarButton : public QToolButton {
    Q_OBJECT
public:
    enum class Style { Plain, Group };
    ToolbarButton(const QString &key, Style style, QWidget *parent = nullptr);

    const QString &Key() const { return m_key; }
    Style style() const { return m_style; }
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

signals:
    void ButtonClick(ToolbarButton *button);

private:
    QList<ToolbarButton *> m_entries;
    QButtonGroup *m_group = nullptr;
};
