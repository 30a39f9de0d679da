/*
 * Runs the tabs of a window: which one is selected, how a tab is opened for a stored context, and
 * the learned commands that come from finished blocks. The stored lists may still be loading in
 * the background, so methods that change learned commands call `waitUntilListsLoaded` first. Each
 * change goes into `m_learnedCommandIndex`, and `refreshLearnedCommands` then copies its ranking
 * to `m_learnedCommands`, announces it and schedules a save. Blacklists are kept apart and applied
 * when the visible commands are asked for.
 */
#include "session/TerminalWorkspace.h"

#include "intelligence/LearnedCommandStore.h"
#include "intelligence/TerminalQuickPathStore.h"
#include "platform/AppNotifications.h"
#include "platform/DebouncedSave.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalProfileStore.h"
#include "records/TerminalWorkingDirectory.h"
#include "tunnel/SessionTunnelPresetStore.h"

#include <QDeadlineTimer>

TerminalWorkspace::TerminalWorkspace(HostFactory hostFactory,
                                     std::unique_ptr<TerminalTabCloseConfirming> tabCloseConfirmer,
                                     TerminalProfileStore *profileStore, bool automaticallyStartProcesses,
                                     ListReading listReading, QObject *parent)
    : QObject(parent)
    , m_hostFactory(std::move(hostFactory))
    , m_tabCloseConfirmer(std::move(tabCloseConfirmer))
    , m_automaticallyStartProcesses(automaticallyStartProcesses)
    , m_uptime([] { return double(QDeadlineTimer::current().deadline()) / 1000.0; })
{
    const ListFiles files{TerminalShortcutStore::filePath(), TerminalQuickPathStore::fileURL(),
                          LearnedCommandStore::fileURL()};
    // In this branch `takeLists` runs before the two delayed saves below exist, so it cannot rely
    // on them.
    if (listReading == ListReading::atOnce) {
        takeLists(readLists(files));
    } else {
        // The job and the workspace share this object, so the job can finish writing even if the
        // workspace has let go of it. The later comparison skips a load that was already taken in.
        auto load = std::make_shared<Lists>();
        m_listLoad = load;
        listLoadQueue().async([load, files] { *load = readLists(files); }, this, [this, load] {
            if (m_listLoad == load)
                waitUntilListsLoaded();
        });
    }
    watchShortcuts();
    m_sessionTunnelPresets = SessionTunnelPresetStore::load(UserDefaults::standard());
    m_blacklistedQuickPaths = TerminalQuickPathBlacklistStore::load();
    m_blacklistedCommands = LearnedCommandBlacklistStore::load();

    // The callback reads the member when the save fires, so it writes the list as it is then, not
    // as it was when scheduled.
    m_quickPathSave = new DebouncedSave(TerminalQuickPathStore::saveDelay, TerminalQuickPathStore::saveQueue(),
                                        [this] { TerminalQuickPathStore::save(m_quickPathRecords); }, this);
    m_learnedCommandSave = new DebouncedSave(LearnedCommandStore::saveDelay, LearnedCommandStore::saveQueue(),
                                             [this] { LearnedCommandStore::save(m_learnedCommands); }, this);
    m_prewarmRearm.setSingleShot(true);
    m_prewarmRearm.setInterval(revalidationDelay);
    connect(&m_prewarmRearm, &QTimer::timeout, this, &TerminalWorkspace::revalidatePreparedTab);

    connect(&AppNotifications::shared(), &AppNotifications::posted, this, [this](const QString &name) {
        if (name == AppNotifications::recommendationBlacklistChanged)
            reloadBlacklists();
    });
    // The store given here is only remembered: profile edits count once the main window
    // assigns it again (setProfileStore).
    m_profileStore = profileStore;
    // Comes last, when the lists, saves and connections are set up.
    newTab();
}

// Ends in a fixed order: take in a pending load, write the lists, end the prepared tab, then cut
// the tabs' connections. Saving before the load is in would overwrite the stored commands with a
// list that lacks them.
TerminalWorkspace::~TerminalWorkspace()
{
    // Taken in without announcing it: the views that follow the lists may be half gone.
    if (const std::shared_ptr<Lists> load = std::exchange(m_listLoad, nullptr)) {
        // The job writes into `*load` on its own thread, so it must be done before the lists are
        // moved out.
        listLoadQueue().waitUntilIdle();
        takeLists(std::move(*load));
    }
    flushQuickPaths();
    // The delayed save is replaced by a direct one, and the wait lets the queue finish before the
    // workspace is gone.
    m_learnedCommandSave->cancel();
    LearnedCommandStore::save(m_learnedCommands);
    LearnedCommandStore::saveQueue().waitUntilIdle();
    if (m_preparedTab)
        endSession(m_preparedTab);
    // The tabs go with the workspace (their QObject parent); their hosts end their processes.
    for (const QMetaObject::Connection &connection : std::as_const(m_quickPathConnections))
        disconnect(connection);
}

