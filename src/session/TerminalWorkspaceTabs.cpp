// Opening tabs, the prewarmed next tab, closing, detaching and attaching.
#include "session/TerminalWorkspace.h"

#include "platform/AppPaths.h"
#include "preferences/TerminalProfileStore.h"
#include "records/TerminalWorkingDirectory.h"

// Runs the life of a workspace's tabs: a session is made, joins m_tabs through adoptSession and is
// selected, and later leaves through removeTab by closing or detaching. One spare local session
// can wait in m_preparedTab, outside m_tabs, and newTab takes it when its directory, profile and
// startup files still match. Closing and detaching share m_isClosingTab, so neither can begin
// inside the other. The workspace is the parent of the sessions it makes until detachTab clears
// that parent, and attachTab takes it back.
TerminalSession *TerminalWorkspace::makeSession(const TerminalLaunchConfiguration &configuration)
{
    // A prepared session uses up a number too, so discarding one leaves a gap in the sequence.
    auto *session = new TerminalSession(m_nextSequence++, configuration, m_hostFactory, this);
    session->setAttentionReporter(m_attentionReporter);
    // The handler lives in the session, and a detached session has no parent and can outlive the
    // workspace, hence the guarded pointer.
    QPointer<TerminalWorkspace> workspace(this);
    // Only commands the user typed teach: a program that printed a report of its own making
    // (forged, should it ever learn the nonce) cannot plant a command.
    session->setCommandCompletionHandler([workspace](TerminalSession &owner, const TerminalCommandBlock &block) {
        if (workspace && owner.wasTypedAndReported(block))
            workspace->learnFromCompletedBlock(block, owner);
    });
    watchShortcutActivity(session);
    connect(session, &TerminalSession::contextCommandFailed, this, &TerminalWorkspace::learnedCommandFailed);
    return session;
}

// The tab joins the list and becomes the selected one.
void TerminalWorkspace::adoptSession(TerminalSession *session)
{
    // detachTab cleared the parent; without this an attached tab would not be deleted with the
    // workspace.
    session->setParent(this);
    session->setAttentionReporter(m_attentionReporter);
    m_tabs.append(session);
    emit tabsChanged();
    trackTabDirectory(session);
    select(session);
}

void TerminalWorkspace::queueProcessStart(TerminalSession *session)
{
    // The start waits for the next pass of the event loop. With the session as context, the call
    // is dropped if the session is destroyed first.
    if (m_automaticallyStartProcesses)
        QTimer::singleShot(0, session, [session] { session->startProcessIfNeeded(); });
}

std::optional<TerminalProfile> TerminalWorkspace::defaultProfile() const
{
    if (!m_profileStore)
        return std::nullopt;
    return m_profileStore->defaultProfile().normalized();
}

// A profile whose launch settings are the defaults counts as no profile at all for the launch
// configuration.
std::optional<TerminalProfile> TerminalWorkspace::launchProfile(const std::optional<TerminalProfile> &profile)
{
    if (!profile || profile->usesDefaultLaunchSettings())
        return std::nullopt;
    return profile;
}

// Tries the given directory, then the profile's, then the selected local tab's, and yields nothing
// when the caller must choose.
std::optional<QString> TerminalWorkspace::resolveNewTabDirectory(const std::optional<QString> &directory,
                                                                 const std::optional<TerminalProfile> &profile) const
{
    // An explicit directory settles the matter even when the check yields nothing: the profile's
    // folder is not tried, and newTab falls back to the home directory.
    if (directory)
        return TerminalWorkingDirectory::existingDirectory(directory);
    if (profile && !profile->workingDirectory.isEmpty()) {
        if (std::optional<QString> fromProfile = TerminalWorkingDirectory::existingDirectory(profile->workingDirectory))
            return fromProfile;
    }
    const TerminalSession *selected = selectedSession();
    // An SSH tab is passed over, so a new local tab opened from it does not take up its directory.
    if (selected && !selected->launchConfiguration().isSsh()) {
        if (std::optional<QString> current = TerminalWorkingDirectory::existingDirectory(selected->currentDirectory()))
            return current;
        return TerminalWorkingDirectory::existingDirectory(selected->launchConfiguration().startDirectory());
    }
    return std::nullopt;
}

