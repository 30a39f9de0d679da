/*
 * Keeps one tab's state and passes requests about its process, ssh connection and tunnel on to a
 * host controller. The setters store a value before they signal it, so a listener reads the new
 * one, and except for the file transfer status an equal value is dropped silently. Requests mostly
 * go through controller(), which builds the host at the first of them, while plain queries look at
 * m_controller and leave a missing host missing. A launch begins with prepareLaunch, which forgets
 * what the previous shell reported; markStartupCommandsFinished later lets a waiting command go
 * ahead.
 */
#include "session/TerminalSession.h"

#include "platform/L10n.h"
#include "session/TerminalAttentionReporting.h"
#include "shortcuts/TerminalShortcutRecorder.h"

#include <QRandomGenerator>

TerminalSession::TerminalSession(int sequence, TerminalLaunchConfiguration launchConfiguration, HostFactory hostFactory,
                                 QObject *parent)
    : SessionTunnelTab(parent)
    , m_id(QUuid::createUuid())
    , m_sequence(sequence)
    , m_createdAt(QDateTime::currentDateTimeUtc())
    , m_launchConfiguration(std::move(launchConfiguration))
    , m_hostFactory(std::move(hostFactory))
{
    if (const SSHConnectionProfile *profile = m_launchConfiguration.sshProfile())
        m_title = profile->displayName();
    else
        m_title = defaultTitle();
    m_currentDirectory = m_launchConfiguration.startDirectory();
    // Assigned directly, not through setExecutionContext: nothing can be connected to the session
    // yet, so a signal would reach no one.
    m_executionContext = TerminalExecutionContext::fromLaunch(m_launchConfiguration, m_currentDirectory, std::nullopt,
                                                              std::nullopt, QDateTime::currentDateTimeUtc());
    connect(&m_outputSummaryRefresh, &TerminalOutputSummaryRefresh::summarized, this,
            &TerminalSession::applyOutputSummary);
}

// Defined here because the header only forward-declares TerminalShortcutRecorder, and the
// unique_ptr that owns one needs the complete type to delete it.
TerminalSession::~TerminalSession() = default;

void TerminalSession::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged();
}

// A directory set from outside counts as not following a typed command; only
// changeCurrentDirectory can set that flag.
void TerminalSession::setCurrentDirectory(const std::optional<QString> &directory)
{
    changeCurrentDirectory(directory, false);
}

void TerminalSession::changeCurrentDirectory(const std::optional<QString> &directory, bool followsTypedCommand)
{
    // An unchanged directory also leaves the flag alone: it describes the change that brought the
    // tab here, not the latest report.
    if (directory == m_currentDirectory)
        return;
    m_currentDirectory = directory;
    // Set before the signal, so a listener that asks currentDirectoryFollowsTypedCommand gets the
    // answer for the new directory.
    m_directoryFollowsTypedCommand = followsTypedCommand;
    emit currentDirectoryChanged();
}

void TerminalSession::setShellName(const std::optional<QString> &name)
{
    if (name == m_shellName)
        return;
    m_shellName = name;
    emit shellNameChanged();
}

void TerminalSession::setShellIntegrationNotice(const std::optional<QString> &notice)
{
    if (notice == m_shellIntegrationNotice)
        return;
    m_shellIntegrationNotice = notice;
    emit shellIntegrationNoticeChanged();
}

void TerminalSession::setState(const State &state)
{
    // The exit status is compared too: going from exited without a status to exited with 0 is a
    // change and is signalled.
    if (state == m_state)
        return;
    m_state = state;
    // A shell that ended never types the command that waited for it.
    if (state.exited)
        dropPendingContextAction(ContextActionDrop::tabEnded);
    emit stateChanged();
}

void TerminalSession::setFileTransferStatus(const std::optional<TerminalFileTransferStatus> &status)
{
    m_fileTransferStatus = status;
    emit fileTransferStatusChanged();
}

void TerminalSession::setExecutionContext(const TerminalExecutionContext &context)
{
    if (context == m_executionContext)
        return;
    m_executionContext = context;
    emit executionContextChanged();
}