// The new value is stored before the signal, so a slot that asks for the selection gets the new
// one. Setting the same identifier again emits nothing.
void TerminalWorkspace::setSelectedID(const std::optional<QUuid> &id)
{
    const std::optional<QUuid> previous = m_selectedID;
    m_selectedID = id;
    if (previous != id)
        emit selectedIDChanged();
    selectionDidChange(previous);
}

void TerminalWorkspace::selectionDidChange(const std::optional<QUuid> &previous)
{
    if (previous != m_selectedID)
        scheduleNextTabRevalidation();
}

void TerminalWorkspace::setAttentionReporter(QObject *reporter)
{
    m_attentionReporter = reporter;
    for (TerminalSession *tab : std::as_const(m_tabs))
        tab->setAttentionReporter(reporter);
    // The prepared tab is held outside `m_tabs`, so the loop does not reach it.
    if (m_preparedTab)
        m_preparedTab->setAttentionReporter(reporter);
}

void TerminalWorkspace::setProfileStore(TerminalProfileStore *store)
{
    // Otherwise edits in the former store would go on triggering revalidation.
    disconnect(m_profileStoreConnection);
    m_profileStore = store;
    if (store)
        m_profileStoreConnection = connect(store, &TerminalProfileStore::profilesChanged, this,
                                           &TerminalWorkspace::scheduleNextTabRevalidation);
}

// Falls back to the first tab when nothing is selected or the selected identifier matches no tab;
// null only when there are no tabs.
TerminalSession *TerminalWorkspace::selectedSession() const
{
    if (m_tabs.isEmpty())
        return nullptr;
    if (m_selectedID) {
        for (TerminalSession *tab : m_tabs) {
            if (tab->id() == *m_selectedID)
                return tab;
        }
    }
    return m_tabs.first();
}

void TerminalWorkspace::select(TerminalSession *session)
{
    if (!session)
        return;
    // A detached tab is only asked to show itself: the selection and its unread mark stay as they
    // are here.
    if (isDetached(session)) {
        emit detachedTabShowRequested(session);
        return;
    }
    setSelectedID(session->id());
    session->clearUnreadAttention();
}

void TerminalWorkspace::selectTab(qsizetype index)
{
    if (index >= 0 && index < m_tabs.size())
        select(m_tabs.at(index));
}

void TerminalWorkspace::selectRelativeTab(int offset)
{
    const qsizetype count = m_tabs.size();
    if (count < 2)
        return;
    const qsizetype current = std::max<qsizetype>(indexOf(selectedSession()), 0);
    // Adding `count` keeps the left side from going negative: with 3 tabs, from index 0 and offset
    // -1, (0 - 1 + 3) % 3 = 2. The offset must therefore not be below -`count`.
    select(m_tabs.at((current + offset + count) % count));
}

// Compares identifiers, not pointers; -1 stands for null or a tab not in the list.
qsizetype TerminalWorkspace::indexOf(const TerminalSession *session) const
{
    if (!session)
        return -1;
    for (qsizetype i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs.at(i)->id() == session->id())
            return i;
    }
    return -1;
}

void TerminalWorkspace::reloadBlacklists()
{
    m_blacklistedQuickPaths = TerminalQuickPathBlacklistStore::load();
    emit blacklistedQuickPathsChanged();
    m_blacklistedCommands = LearnedCommandBlacklistStore::load();
    emit blacklistedCommandsChanged();
}

// Learned commands.

void TerminalWorkspace::learnFromCompletedBlock(const TerminalCommandBlock &block, TerminalSession &session)
{
    waitUntilListsLoaded();
    // The block's own context comes first, as the session may have moved on since the command ran.
    const TerminalExecutionContext context = block.executionContext.value_or(session.executionContext());
    // Looked up in normalized form, so a blacklisted command is not learned again from a
    // differently written run.
    if (m_blacklistedCommands.contains(normalizedLearnedCommandText(block.command)))
        return;
    if (m_learnedCommandIndex.observe(block, context, QDateTime::currentDateTimeUtc()))
        refreshLearnedCommands();
}

void TerminalWorkspace::refreshLearnedCommands()
{
    m_learnedCommands = m_learnedCommandIndex.rankedRecords();
    emit learnedCommandsChanged();
    m_learnedCommandSave->schedule();
}

QList<LearnedCommandRecord> TerminalWorkspace::visibleLearnedCommands(qsizetype limit) const
{
    return visibleLearnedCommands(m_learnedCommands, m_blacklistedCommands, limit);
}

