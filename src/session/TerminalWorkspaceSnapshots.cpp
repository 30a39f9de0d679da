// Saving the open tabs and replacing them with saved ones.
#include "session/TerminalWorkspace.h"

#include "preferences/AppVersion.h"
#include "preferences/TerminalProfileStore.h"
#include "records/TerminalWorkingDirectory.h"
#include "session/TerminalWorkspaceSnapshotStore.h"

namespace {

// For the kinds whose text follows from the kind alone; the description stays empty.
void setError(TerminalWorkspaceSnapshotError *error, TerminalWorkspaceSnapshotError::Kind kind)
{
    if (error)
        *error = {kind, {}};
}

}  // namespace

bool TerminalWorkspace::saveSnapshot(TerminalWorkspaceSnapshotError *error)
{
    // Besides refusing a pointless save, this keeps the upper bound of the clamp below from
    // becoming -1.
    if (m_tabs.isEmpty()) {
        setError(error, TerminalWorkspaceSnapshotError::Kind::emptyWorkspace);
        return false;
    }
    TerminalWorkspaceSnapshot snapshot;
    for (const TerminalSession *tab : std::as_const(m_tabs)) {
        const TerminalLaunchConfiguration &launch = tab->launchConfiguration();
        // A launch with an SSH profile makes an ssh tab, any other a local one. For a local tab
        // the current directory wins over the start directory: a shell started in /a and now in /b
        // is saved with /b, and with /a if its current directory is not known.
        if (const SSHConnectionProfile *profile = launch.sshProfile())
            snapshot.tabs.append(TerminalWorkspaceSnapshot::Tab::ssh(*profile));
        else
            snapshot.tabs.append(TerminalWorkspaceSnapshot::Tab::local(
                tab->currentDirectory() ? tab->currentDirectory() : launch.startDirectory(), launch.profile()));
    }
    // Keeps the index within the tabs: with three of them, -1 would become 0.
    snapshot.selectedIndex = int(std::clamp<qsizetype>(indexOf(selectedSession()), 0, m_tabs.size() - 1));
    snapshot.appVersion = QString::fromLatin1(AppVersion::current);
    snapshot.savedAt = QDateTime::currentDateTimeUtc();
    return TerminalWorkspaceSnapshotStore::save(snapshot, error);
}

// Gives nothing without a store or when the id is no longer in it; the caller then falls back to
// the saved copy.
std::optional<TerminalProfile> TerminalWorkspace::storeProfileForSnapshot(const QUuid &id) const
{
    if (!m_profileStore)
        return std::nullopt;
    if (const std::optional<TerminalProfile> stored = m_profileStore->profileWithID(id))
        return stored->normalized();
    return std::nullopt;
}

// The new session is not yet in m_tabs, so the caller has to add it or delete it.
TerminalSession *TerminalWorkspace::makeSessionForSnapshotTab(const TerminalWorkspaceSnapshot::Tab &tab,
                                                              TerminalWorkspaceSnapshotError *error)
{
    if (tab.kind == TerminalWorkspaceSnapshot::Tab::Kind::ssh) {
        if (!tab.sshProfile) {
            setError(error, TerminalWorkspaceSnapshotError::Kind::unsupportedTab);
            return nullptr;
        }
        // The saved copy runs, whatever the profile list holds now.
        return makeSession(TerminalLaunchConfiguration::ssh(tab.sshProfile->normalized()));
    }
    // The profile as the store holds it now; the saved copy when it was deleted since.
    std::optional<TerminalProfile> profile;
    if (tab.localProfile)
        profile = storeProfileForSnapshot(tab.localProfile->id).value_or(tab.localProfile->normalized());
    // Looked up at restore time, since the saved folder may have been removed in the meantime.
    const std::optional<QString> directory = TerminalWorkingDirectory::existingDirectory(tab.localDirectory);
    return makeSession(TerminalLaunchConfiguration::localShell(directory, launchProfile(profile)));
}

bool TerminalWorkspace::restoreSnapshot(TerminalWorkspaceSnapshotError *error)
{
    const std::optional<TerminalWorkspaceSnapshot> snapshot = TerminalWorkspaceSnapshotStore::load(error);
    if (!snapshot)
        return false;
    // The selection below takes an element of m_tabs, so at least one tab is needed.
    if (snapshot->tabs.isEmpty()) {
        setError(error, TerminalWorkspaceSnapshotError::Kind::emptyWorkspace);
        return false;
    }
    // Every saved tab is made before any open tab is touched.
    QList<TerminalSession *> restored;
    for (const TerminalWorkspaceSnapshot::Tab &tab : snapshot->tabs) {
        TerminalSession *session = makeSessionForSnapshotTab(tab, error);
        if (!session) {
            // These sessions were not handed to the workspace yet, so they are deleted here; the
            // open tabs stay as they were.
            qDeleteAll(restored);
            return false;
        }
        restored.append(session);
    }

    // No step from here on reports a failure. The prepared tab and its timer are dropped before
    // the swap, and schedulePrepareNextTab at the end begins anew.
    discardPreparedTab();
    m_prewarmRearm.stop();
    // The restored tabs are in place before the old ones are ended, so code that runs during
    // endSession already finds the new list.
    const QList<TerminalSession *> previous = std::exchange(m_tabs, restored);
    for (TerminalSession *tab : previous) {
        untrackTabDirectory(tab->id());
        endSession(tab);
    }
    for (TerminalSession *tab : std::as_const(m_tabs))
        tab->setAttentionReporter(m_attentionReporter);
    emit tabsChanged();
    for (TerminalSession *tab : std::as_const(m_tabs))
        trackTabDirectory(tab);
    // The saved index may not fit the list: 4 with three tabs selects the last one, at 2.
    // Selecting comes after tabsChanged, so listeners know the tabs by then.
    select(m_tabs.at(std::clamp<qsizetype>(snapshot->selectedIndex, 0, m_tabs.size() - 1)));
    if (m_automaticallyStartProcesses) {
        // The start waits for the event loop, and a tab may be deleted before that; its QPointer
        // is then null and it is skipped.
        const QList<QPointer<TerminalSession>> starting(m_tabs.cbegin(), m_tabs.cend());
        QTimer::singleShot(0, this, [starting] {
            for (const QPointer<TerminalSession> &tab : starting) {
                if (tab)
                    tab->startProcessIfNeeded();
            }
        });
    }
    schedulePrepareNextTab();
    return true;
}