TerminalSession *TerminalWorkspace::newTab(const std::optional<QString> &directory,
                                           const std::optional<TerminalProfile> &profile)
{
    std::optional<TerminalProfile> chosen = profile ? profile : defaultProfile();
    // takePreparedTab compares whole profiles, and the prepared one was stored normalized, so a
    // caller's profile must be normalized as well to match.
    if (chosen)
        chosen = chosen->normalized();
    // Resolved before adoptSession changes the selection, because the directory may come from the
    // tab selected now.
    const QString resolved = resolveNewTabDirectory(directory, chosen).value_or(AppPaths::home());
    TerminalSession *session = takePreparedTab(resolved, chosen);
    if (!session)
        session = makeSession(TerminalLaunchConfiguration::localShell(resolved, launchProfile(chosen)));
    adoptSession(session);
    queueProcessStart(session);
    // Comes after adoption, so the next prepared tab takes its directory from the selection at the
    // time the timer fires, normally this new tab.
    schedulePrepareNextTab();
    return session;
}

TerminalSession *TerminalWorkspace::openTab(const SSHConnectionProfile &profile)
{
    TerminalSession *session = makeSession(TerminalLaunchConfiguration::ssh(profile));
    adoptSession(session);
    queueProcessStart(session);
    return session;
}

// Drops repeats of one key press. With an event time, only the very same timestamp is refused, so
// two quick but separate presses open two tabs; without one, a call within shortcutRepeatSeconds
// of the last accepted untimed call is ignored.
void TerminalWorkspace::newTabFromShortcut(std::optional<double> eventTime)
{
    if (!eventTime) {
        const double uptime = m_uptime();
        if (uptime - m_lastShortcutNewTabUptime <= shortcutRepeatSeconds)
            return;
        m_lastShortcutNewTabUptime = uptime;
    } else {
        if (m_lastShortcutNewTabEventTimestamp == eventTime)
            return;
        m_lastShortcutNewTabEventTimestamp = eventTime;
    }
    newTab();
}

// The prepared tab.

void TerminalWorkspace::schedulePrepareNextTab()
{
    if (!m_automaticallyStartProcesses || m_preparedTab || m_isPreparingNextTab)
        return;
    // Set for the whole delay, so several new tabs in a row start one timer rather than one each.
    m_isPreparingNextTab = true;
    QTimer::singleShot(prepareNextTabDelay, this, &TerminalWorkspace::prepareNextTab);
}

void TerminalWorkspace::prepareNextTab()
{
    // discardPreparedTab clears the pending flag but not the timer, so two timers can be running.
    // The later one finds the tab the earlier one made and stops here.
    if (m_preparedTab) {
        m_isPreparingNextTab = false;
        return;
    }
    const std::optional<TerminalProfile> profile = defaultProfile();
    const QString directory = resolveNewTabDirectory(std::nullopt, profile).value_or(AppPaths::home());
    TerminalSession *session = makeSession(TerminalLaunchConfiguration::localShell(directory, launchProfile(profile)));
    // Taken before the shell is prewarmed: an edit made while it starts then shows as a
    // difference, and takePreparedTab rejects the tab.
    m_preparedTabStartupFiles = TerminalShellStartupFiles::snapshot();
    session->prewarm(m_preferences);
    m_preparedTab = session;
    // The directory and the full normalized profile are the key that takePreparedTab and
    // revalidatePreparedTab compare, not the reduced profile given to the launch.
    m_preparedTabWarmDirectory = directory;
    m_preparedTabWarmProfile = profile;
    m_isPreparingNextTab = false;
}

