/*
 * Resolves each kept place to its row in the parts on demand, so a row is copied only when it is
 * asked for.
 */
#include "app/CommandPaletteRows.h"

#include <utility>

CommandPaletteRows::CommandPaletteRows(QList<QList<CommandPaletteItem>> parts, QList<Place> places)
    : m_parts(std::move(parts))
    , m_places(std::move(places))
{
}

CommandPaletteItem CommandPaletteRows::at(qsizetype index) const
{
    const Place &place = m_places.at(index);
    // The score goes on a copy, so the row shared with the catalog stays unchanged for other
    // queries.
    CommandPaletteItem item = m_parts.at(place.part).at(place.row);
    item.searchScore = place.score;
    return item;
}

QList<CommandPaletteItem> CommandPaletteRows::toList() const
{
    QList<CommandPaletteItem> items;
    items.reserve(m_places.size());
    for (qsizetype index = 0; index < m_places.size(); ++index)
        items.append(at(index));
    return items;
}
