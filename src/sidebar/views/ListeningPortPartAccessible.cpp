/*
 * Lets assistive technology see and press parts of the port list that are only painted and have no
 * widget of their own. An object stands for a view, a row number and perhaps a button: with no
 * button it is the row, a list item whose children are its buttons. Geometry and texts are asked
 * of the view at each call, so isValid() has to hold before they are read.
 */
#include "sidebar/views/ListeningPortPartAccessible.h"

#include "sidebar/views/ListeningPortListAccessible.h"
#include "sidebar/views/ListeningPortListView.h"

ListeningPortPartAccessible::ListeningPortPartAccessible(ListeningPortListView *view, int row, std::optional<Button> button)
    : m_view(view)
    , m_row(row)
    , m_button(button)
{
}

// The view pointer clears itself when the view is destroyed, and it is tested first because the
// model is reached through it. Row 3 stops being valid once the model has only three rows, since
// they are numbered 0 to 2.
bool ListeningPortPartAccessible::isValid() const { return m_view && m_row < m_view->model()->rowCount(); }

QObject *ListeningPortPartAccessible::object() const { return nullptr; }

QWindow *ListeningPortPartAccessible::window() const
{
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface *ListeningPortPartAccessible::parent() const
{
    if (!isValid())
        return nullptr;
    // The tree has two steps: a row's parent is the list itself, while a button's parent is the
    // row part with the same number and no button.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(m_view.data());
    if (!m_button)
        return list;
    const auto *ports = dynamic_cast<const ListeningPortListAccessible *>(list);
    return ports ? ports->part(m_row, std::nullopt) : nullptr;
}

// A count of 0 for an invalid part also makes child() return before it touches the view.
int ListeningPortPartAccessible::childCount() const { return m_button || !isValid() ? 0 : int(std::size(buttons)); }

QAccessibleInterface *ListeningPortPartAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    const auto *ports = dynamic_cast<const ListeningPortListAccessible *>(QAccessible::queryAccessibleInterface(m_view.data()));
    return ports ? ports->part(m_row, buttons[index]) : nullptr;
}

int ListeningPortPartAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *part = dynamic_cast<const ListeningPortPartAccessible *>(child);
    // Parts are matched by row and button, not by address, so another object for the same button
    // gets the same index: copy gives 1.
    if (m_button || !part || part->m_row != m_row || !part->m_button)
        return -1;
    return int(std::find(std::begin(buttons), std::end(buttons), *part->m_button) - std::begin(buttons));
}

QAccessibleInterface *ListeningPortPartAccessible::childAt(int x, int y) const
{
    for (int index = 0; index < childCount(); ++index) {
        if (QAccessibleInterface *button = child(index); button && button->rect().contains(x, y))
            return button;
    }
    return nullptr;
}

QString ListeningPortPartAccessible::text(QAccessible::Text kind) const
{
    if (!isValid() || kind != QAccessible::Name)
        return {};
    if (m_button)
        return ListeningPortRowDelegate::buttonHelp(*m_button);
    QStringList shown = m_view->shownTexts(m_row);
    // Texts a port lacks come as empty strings; left in, they would put double spaces in the name.
    shown.removeAll(QString());
    return shown.join(QLatin1Char(' '));
}

QRect ListeningPortPartAccessible::rect() const
{
    if (!isValid())
        return {};
    const QRect place = m_button ? m_view->buttonRect(m_row, *m_button) : m_view->rowRect(m_row);
    // Accessibility rectangles are in screen coordinates, while the view answers in those of its
    // viewport.
    return QRect(m_view->viewport()->mapToGlobal(place.topLeft()), place.size());
}

QAccessible::Role ListeningPortPartAccessible::role() const
{
    return m_button ? QAccessible::Button : QAccessible::ListItem;
}

QAccessible::State ListeningPortPartAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    const QRect place = m_button ? m_view->buttonRect(m_row, *m_button) : m_view->rowRect(m_row);
    state.invisible = !m_view->isVisible();
    // Rows the panel has scrolled away are out of sight, as an item of any list is.
    state.offscreen = !m_view->viewport()->visibleRegion().intersects(place);
    if (!m_button) {
        // The arrows move between the ports when the list has the keys.
        state.focusable = true;
        state.focused = m_view->hasFocus() && m_view->currentIndex().row() == m_row;
    }
    return state;
}

void *ListeningPortPartAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast matters because the result is a bare void pointer: the action base lies at another
    // address within the object than the first base does.
    if (type == QAccessible::ActionInterface && m_button)
        return static_cast<QAccessibleActionInterface *>(this);
    return nullptr;
}

QStringList ListeningPortPartAccessible::actionNames() const
{
    return m_button ? QStringList{pressAction()} : QStringList{};
}

void ListeningPortPartAccessible::doAction(const QString &actionName)
{
    if (isValid() && m_button && actionName == pressAction())
        m_view->pressButton(m_row, *m_button);
}