// Gives up the prepared session, or returns nullptr so that newTab makes a fresh one. A mismatch
// in directory or profile leaves the prepared tab waiting, while changed startup files discard it.
TerminalSession *TerminalWorkspace::takePreparedTab(const QString &directory,
                                                   const std::optional<TerminalProfile> &profile)
{
    // The whole cleaned profile must match, not only its id: a shell started before the
    // default profile's environment or startup commands were edited would not have them.
    // A prepared shell that has already ended is no use either.
    if (!m_preparedTab || m_preparedTabWarmDirectory != directory || m_preparedTabWarmProfile != profile ||
        m_preparedTab->state().exited)
        return nullptr;
    // Nor is one whose shell read the user's startup files before they were last edited: it
    // would miss the new aliases. It gives way to a fresh one.
    if (TerminalShellStartupFiles::snapshot() != m_preparedTabStartupFiles) {
        discardPreparedTab();
        return nullptr;
    }
    TerminalSession *session = std::exchange(m_preparedTab, nullptr);
    m_preparedTabWarmDirectory.reset();
    m_preparedTabWarmProfile.reset();
    session->setAttentionReporter(m_attentionReporter);
    session->releasePrewarmWindow();
    return session;
}

void TerminalWorkspace::scheduleNextTabRevalidation()
{
    if (m_automaticallyStartProcesses)
        m_prewarmRearm.start();
}

// Repeats the choices prepareNextTab would make now and keeps the prepared tab only if they come
// out the same. Startup files are not compared here but when the tab is taken.
void TerminalWorkspace::revalidatePreparedTab()
{
    const std::optional<TerminalProfile> profile = defaultProfile();
    const QString directory = resolveNewTabDirectory(std::nullopt, profile).value_or(AppPaths::home());
    if (m_preparedTab && m_preparedTabWarmDirectory == directory && m_preparedTabWarmProfile == profile &&
        !m_preparedTab->state().exited)
        return;
    discardPreparedTab();
    schedulePrepareNextTab();
}

void TerminalWorkspace::discardPreparedTab()
{
    // The member is emptied before the session is ended, so nothing that runs during the ending
    // finds it there.
    if (TerminalSession *prepared = std::exchange(m_preparedTab, nullptr))
        endSession(prepared);
    m_preparedTabWarmDirectory.reset();
    m_preparedTabWarmProfile.reset();
    // Lets revalidatePreparedTab schedule again at once, even when an earlier timer has not fired
    // yet.
    m_isPreparingNextTab = false;
}

// Ends the session's process without waiting and lets it go once the current work is done.
void TerminalWorkspace::endSession(TerminalSession *session)
{
    session->terminate();
    session->deleteLater();
}

// Closing, detaching and attaching.

bool TerminalWorkspace::removeTab(qsizetype index)
{
    TerminalSession *session = m_tabs.takeAt(index);
    emit tabsChanged();
    untrackTabDirectory(session->id());
    if (m_tabs.isEmpty())
        return false;
    if (m_selectedID == session->id())
        select(m_tabs.at(std::min(index, m_tabs.size() - 1)));
    return true;
}

