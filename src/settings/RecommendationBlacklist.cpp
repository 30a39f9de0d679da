/*
 * Loads the two sets of hidden recommendations and rewrites a store when an entry is removed. Both
 * removals go through removeEntry and then reload, so changed is emitted even if the entry was not
 * there.
 */
#include "settings/RecommendationBlacklist.h"

#include "intelligence/LearnedCommandStore.h"
#include "intelligence/TerminalQuickPathStore.h"
#include "platform/AppNotifications.h"

#include <QSet>

#include <algorithm>

namespace {

// Plain code point order: capitals before small letters, no collation.
QStringList sorted(const QSet<QString> &entries)
{
    QStringList list(entries.cbegin(), entries.cend());
    // Comparing QStrings directly would go by UTF-16 units, where U+1F600 starts with 0xD83D and
    // sorts before U+FF21; as UCS-4 it comes after.
    std::sort(list.begin(), list.end(),
              [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
    return list;
}

template <typename Load, typename Save>
void removeEntry(const QString &entry, Load load, Save save)
{
    QSet<QString> entries = load();
    entries.remove(entry);
    save(entries);
    // Posted after the save, so a listener that reads the store finds the entry gone.
    AppNotifications::shared().post(AppNotifications::recommendationBlacklistChanged);
}

}  // namespace

RecommendationBlacklist::RecommendationBlacklist(QObject *parent) : QObject(parent) {}

void RecommendationBlacklist::reload()
{
    m_paths = sorted(TerminalQuickPathBlacklistStore::load());
    m_commands = sorted(LearnedCommandBlacklistStore::load());
    emit changed();
}

void RecommendationBlacklist::removePath(const QString &path)
{
    removeEntry(path, &TerminalQuickPathBlacklistStore::load, &TerminalQuickPathBlacklistStore::save);
    reload();
}

void RecommendationBlacklist::removeCommand(const QString &command)
{
    removeEntry(command, &LearnedCommandBlacklistStore::load, &LearnedCommandBlacklistStore::save);
    reload();
}
