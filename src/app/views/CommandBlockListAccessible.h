#pragma once

#include <QAccessibleWidget>
#include <QHash>

class CommandBlockListView;

// What assistive technology finds in the inspector's list: an item per card, named by what
// it holds, each holding the buttons its card shows, named as the buttons name themselves.
// The cards are drawn, not widgets (but for the one under the pointer), so their interfaces
// are made here, once each, and kept for the list's lifetime.
class CommandBlockListAccessible : public QAccessibleWidget
{
public:
    explicit CommandBlockListAccessible(CommandBlockListView *view);
    ~CommandBlockListAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    // A card's item (button -1) or one of the buttons it shows.
    QAccessibleInterface *part(int row, int button) const;

private:
    CommandBlockListView *view() const;

    mutable QHash<qint64, QAccessible::Id> m_parts;
};

// Registers the factory that gives every CommandBlockListView its interface (once).
void installCommandBlockListAccessibility();