// True only when the tab was closed. A detached tab goes to m_detachedTabCloser, and without force
// a tab of the window is confirmed first if a confirmer is set.
bool TerminalWorkspace::closeTab(TerminalSession *session, bool force)
{
    if (m_isClosingTab)
        return false;
    if (isDetached(session)) {
        if (!m_detachedTabCloser)
            return false;
        m_isClosingTab = true;
        const bool closed = m_detachedTabCloser(*session, force);
        m_isClosingTab = false;
        return closed;
    }
    const qsizetype index = indexOf(session);
    if (index < 0)
        return false;
    m_isClosingTab = true;
    // Becomes null if the session is destroyed while the question is open.
    const QPointer<TerminalSession> closing(m_tabs.at(index));
    // The question may run a modal loop; a second close meanwhile is refused by the flag.
    if (!force && m_tabCloseConfirmer && !m_tabCloseConfirmer->confirmClose(*closing)) {
        m_isClosingTab = false;
        return false;
    }
    // Other work ran while the question was open (a restore may have replaced every tab):
    // the tab is looked up again rather than trusted to be where it was.
    const qsizetype current = closing ? indexOf(closing) : -1;
    if (current < 0) {
        m_isClosingTab = false;
        return false;
    }
    closing->terminate();
    if (!removeTab(current)) {
        // removeTab leaves the selection alone when the list runs empty, so it is cleared here,
        // before the callback sees the workspace.
        setSelectedID(std::nullopt);
        if (m_onAllTabsClosed)
            m_onAllTabsClosed();
    }
    // Deletion waits for the event loop, since callers further up the stack may still be using the
    // session.
    closing->deleteLater();
    // Cleared last, so a close requested from m_onAllTabsClosed is refused as well.
    m_isClosingTab = false;
    return true;
}

bool TerminalWorkspace::closeSelectedTabFromShortcut(std::optional<double> eventTime)
{
    if (m_isClosingTab)
        return false;
    const double uptime = m_uptime();
    if (!eventTime) {
        if (uptime - m_lastShortcutCloseTabUptime <= shortcutRepeatSeconds)
            return false;
        m_lastShortcutCloseTabUptime = uptime;
    } else {
        if (m_lastShortcutCloseTabEventTimestamp == eventTime)
            return false;
        m_lastShortcutCloseTabEventTimestamp = eventTime;
        // A timed press also sets the untimed clock, so the same press arriving again without a
        // timestamp within shortcutRepeatSeconds closes no second tab.
        m_lastShortcutCloseTabUptime = uptime;
    }
    TerminalSession *selected = selectedSession();
    return selected && closeTab(selected);
}

bool TerminalWorkspace::closeSelectedTab()
{
    TerminalSession *selected = selectedSession();
    return selected && closeTab(selected);
}

// The process keeps running and the session is returned without a parent, so its lifetime is the
// caller's concern until attachTab.
TerminalSession *TerminalWorkspace::detachTab(TerminalSession *session)
{
    if (m_isClosingTab)
        return nullptr;
    const qsizetype index = indexOf(session);
    if (index < 0)
        return nullptr;
    m_isClosingTab = true;
    TerminalSession *detached = m_tabs.at(index);
    detached->setParent(nullptr);
    // Listed as detached before the lists hear that it left the tabs, so no list loses it.
    m_detachedTabs.append(detached);
    // Qt clears guarded pointers before it emits destroyed, so the dead entry is already null and
    // removing nulls is enough.
    connect(detached, &QObject::destroyed, this, [this] {
        m_detachedTabs.removeAll(nullptr);
        emit tabsChanged();
    });
    // The window never stays empty after a detach: when its last tab leaves, a new one takes its
    // place.
    if (!removeTab(index))
        newTab();
    m_isClosingTab = false;
    return detached;
}

bool TerminalWorkspace::attachTab(TerminalSession *session)
{
    if (!session || indexOf(session) >= 0)
        return false;
    m_detachedTabs.removeAll(session);
    // Each detach adds a connection. Left in place, a tab detached twice would announce its
    // destruction twice.
    disconnect(session, &QObject::destroyed, this, nullptr);
    adoptSession(session);
    return true;
}

// Skips entries whose session is already gone, so callers get no null pointers.
QList<TerminalSession *> TerminalWorkspace::detachedTabs() const
{
    QList<TerminalSession *> tabs;
    for (const QPointer<TerminalSession> &tab : m_detachedTabs)
        if (tab)
            tabs.append(tab);
    return tabs;
}

bool TerminalWorkspace::isDetached(const TerminalSession *session) const
{
    return session && std::any_of(m_detachedTabs.cbegin(), m_detachedTabs.cend(),
                                  [session](const QPointer<TerminalSession> &tab) { return tab == session; });
}