// m_controller is set only once the factory has returned, so the factory must not call
// controller() on the session it is given: that would run it a second time. If it returns null,
// the next call tries again, and callers have to check for null.
TerminalHostControlling *TerminalSession::controller()
{
    if (!m_controller && m_hostFactory)
        m_controller = m_hostFactory(*this);
    return m_controller.get();
}

void TerminalSession::startProcessIfNeeded()
{
    if (TerminalHostControlling *host = controller())
        host->requestProcessStart();
}

void TerminalSession::prewarm(TerminalPreferences *preferences)
{
    if (m_launchConfiguration.isSsh())
        return;
    if (TerminalHostControlling *host = controller())
        host->prewarm(preferences);
}

void TerminalSession::releasePrewarmWindow()
{
    if (TerminalHostControlling *host = controller())
        host->releasePrewarmWindow();
}

bool TerminalSession::isProcessRunning() const { return m_controller && m_controller->isProcessRunning(); }

void TerminalSession::terminate()
{
    // The tab's end ends its recording without a shortcut, and its playback.
    if (m_recorder) {
        // The recorder goes before the signal, so listeners already see isRecordingShortcut() as
        // false.
        m_recorder.reset();
        m_activeRecordingStartedAt.reset();
        emit shortcutRecordingChanged();
    }
    if (m_playback)
        stopShortcutPlayback();
    dropPendingContextAction(ContextActionDrop::tabEnded);
    // Uses m_controller, not controller(): ending a tab that never had a host must not create one
    // just to stop it.
    if (m_controller)
        m_controller->terminate();
}

void TerminalSession::updateSSHProfile(const SSHConnectionProfile &profile)
{
    // Points into m_launchConfiguration, so it must not be used after the assignment at the end of
    // this method replaces that object.
    const SSHConnectionProfile *current = m_launchConfiguration.sshProfile();
    if (!current || current->id != profile.id)
        return;
    SSHConnectionProfile saved = profile;
    // A command waiting to run in this tab learns that its prompt is there from the remote
    // shell's reports, which the tab was opened with whatever the profile says.
    if (m_pendingContextAction)
        saved.remoteShellIntegrationEnabled = current->remoteShellIntegrationEnabled;
    // Only the configuration is replaced: the title taken from the old profile stays, and the host
    // is not told.
    m_launchConfiguration = TerminalLaunchConfiguration::ssh(saved);
}

bool TerminalSession::canReconnectSSH() const
{
    // Both signs of the end are needed: a state already set to exited while the controller still
    // reports a running process gives false.
    return m_launchConfiguration.isSsh() && m_state.exited && !isProcessRunning();
}

bool TerminalSession::didSSHSessionComeUp() const { return !m_controller || m_controller->didSSHSessionComeUp(); }

bool TerminalSession::didEarlierSSHSessionComeUp() const
{
    return m_controller && m_controller->didEarlierSSHSessionComeUp();
}

void TerminalSession::reconnectSSH()
{
    if (!canReconnectSSH())
        return;
    if (TerminalHostControlling *host = controller())
        host->restartSSHConnection();
}

void TerminalSession::setSessionTunnelStatus(const std::optional<SessionTunnelStatus> &status)
{
    if (m_sessionTunnelStatus == status)
        return;
    m_sessionTunnelStatus = status;
    emit sessionTunnelStatusChanged();
}

bool TerminalSession::canStartSessionTunnel() const
{
    const bool transferring = m_fileTransferStatus && m_fileTransferStatus->isInProgress();
    return !m_state.exited && !(m_sessionTunnelStatus && m_sessionTunnelStatus->occupiesTerminal()) && !transferring;
}

