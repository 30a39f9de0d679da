#pragma once

#include "app/CommandPaletteItem.h"

#include <QList>

// The rows a query keeps, in the order the palette shows them. It shares the rows of the
// catalog that made it rather than copying them, so a query over tens of thousands of rows
// costs a list of places, not a copy of every row.
class CommandPaletteRows
{
public:
    // A row kept: where it is among the catalog's parts, and its score for the query.
    struct Place {
        qsizetype part = 0;
        qsizetype row = 0;
        qint64 score = 0;
    };

    CommandPaletteRows() = default;
    CommandPaletteRows(QList<QList<CommandPaletteItem>> parts, QList<Place> places);

    qsizetype size() const { return m_places.size(); }
    bool isEmpty() const { return m_places.isEmpty(); }
    // The row at `index` with its score.
    CommandPaletteItem at(qsizetype index) const;
    QList<CommandPaletteItem> toList() const;

private:
    QList<QList<CommandPaletteItem>> m_parts;
    QList<Place> m_places;
};
