#pragma once

#include <QCollator>
#include <QString>

// The order of texts that lists are sorted in: the platform's comparison for the user's locale
// with letter case ignored, and sort keys that give the same order, for lists long enough that
// comparing every pair with the collator would take seconds.
namespace LocalizedTextOrder {

QCollator collator();
// The text's key for `collator` (one of this order). Keys compare as the collator compares
// the texts, including in the C locale, where the platform's own keys keep letter case.
QCollatorSortKey sortKey(const QCollator &collator, const QString &text);

}  // namespace LocalizedTextOrder
