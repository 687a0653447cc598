#include "platform/Toolbar.h"

#include "platform/Twips.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QKeyEvent>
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

// What a screen reader sees of a toolbar button. Qt presents every checkable
// tool button as a check box, and its Toggle action would change the look
// without the program's click handling. Here a button that shows a state
// is a button reporting whether it is pressed, the others are push buttons,
// and the action clicks the button as the mouse does.
class ToolbarButtonAccessible : public QAccessibleWidget {
public:
    explicit ToolbarButtonAccessible(ToolbarButton *button) : QAccessibleWidget(button, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const ToolbarButton *b = button();
        s.checkable = b->showsState();
        s.checked = b->showsState() && b->isChecked();
        s.pressed = s.checked || b->isDown();
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return widget()->toolTip();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        return QStringList(clickAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (name != clickAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // Later, as a mouse click would come: the caller is not kept waiting
        // through a dialog that the command may open.
        if (widget()->isEnabled())
            button()->animateClick();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    ToolbarButton *button() const { return static_cast<ToolbarButton *>(widget()); }
    QString clickAction() const { return button()->showsState() ? toggleAction() : pressAction(); }
};

QAccessibleInterface *toolbarButtonAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("ToolbarButton") && object && object->isWidgetType())
        return new ToolbarButtonAccessible(static_cast<ToolbarButton *>(object));
    return nullptr;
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
    // Reachable from the keyboard, but a mouse click leaves the focus in
    // the document.
    setFocusPolicy(Qt::TabFocus);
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
    if (m_style != Style::Group)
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
    static const bool accessibleButtons = [] {
        QAccessible::installFactory(toolbarButtonAccessible);
        return true;
    }();
    Q_UNUSED(accessibleButtons);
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
    button->installEventFilter(this);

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

bool Toolbar::focusFirstButton()
{
    if (!isVisible())
        return false;
    for (ToolbarButton *b : buttons()) {
        if (b->isVisible() && b->isEnabled()) {
            b->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

bool Toolbar::eventFilter(QObject *watched, QEvent *event)
{
    auto *button = qobject_cast<ToolbarButton *>(watched);
    if (!button || event->type() != QEvent::KeyPress)
        return QToolBar::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    if (key->key() == Qt::Key_Escape) {
        emit leaveRequested();
        return true;
    }
    QList<ToolbarButton *> shown;
    for (ToolbarButton *b : buttons())
        if (b->isVisible() && b->isEnabled())
            shown.append(b);
    const qsizetype at = shown.indexOf(button);
    if (at < 0 || shown.isEmpty())
        return false;
    qsizetype to = at;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        to = (at + shown.size() - 1) % shown.size();
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        to = (at + 1) % shown.size();
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = shown.size() - 1;
        break;
    default:
        return false;
    }
    shown[to]->setFocus(Qt::TabFocusReason);
    return true;
}
