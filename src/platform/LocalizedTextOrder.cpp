#include "platform/LocalizedTextOrder.h"

namespace LocalizedTextOrder {

QCollator collator()
{
    QCollator made;
    made.setCaseSensitivity(Qt::CaseInsensitive);
    return made;
}

QCollatorSortKey sortKey(const QCollator &collator, const QString &text)
{
    // Folding changes nothing where the locale's collation already ignores case.
    return collator.sortKey(text.toCaseFolded());
}

}  // namespace LocalizedTextOrder
