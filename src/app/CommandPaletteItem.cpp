#include "app/CommandPaletteItem.h"

QString CommandPaletteItem::haystack() const
{
    // An empty subtitle leaves two blanks in a row, as the ranking expects.
    return title + QLatin1Char(' ') + subtitle + QLatin1Char(' ') + kindTitle;
}
