/*
 * Gives assistive technology a tree over rows that have no widgets. Qt calls the installed factory
 * for a view's interface; child() and childAt() then hand out row items through part(), which
 * makes each one on first request and remembers its id in m_parts.
 */
#include "sidebar/views/ListeningPortListAccessible.h"

#include "sidebar/views/ListeningPortListView.h"
#include "sidebar/views/ListeningPortPartAccessible.h"

namespace {

// Qt asks by class name, starting at the object's own class and going on to its bases. Null lets
// another factory answer.
QAccessibleInterface *createInterface(const QString &className, QObject *object)
{
    if (auto *view = qobject_cast<ListeningPortListView *>(object); view && className == QLatin1String("ListeningPortListView"))
        return new ListeningPortListAccessible(view);
    return nullptr;
}

}  // namespace

void installListeningPortAccessibility()
{
    // A static local is initialised once, so further views do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(createInterface);
        return true;
    }();
    (void)installed;
}

ListeningPortListAccessible::ListeningPortListAccessible(ListeningPortListView *view)
    : QAccessibleWidget(view, QAccessible::List)
{
}

ListeningPortListAccessible::~ListeningPortListAccessible()
{
    // Registered interfaces belong to Qt's registry, not to this object, so they have to be
    // deleted by id.
    for (const QAccessible::Id id : std::as_const(m_parts))
        QAccessible::deleteAccessibleInterface(id);
}

ListeningPortListView *ListeningPortListAccessible::view() const { return static_cast<ListeningPortListView *>(widget()); }

// Each row has four keys: row 2 uses 8 for its item and 9 to 11 for its buttons. That holds while
// the Button values stay within 0 to 2; a larger one would run into the next row's keys.
QAccessibleInterface *ListeningPortListAccessible::part(int row, std::optional<ListeningPortRowDelegate::Button> button) const
{
    if (row < 0 || row >= view()->model()->rowCount())
        return nullptr;
    // Kept by the registry under an id, so a screen reader's reference stays good between questions.
    const qint64 key = qint64(row) * 4 + (button ? int(*button) + 1 : 0);
    if (const auto known = m_parts.constFind(key); known != m_parts.constEnd())
        return QAccessible::accessibleInterface(*known);
    auto *made = new ListeningPortPartAccessible(view(), row, button);
    m_parts.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
}

int ListeningPortListAccessible::childCount() const { return view()->model()->rowCount(); }

QAccessibleInterface *ListeningPortListAccessible::child(int index) const { return part(index, std::nullopt); }

// Gives -1 for a button, a part no longer valid or a part of another list.
int ListeningPortListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *row = dynamic_cast<const ListeningPortPartAccessible *>(child);
    return row && !row->button() && row->isValid() && row->parent() == this ? row->row() : -1;
}

QAccessibleInterface *ListeningPortListAccessible::childAt(int x, int y) const
{
    // The point comes in screen coordinates, while indexAt() expects the viewport's.
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? part(index.row(), std::nullopt) : nullptr;
}