// Keeps the order of `records`, so a ranked list gives its best entries. The limit is tested
// before each append: 0 gives an empty list, a negative limit is never met and gives every match.
QList<LearnedCommandRecord> TerminalWorkspace::visibleLearnedCommands(const QList<LearnedCommandRecord> &records,
                                                                      const QSet<QString> &blacklistedCommands,
                                                                      qsizetype limit)
{
    QList<LearnedCommandRecord> visible;
    for (const LearnedCommandRecord &record : records) {
        if (visible.size() == limit)
            break;
        if (record.isRecommendable() && !blacklistedCommands.contains(record.command))
            visible.append(record);
    }
    return visible;
}

void TerminalWorkspace::setLearnedCommandPinned(const QString &id, bool pinned)
{
    waitUntilListsLoaded();
    m_learnedCommandIndex.setPinned(id, pinned);
    refreshLearnedCommands();
}

void TerminalWorkspace::dismissLearnedCommand(const QString &id)
{
    waitUntilListsLoaded();
    m_learnedCommandIndex.dismiss(id);
    refreshLearnedCommands();
}

void TerminalWorkspace::removeLearnedCommand(const QString &id)
{
    waitUntilListsLoaded();
    m_learnedCommandIndex.removeRecord(id);
    refreshLearnedCommands();
}

void TerminalWorkspace::blacklistLearnedCommand(const QString &id)
{
    waitUntilListsLoaded();
    const auto record = std::find_if(m_learnedCommands.cbegin(), m_learnedCommands.cend(),
                                     [&](const LearnedCommandRecord &candidate) { return candidate.id == id; });
    if (record == m_learnedCommands.cend())
        return;
    // The text is taken while `record` is still valid; `refreshLearnedCommands` replaces the list
    // it points into. The blacklist is saved here directly, without the delay used for the
    // commands.
    m_blacklistedCommands.insert(record->command);
    emit blacklistedCommandsChanged();
    LearnedCommandBlacklistStore::save(m_blacklistedCommands);
    m_learnedCommandIndex.removeRecord(id);
    refreshLearnedCommands();
}

// Opens a tab that matches the context or returns null with the reason in `error`, which may be
// null. An SSH profile must match in identifier and fingerprint, so one edited to give another
// fingerprint is refused. A context without a directory or profile passes that absence on to
// `newTab`.
TerminalSession *TerminalWorkspace::openTabForContext(const TerminalExecutionContext &context,
                                                      const QList<SSHConnectionProfile> &sshProfiles,
                                                      TerminalContextExecutionError *error)
{
    const auto fail = [&](TerminalContextExecutionError::Kind kind, const QString &text) -> TerminalSession * {
        if (error)
            *error = {kind, text};
        return nullptr;
    };
    if (context.targetKind == TerminalExecutionTargetKind::ssh) {
        for (const SSHConnectionProfile &profile : sshProfiles) {
            if (profile.id == context.targetID &&
                TerminalExecutionContext::sshTargetFingerprint(profile) == context.targetFingerprint) {
                // Changed on a copy, so the caller's profile keeps its own setting.
                SSHConnectionProfile reporting = profile;
                reporting.remoteShellIntegrationEnabled = true;
                return openTab(reporting);
            }
        }
        return fail(TerminalContextExecutionError::Kind::sshProfileUnavailable, context.displayTargetName());
    }
    const std::optional<QString> directory = context.normalizedWorkingDirectory();
    if (directory && !TerminalWorkingDirectory::existingDirectory(directory))
        return fail(TerminalContextExecutionError::Kind::directoryUnavailable, *directory);
    std::optional<TerminalProfile> profile;
    if (context.targetID) {
        // Without a profile store a named profile counts as missing too.
        profile = m_profileStore ? m_profileStore->profileWithID(*context.targetID) : std::nullopt;
        // Never the default profile in place of a deleted one: the command may need its setup.
        if (!profile)
            return fail(TerminalContextExecutionError::Kind::localProfileUnavailable, context.displayTargetName());
    }
    return newTab(directory, profile);
}

bool TerminalWorkspace::runLearnedCommand(const LearnedCommandRecord &record,
                                          const QList<SSHConnectionProfile> &sshProfiles,
                                          TerminalContextExecutionError *error)
{
    // Checked before a tab is opened, so a refused command leaves no empty tab behind.
    if (!TerminalSession::canRunCommandInContext(record.command, record.context)) {
        if (error)
            *error = {TerminalContextExecutionError::Kind::unsafeText, record.shownCommand()};
        return false;
    }
    TerminalSession *session = openTabForContext(record.context, sshProfiles, error);
    if (!session)
        return false;
    waitUntilListsLoaded();
    // Counted only once a tab is open. The result `true` means the command was handed to the
    // session, not that it succeeded.
    m_learnedCommandIndex.markExecuted(record.id, QDateTime::currentDateTimeUtc());
    refreshLearnedCommands();
    session->runCommandInContext(record.command, record.context);
    return true;
}
