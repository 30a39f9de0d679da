#pragma once

#include <QList>
#include <QString>

// Finding a saved item (an SSH profile, a recorded shortcut) by the name a script or tool
// gives: the exact name first, then the first one whose name differs only in case.
namespace NameLookup {

template <typename Item, typename Name>
const Item *find(const QList<Item> &items, const QString &name, Name nameOf)
{
    for (const Item &item : items) {
        if (nameOf(item) == name)
            return &item;
    }
    for (const Item &item : items) {
        if (nameOf(item).compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}

}  // namespace NameLookup
