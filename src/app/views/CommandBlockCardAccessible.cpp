/*
 * Answers assistive technology's questions about one card, or one button on it, from nothing but a
 * view, a row and a button index. No answer is stored: names, states and places are worked out
 * from the view and its model at each call, with buttons read off the delegate's hidden card after
 * it is filled for the row. Parents and children are fetched through the list's interface, so both
 * directions lead to the same registered objects.
 */
#include "app/views/CommandBlockCardAccessible.h"

#include "app/views/CommandBlockCardDelegate.h"
#include "app/views/CommandBlockListAccessible.h"
#include "app/views/CommandBlockListView.h"

#include <QToolButton>

CommandBlockCardAccessible::CommandBlockCardAccessible(CommandBlockListView *view, int row, int button)
    : m_view(view)
    , m_row(row)
    , m_button(button)
{
}

bool CommandBlockCardAccessible::isValid() const
{
    // The order matters: shownButton() uses the view unchecked, so the view and the row are tested
    // first.
    return m_view && m_row < m_view->model()->rowCount() && (m_button < 0 || shownButton());
}

const QToolButton *CommandBlockCardAccessible::shownButton() const
{
    // The delegate fills one shared hidden card, so the returned button describes this row only
    // until another row is measured or drawn. Use it at once and don't keep it.
    const QList<QToolButton *> buttons
        = CommandBlockListView::shownButtons(m_view->cardDelegate()->drawnCard(m_view->model()->index(m_row, 0)));
    return m_button >= 0 && m_button < buttons.size() ? buttons.at(m_button) : nullptr;
}

QObject *CommandBlockCardAccessible::object() const { return nullptr; }

QWindow *CommandBlockCardAccessible::window() const { return m_view ? m_view->window()->windowHandle() : nullptr; }

QAccessibleInterface *CommandBlockCardAccessible::parent() const
{
    if (!isValid())
        return nullptr;
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(m_view.data());
    if (m_button < 0)
        return list;
    // A button's parent is its card, which the list keeps under the same row with button -1.
    const auto *cards = dynamic_cast<const CommandBlockListAccessible *>(list);
    return cards ? cards->part(m_row, -1) : nullptr;
}

int CommandBlockCardAccessible::childCount() const
{
    if (m_button >= 0 || !isValid())
        return 0;
    return int(CommandBlockListView::shownButtons(m_view->cardDelegate()->drawnCard(m_view->model()->index(m_row, 0))).size());
}

QAccessibleInterface *CommandBlockCardAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    const auto *cards = dynamic_cast<const CommandBlockListAccessible *>(QAccessible::queryAccessibleInterface(m_view.data()));
    return cards ? cards->part(m_row, index) : nullptr;
}

int CommandBlockCardAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *part = dynamic_cast<const CommandBlockCardAccessible *>(child);
    // Only a button of this same row counts: a card, a button of another row or one past those now
    // shown gives -1.
    if (m_button >= 0 || !part || part->m_row != m_row || part->m_button < 0 || part->m_button >= childCount())
        return -1;
    return part->m_button;
}

QAccessibleInterface *CommandBlockCardAccessible::childAt(int x, int y) const
{
    // Both the point and the buttons' rectangles are in screen coordinates.
    for (int index = 0; index < childCount(); ++index) {
        if (QAccessibleInterface *button = child(index); button && button->rect().contains(x, y))
            return button;
    }
    return nullptr;
}

QString CommandBlockCardAccessible::text(QAccessible::Text kind) const
{
    // Past this check shownButton() can't be null for a button, so it is used below without a
    // test.
    if (!isValid())
        return {};
    if (m_button >= 0) {
        const QToolButton *button = shownButton();
        if (kind == QAccessible::Name)
            return CommandBlockListView::buttonName(button);
        return kind == QAccessible::Description ? button->toolTip() : QString();
    }
    return kind == QAccessible::Name ? m_view->model()->index(m_row, 0).data(Qt::AccessibleTextRole).toString() : QString();
}

QRect CommandBlockCardAccessible::rect() const
{
    if (!isValid())
        return {};
    // The place is relative to the viewport, so only its corner is mapped to the screen; the size
    // stays as it is.
    const QRect place = m_button >= 0 ? m_view->buttonPlace(m_row, m_button) : m_view->cardPlace(m_row);
    return QRect(m_view->viewport()->mapToGlobal(place.topLeft()), place.size());
}

QAccessible::Role CommandBlockCardAccessible::role() const
{
    return m_button >= 0 ? QAccessible::Button : QAccessible::ListItem;
}

QAccessible::State CommandBlockCardAccessible::state() const
{
    QAccessible::State state;
    // An interface may be held after its row or button has gone; it then reports itself invalid
    // and nothing else.
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    const QRect place = m_button >= 0 ? m_view->buttonPlace(m_row, m_button) : m_view->cardPlace(m_row);
    state.invisible = !m_view->isVisible();
    // Cards the list has scrolled away are out of sight, as an item of any list is.
    state.offscreen = !m_view->viewport()->visibleRegion().intersects(place);
    // A button the card shows greyed (Copy Output with no output) is one a click does nothing on.
    state.disabled = m_button >= 0 && !shownButton()->isEnabled();
    return state;
}

void *CommandBlockCardAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast is needed because the result is a void pointer: the action base lies at another
    // address than the first base.
    if (type == QAccessible::ActionInterface && m_button >= 0)
        return static_cast<QAccessibleActionInterface *>(this);
    return nullptr;
}

QStringList CommandBlockCardAccessible::actionNames() const
{
    return m_button >= 0 ? QStringList{pressAction()} : QStringList{};
}

void CommandBlockCardAccessible::doAction(const QString &actionName)
{
    // The row may have gone since the action was offered, so validity is checked again before the
    // press.
    if (isValid() && m_button >= 0 && actionName == pressAction())
        m_view->pressButton(m_row, m_button);
}
