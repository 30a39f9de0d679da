// The directories the user works in, counted from every local tab's current directory.
#include "session/TerminalWorkspace.h"

#include "intelligence/TerminalQuickPathStore.h"
#include "platform/DebouncedSave.h"
#include "records/TerminalWorkingDirectory.h"

// Turns the directory changes of local tabs into visit records and edits, ranks and filters that
// list. A tracked tab reports through recordTabDirectory, which drops blacklisted folders and
// repeats; setQuickPathRecords then publishes the list, and it is saved later through
// m_quickPathSave or at once by flushQuickPaths. Edits asked for by path first wait for the list
// to be read, while a tab's visit is queued instead. SSH tabs are not tracked.
void TerminalWorkspace::trackTabDirectory(TerminalSession *session)
{
    if (session->launchConfiguration().isSsh())
        return;
    recordTabDirectory(session->currentDirectory(), *session);
    // Drops an earlier connection of the same tab; the insert below would only overwrite its
    // handle and leave it counting visits a second time.
    untrackTabDirectory(session->id());
    // Only later changes count; the current directory was recorded just now.
    QPointer<TerminalSession> tab(session);
    m_quickPathConnections.insert(
        session->id(), connect(session, &TerminalSession::currentDirectoryChanged, this, [this, tab] {
            if (!tab)
                return;
            // A visit counts only where a command the user typed led (a program's own
            // directory report is no visit of the user's).
            if (tab->currentDirectoryFollowsTypedCommand())
                recordTabDirectory(tab->currentDirectory(), *tab);
            // The selected tab's directory decides where the next new tab opens.
            if (m_selectedID == tab->id())
                scheduleNextTabRevalidation();
        }));
}

void TerminalWorkspace::untrackTabDirectory(const QUuid &id)
{
    // An id that is not tracked is harmless: take() then gives an empty connection, and
    // disconnecting that does nothing.
    disconnect(m_quickPathConnections.take(id));
    m_lastRecordedQuickPathByTab.remove(id);
}

void TerminalWorkspace::recordTabDirectory(const std::optional<QString> &path, const TerminalSession &session)
{
    const std::optional<QString> directory = TerminalWorkingDirectory::existingDirectory(path);
    if (!directory || m_blacklistedQuickPaths.contains(*directory))
        return;
    // Staying in a directory, or coming back to the prompt in it, counts once.
    const auto last = m_lastRecordedQuickPathByTab.constFind(session.id());
    // The comparison is per tab and only with its last folder: A, A, B, A in one tab counts A
    // twice and B once.
    if (last != m_lastRecordedQuickPathByTab.cend() && *last == *directory)
        return;
    // Noted before the loading check, so a repeat during loading is not queued again.
    m_lastRecordedQuickPathByTab.insert(session.id(), *directory);
    // The first tab's folder is visited before the list is read: counted once it is.
    if (isLoadingLists()) {
        m_quickPathVisitsWhileLoading.append({*directory, QDateTime::currentDateTimeUtc()});
        return;
    }
    setQuickPathRecords(
        TerminalQuickPathStore::recordVisit(*directory, m_quickPathRecords, QDateTime::currentDateTimeUtc()));
    m_quickPathSave->schedule();
}

void TerminalWorkspace::setQuickPathRecords(const QList<TerminalQuickPathRecord> &records)
{
    m_quickPathRecords = records;
    emit quickPathRecordsChanged();
}

void TerminalWorkspace::flushQuickPaths()
{
    // Without the wait, a flush during loading would write the still empty list over the saved
    // one.
    waitUntilListsLoaded();
    m_quickPathSave->cancel();
    TerminalQuickPathStore::saveSynchronously(m_quickPathRecords);
}

std::optional<TerminalQuickPathRecord> TerminalWorkspace::touchQuickPath(const QString &path)
{
    const std::optional<QString> directory = TerminalWorkingDirectory::existingDirectory(path);
    if (!directory)
        return std::nullopt;
    // An edit made before the lists are taken in would be lost, since takeLists replaces the
    // records.
    waitUntilListsLoaded();
    setQuickPathRecords(
        TerminalQuickPathStore::recordVisit(*directory, m_quickPathRecords, QDateTime::currentDateTimeUtc()));
    flushQuickPaths();
    for (const TerminalQuickPathRecord &record : std::as_const(m_quickPathRecords)) {
        if (record.path == *directory)
            return record;
    }
    return std::nullopt;
}

QString TerminalWorkspace::quickPathRemovalKey(const QString &path) const
{
    // A folder that still exists is looked up in the form visits are recorded in. One that is gone
    // falls back to the trimmed text, so its record can still be removed; blank text gives an
    // empty key, which the callers ignore.
    return TerminalWorkingDirectory::existingDirectory(path).value_or(path.trimmed());
}

void TerminalWorkspace::removeQuickPath(const QString &path)
{
    const QString key = quickPathRemovalKey(path);
    if (key.isEmpty())
        return;
    waitUntilListsLoaded();
    QList<TerminalQuickPathRecord> kept = m_quickPathRecords;
    kept.removeIf([&](const TerminalQuickPathRecord &record) { return record.path == key; });
    setQuickPathRecords(kept);
    m_quickPathSave->schedule();
}

void TerminalWorkspace::blacklistQuickPath(const QString &path)
{
    const QString key = quickPathRemovalKey(path);
    if (key.isEmpty())
        return;
    m_blacklistedQuickPaths.insert(key);
    emit blacklistedQuickPathsChanged();
    TerminalQuickPathBlacklistStore::save(m_blacklistedQuickPaths);
    // The removal also waits for the lists, so visits to this folder queued during loading are
    // replayed first and then filtered out with the rest.
    removeQuickPath(key);
}

void TerminalWorkspace::openQuickPath(const TerminalQuickPathRecord &record) { newTabInDirectory(record.path); }

void TerminalWorkspace::newTabInDirectory(const QString &path)
{
    if (const std::optional<QString> directory = TerminalWorkingDirectory::existingDirectory(path))
        newTab(*directory);
    else
        removeQuickPath(path);
}

QList<TerminalQuickPathRecord> TerminalWorkspace::recentQuickPathRecords() const
{
    QList<TerminalQuickPathRecord> allowed;
    for (const TerminalQuickPathRecord &record : m_quickPathRecords) {
        if (!m_blacklistedQuickPaths.contains(record.path))
            allowed.append(record);
    }
    // Filtering comes before the limit, so blacklisted folders take up none of the three places:
    // with five records, two of them blacklisted, the other three are all offered.
    return TerminalQuickPathStore::ranked(allowed, 3);
}

QList<TerminalQuickPathRecord> TerminalWorkspace::rankedQuickPaths(qsizetype limit, const QSet<QString> &excluded) const
{
    return TerminalQuickPathStore::rankedExcluding(m_quickPathRecords, limit, m_blacklistedQuickPaths | excluded);
}
