// Reading the per-user lists of TerminalWorkspace: shortcuts, quick paths and learned commands.
#include "session/TerminalWorkspace.h"

#include "intelligence/LearnedCommandStore.h"
#include "intelligence/TerminalQuickPathStore.h"
#include "platform/AppIdentity.h"
#include "platform/DebouncedSave.h"
#include "platform/SerialQueue.h"

// Reads the three lists into plain values without touching a member, so the work can be done on a
// worker while the main thread goes on. waitUntilListsLoaded then waits for that work, hands the
// result to takeLists, which moves it into the members, and announces it. Folder visits put aside
// in the meantime are added during that step.
TerminalWorkspace::Lists TerminalWorkspace::readLists(const ListFiles &files)
{
    Lists lists;
    lists.shortcuts = TerminalShortcutStore::loadFile(files.shortcuts);
    lists.quickPathRecords = TerminalQuickPathStore::load(files.quickPaths);
    lists.learnedCommandIndex = LearnedCommandIndex(LearnedCommandStore::load(files.learnedCommands));
    lists.learnedCommands = lists.learnedCommandIndex.rankedRecords();
    return lists;
}

void TerminalWorkspace::takeLists(Lists &&lists)
{
    takeLoadedShortcuts(lists.shortcuts);
    m_quickPathRecords = std::move(lists.quickPathRecords);
    m_learnedCommandIndex = std::move(lists.learnedCommandIndex);
    m_learnedCommands = std::move(lists.learnedCommands);
    if (m_quickPathVisitsWhileLoading.isEmpty())
        return;
    // Replayed only after the list just read is in place, because that move replaces
    // m_quickPathRecords as a whole.
    for (const auto &[directory, visitedAt] : std::as_const(m_quickPathVisitsWhileLoading))
        m_quickPathRecords = TerminalQuickPathStore::recordVisit(directory, m_quickPathRecords, visitedAt);
    m_quickPathVisitsWhileLoading.clear();
    m_quickPathSave->schedule();
}

void TerminalWorkspace::waitUntilListsLoaded()
{
    if (!m_listLoad)
        return;
    listLoadQueue().waitUntilIdle();
    // Cleared before the lists are taken in, so a nested call returns at once and does not take
    // them twice.
    const std::shared_ptr<Lists> load = std::exchange(m_listLoad, nullptr);
    takeLists(std::move(*load));
    emit shortcutsChanged();
    emit quickPathRecordsChanged();
    emit learnedCommandsChanged();
}

SerialQueue &TerminalWorkspace::listLoadQueue()
{
    return *SerialQueue::named(AppIdentity::bundleIdentifierString() + QStringLiteral(".workspace-lists.load"));
}
