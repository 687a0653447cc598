#include "platform/Toolbar.h"

#include "platform/Twips.h"

#include <QButtonGroup>
#include <cmath>

namespace {
// Button and picture sizes at 96 dpi; they grow with the screen's logical dpi.
constexpr int kButtonWidth = 23;
constexpr int kButtonHeight = 22;
constexpr int kIconSize = 16;

int scaled(int pixelsAt96, double dpi)
{
    return int(std::lround(pixelsAt96 * dpi / 96.0));
}
}

ToolbarButton::ToolbarButton(const QString &key, Style style, QWidget *parent)
    : QToolButton(parent), m_key(key), m_style(style)
{
    // Checkable so that Value can show the button pressed; nextCheckState
    // decides who may change that look.
    setCheckable(true);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(key);
}

int ToolbarButton::Value() const
{
    return isChecked() ? 1 : 0;
}

void ToolbarButton::setValue(int value)
{
    const bool pressed = value != 0;
    if (pressed == isChecked())
        return;
    QButtonGroup *g = group();
    if (!pressed && g && g->exclusive()) {
        // An exclusive group refuses to release its checked button; the
        // program may release it all the same (a mixed alignment shows none).
        g->setExclusive(false);
        setChecked(false);
        g->setExclusive(true);
        return;
    }
    setChecked(pressed);
}

void ToolbarButton::nextCheckState()
{
    if (m_style == Style::Plain)
        return;
    // A group member is pressed by its own click. The group also calls this
    // on the member that was pressed before, to release it.
    QButtonGroup *g = group();
    if (isChecked()) {
        if (g && g->checkedButton() != this)
            setChecked(false);
    } else {
        setChecked(true);
    }
}

Toolbar::Toolbar(QWidget *parent) : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(scaled(kIconSize, twips::logicalDpiX(this)),
                      scaled(kIconSize, twips::logicalDpiY(this))));
}

ToolbarButton *Toolbar::addButton(const QString &key, const QString &toolTip, const QIcon &icon,
                                  ToolbarButton::Style style)
{
    auto *button = new ToolbarButton(key, style, this);
    button->setIcon(icon);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    const double dpiX = twips::logicalDpiX(this);
    const double dpiY = twips::logicalDpiY(this);
    button->setIconSize(QSize(scaled(kIconSize, dpiX), scaled(kIconSize, dpiY)));
    button->setFixedSize(scaled(kButtonWidth, dpiX), scaled(kButtonHeight, dpiY));

    if (style == ToolbarButton::Style::Group) {
        if (!m_group) {
            m_group = new QButtonGroup(this);
            m_group->setExclusive(true);
        }
        m_group->addButton(button);
    }
    // clicked comes after nextCheckState, so the group has already been updated.
    connect(button, &QAbstractButton::clicked, this, [this, button] { emit ButtonClick(button); });

    addWidget(button);
    m_entries.append(button);
    return button;
}

void Toolbar::addSeparatorEntry()
{
    addSeparator();
    m_entries.append(nullptr);
}

ToolbarButton *Toolbar::Buttons(const QString &key) const
{
    for (ToolbarButton *b : m_entries) {
        if (b && b->Key() == key)
            return b;
    }
    return nullptr;
}

QList<ToolbarButton *> Toolbar::buttons() const
{
    QList<ToolbarButton *> list;
    for (ToolbarButton *b : m_entries) {
        if (b)
            list.append(b);
    }
    return list;
}