std::optional<SessionTunnelStartFailure> TerminalSession::startSessionTunnel(const SessionTunnelConfiguration &configuration)
{
    // The reasons are tested in a fixed order, so a tab that has exited while its tunnel status
    // still occupies the terminal reports tunnelAlreadyActive. Once tunnel and transfer are ruled
    // out, the exited state is the only cause left.
    if (!canStartSessionTunnel()) {
        if (m_sessionTunnelStatus && m_sessionTunnelStatus->occupiesTerminal())
            return SessionTunnelStartError::tunnelAlreadyActive;
        if (m_fileTransferStatus && m_fileTransferStatus->isInProgress())
            return SessionTunnelStartError::fileTransferActive;
        return SessionTunnelStartError::processUnavailable;
    }
    TerminalHostControlling *host = controller();
    if (!host)
        return SessionTunnelStartError::processUnavailable;
    // Comes before the validation, so a configuration that is then rejected has still asked for
    // the process to start.
    host->requestProcessStart();
    SessionTunnelConfigurationError invalid{};
    const std::optional<SessionTunnelConfiguration> valid = configuration.validated(&invalid);
    if (!valid)
        return invalid;
    if (const std::optional<SessionTunnelStartError> refused = host->startSessionTunnel(*valid))
        return *refused;
    return std::nullopt;
}

void TerminalSession::stopSessionTunnel()
{
    if (TerminalHostControlling *host = controller())
        host->stopSessionTunnel();
}

void TerminalSession::reportAttention(const TerminalAttentionEventKind &event)
{
    // The weak pointer turns null when the reporter is destroyed, and the cast gives null for that
    // or for an object without the interface; the event is then dropped.
    if (auto *reporter = qobject_cast<TerminalAttentionReporting *>(m_attentionReporter.data()))
        reporter->reportAttention(*this, event);
}

void TerminalSession::reportBell() { reportAttention(TerminalAttentionEventKind::bell()); }

void TerminalSession::reportProcessExit(std::optional<qint32> exitStatus)
{
    reportAttention(TerminalAttentionEventKind::processExited(exitStatus));
}

void TerminalSession::markUnreadAttention()
{
    if (m_hasUnreadAttention)
        return;
    // Signals only on the step from read to unread: three bells in a row give one signal until
    // clearUnreadAttention runs.
    m_hasUnreadAttention = true;
    emit hasUnreadAttentionChanged();
}

void TerminalSession::clearUnreadAttention()
{
    if (!m_hasUnreadAttention)
        return;
    m_hasUnreadAttention = false;
    emit hasUnreadAttentionChanged();
}

QByteArray TerminalSession::prepareLaunch()
{
    // Four 32-bit words from the system's generator make 16 random bytes, and toHex turns them
    // into 32 plain ASCII characters.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    m_nonce = QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex();
    // Called while no output is being read (before the launch, after the previous one ended).
    m_outputStream->restart(m_nonce);
    m_outputOnAlternateScreen = false;
    m_typedLine.clear();
    // Together with m_promptReports this makes reportsEachPrompt() false again. One prompt report
    // without an end report keeps it false (1 > 1 fails); the second, or an end report, makes it
    // true.
    m_endReportSeen = false;
    m_lineSubmittedSincePrompt = false;
    m_lastReportWasPrompt = false;
    m_promptReports = 0;
    m_pasteFrameOn = false;
    m_pasteFrameRequests = 0;
    // Reset together with the running count it is taken from: a 5 left over from the last launch
    // would stand above the new launch's first request, 1.
    m_pasteFrameRequestsAtPrompt = 0;
    m_fullScreenCommandID.reset();
    m_alternateScreenRequests = 0;
    // What the previous process reported says nothing about the new one, not even which
    // shell it runs: a startup file may start another in its place.
    m_latestReportedContext.reset();
    setShellName(std::nullopt);
    // Comes after the old report and shell name are cleared, so the context is not worked out from
    // the previous process.
    refreshExecutionContext();
    return m_nonce;
}

void TerminalSession::markStartupCommandsFinished()
{
    // Set before the call below, because a waiting command may not run until the startup commands
    // have. prepareLaunch leaves this flag as it is; clearStartupCommandsFinished takes it back
    // for another launch.
    m_didFinishStartupCommands = true;
    runPendingContextAction();
}
