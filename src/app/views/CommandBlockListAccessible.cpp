/*
 * Gives the list an accessible interface whose children are the drawn cards, and makes the
 * interfaces of cards and their buttons on first request. part() is the single place they are
 * made: it registers each with Qt and remembers its id by row and button. The factory must be
 * installed before a view is first asked for its interface.
 */
#include "app/views/CommandBlockListAccessible.h"

#include "app/views/CommandBlockCardAccessible.h"
#include "app/views/CommandBlockListView.h"

namespace {

// More than any card shows, so a row's parts never share a key with the next row's.
constexpr qint64 partsPerRow = 16;

QAccessibleInterface *createInterface(const QString &className, QObject *object)
{
    // Qt may ask again with the names of base classes, so only the exact class name is answered.
    if (auto *view = qobject_cast<CommandBlockListView *>(object); view && className == QLatin1String("CommandBlockListView"))
        return new CommandBlockListAccessible(view);
    return nullptr;
}

}  // namespace

void installCommandBlockListAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(createInterface);
        return true;
    }();
    (void)installed;
}

CommandBlockListAccessible::CommandBlockListAccessible(CommandBlockListView *view)
    : QAccessibleWidget(view, QAccessible::List)
{
}

CommandBlockListAccessible::~CommandBlockListAccessible()
{
    // The registry owns the parts, so they are removed from it here or they would outlive the
    // list.
    for (const QAccessible::Id id : std::as_const(m_parts))
        QAccessible::deleteAccessibleInterface(id);
}

CommandBlockListView *CommandBlockListAccessible::view() const { return static_cast<CommandBlockListView *>(widget()); }

QAccessibleInterface *CommandBlockListAccessible::part(int row, int button) const
{
    // With 16 keys a row, row 2 has 32 for its card and 33 to 47 for buttons 0 to 14; button 15
    // would take row 3's first key and is refused.
    if (row < 0 || row >= view()->model()->rowCount() || button < -1 || button + 1 >= partsPerRow)
        return nullptr;
    // Kept by the registry under an id, so a screen reader's reference stays good between questions.
    const qint64 key = qint64(row) * partsPerRow + button + 1;
    if (const auto known = m_parts.constFind(key); known != m_parts.constEnd())
        return QAccessible::accessibleInterface(*known);
    auto *made = new CommandBlockCardAccessible(view(), row, button);
    m_parts.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
}

int CommandBlockListAccessible::childCount() const { return view()->model()->rowCount(); }

QAccessibleInterface *CommandBlockListAccessible::child(int index) const { return part(index, -1); }

int CommandBlockListAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *card = dynamic_cast<const CommandBlockCardAccessible *>(child);
    // Comparing the parent turns away a card that belongs to another list.
    return card && card->button() < 0 && card->isValid() && card->parent() == this ? card->row() : -1;
}

QAccessibleInterface *CommandBlockListAccessible::childAt(int x, int y) const
{
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? part(index.row(), -1) : nullptr;
}
