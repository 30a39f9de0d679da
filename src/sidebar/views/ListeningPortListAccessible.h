#pragma once

#include "sidebar/views/ListeningPortRowDelegate.h"

#include <QAccessibleWidget>
#include <QHash>

#include <optional>

class ListeningPortListView;

// What assistive technology finds in the task panel's listening ports: a list with an item
// per port, named by what its row shows, each holding its three buttons named by their help.
// The rows and their buttons are drawn, not widgets, so their interfaces are made here, once
// each, and kept for the list's lifetime.
class ListeningPortListAccessible : public QAccessibleWidget
{
public:
    explicit ListeningPortListAccessible(ListeningPortListView *view);
    ~ListeningPortListAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    // A row's item (no button) or one of its buttons.
    QAccessibleInterface *part(int row, std::optional<ListeningPortRowDelegate::Button> button) const;

private:
    ListeningPortListView *view() const;

    mutable QHash<qint64, QAccessible::Id> m_parts;
};

// Registers the factory that gives every ListeningPortListView its interface (once).
void installListeningPortAccessibility();
