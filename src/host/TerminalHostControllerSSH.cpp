// An ssh tab's connection diagnostics and its reconnects, automatic and by hand.
#include "host/TerminalHostController.h"

#include "host/TerminalStatusText.h"
#include "host/views/FocusableTerminalView.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "ssh/RemoteShellIntegrationRefusals.h"
#include "ssh/SSHConnectionIssueRepairGuide.h"
#include "ssh/SSHReconnectPolicy.h"
#include "ssh/SSHRouteDiagnosticAnalyzer.h"
#include "ssh/SSHRouteProbeGuideBuilder.h"

#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// A session that stayed up this long ended a new outage: a new series of automatic attempts.
// Attempts that never brought a session up count in their outage however long each took.
constexpr qint64 attemptSeriesResetMilliseconds = 60000;

}  // namespace

QString TerminalHostController::sshDiagnosticMessage(SSHConnectionIssueKind kind, const SSHConnectionProfile &profile,
                                                     const QString &output,
                                                     const std::optional<SSHRouteDiagnosticContext> &hop,
                                                     const QString &advice)
{
    // Which hop failed, what to try, the probes of the route, and for a changed host key how
    // to repair it.
    QStringList details;
    const std::optional<SSHRouteDiagnosticContext> route = hop ? hop : SSHRouteDiagnosticAnalyzer::analyze(profile, output);
    if (route)
        details.append(route->message(kind));
    details.append(advice.isEmpty() ? SSHRouteDiagnosticAnalyzer::suggestion(profile, route, kind) : advice);
    if (const std::optional<SSHRouteProbeGuide> guide = SSHRouteProbeGuideBuilder::guide(profile, kind)) {
        if (const std::optional<QString> probes = guide->message())
            details.append(*probes);
    }
    if (const std::optional<QString> repair = SSHConnectionIssueRepairGuide::message(kind, profile, output))
        details.append(*repair);
    return L10n::format(QStringLiteral("ssh.diagnostic.message"), localizedTitle(kind), localizedSummary(kind),
                        details.join(QLatin1Char('\n')));
}

void TerminalHostController::resetSSHDiagnostics()
{
    if (m_sshMonitor.isSessionUp())
        m_shownSSHDiagnosticKind.reset();
    m_earlierSSHSessionCameUp = m_earlierSSHSessionCameUp || m_sshMonitor.isSessionUp();
    m_sshMonitor.reset();
    m_sshDecoder.reset();
    m_pendingSSHDiagnosticMessage.reset();
    m_pendingSSHDiagnosticKind.reset();
    m_sshIssueAwaitingHop.reset();
    if (m_sshHopCheck)
        m_sshHopCheck->cancel();
}

void TerminalHostController::collectSSHDiagnostics(const QByteArray &bytes)
{
    if (!m_session)
        return;
    const SSHConnectionProfile *profile = m_session->launchConfiguration().sshProfile();
    if (!profile)
        return;
    // The decoder keeps a character split between two reads for the next one.
    const QString text = m_sshDecoder.decode(bytes);
    if (text.isEmpty())
        return;
    if (const std::optional<SSHConnectionIssueKind> kind = m_sshMonitor.append(text))
        prepareSSHDiagnostic(*profile, *kind);
}

QString TerminalHostController::sshDiagnostic(SSHConnectionIssueKind kind, const SSHConnectionProfile &profile,
                                              const std::optional<SSHRouteDiagnosticContext> &hop) const
{
    const QString output = m_sshMonitor.recentOutput();
    QString advice;
    // A port that another tab of this app forwards (the profile's other tab, each with a
    // connection of its own) is not freed by picking another one: the user learns which tab.
    if (kind == SSHConnectionIssueKind::portForwardFailure && m_portHolders && m_session) {
        static const QRegularExpression taken(QStringLiteral("(?:cannot listen to port: |bind \\[?[^\\]\\s]*\\]?:)(\\d+)"));
        for (const QRegularExpressionMatch &match : taken.globalMatch(output)) {
            const quint16 port = match.captured(1).toUShort();
            if (const std::optional<PortHoldingTab> holder = port ? m_portHolders(port, m_session->id()) : std::nullopt) {
                advice = L10n::format(QStringLiteral("ssh.diagnostic.portForwardFailure.held_by_tab"), port, holder->number,
                                      holder->title);
                break;
            }
        }
    }
    return sshDiagnosticMessage(kind, profile, output, hop, advice);
}

void TerminalHostController::prepareSSHDiagnostic(const SSHConnectionProfile &profile, SSHConnectionIssueKind kind)
{
    // Behind a jump host ssh often does not say which hop failed (a jump host's refusal reaches
    // it as the next hop's closed connection): the hops are checked once ssh has ended.
    if (!profile.jumpHosts.isEmpty() && !m_sshMonitor.isSessionUp()) {
        const std::optional<SSHRouteDiagnosticContext> route =
            SSHRouteDiagnosticAnalyzer::analyze(profile, m_sshMonitor.recentOutput());
        if (!route || route->kind.hop == SSHRouteDiagnosticStepKind::Hop::unknown) {
            m_sshIssueAwaitingHop = kind;
            return;
        }
    }
    m_pendingSSHDiagnosticMessage = sshDiagnostic(kind, profile);
    m_pendingSSHDiagnosticKind = kind;
}

void TerminalHostController::showPendingSSHDiagnostic()
{
    if (!m_pendingSSHDiagnosticMessage)
        return;
    const QString message = *m_pendingSSHDiagnosticMessage;
    m_pendingSSHDiagnosticMessage.reset();
    showSSHDiagnostic(std::exchange(m_pendingSSHDiagnosticKind, std::nullopt), message);
}

void TerminalHostController::showSSHDiagnostic(std::optional<SSHConnectionIssueKind> kind, const QString &message)
{
    // A profile that never connects fails each attempt the same way: its diagnosis stands once
    // above the attempts, which count on a line each. (Its evidence line quotes whichever of
    // ssh's lines had come, so the issue tells, not the text.)
    if (kind && kind == m_shownSSHDiagnosticKind)
        return;
    m_shownSSHDiagnosticKind = kind;
    showStatusText(message);
}

void TerminalHostController::showHoplessSSHDiagnostic()
{
    const SSHConnectionProfile *profile = m_session ? m_session->launchConfiguration().sshProfile() : nullptr;
    const std::optional<SSHConnectionIssueKind> kind = std::exchange(m_sshIssueAwaitingHop, std::nullopt);
    if (profile && kind)
        showSSHDiagnostic(kind, sshDiagnostic(*kind, *profile));
}

bool TerminalHostController::checkSSHRouteHops(std::optional<int> status)
{
    const SSHConnectionProfile *profile = m_session ? m_session->launchConfiguration().sshProfile() : nullptr;
    const bool unexplained = m_sshIssueAwaitingHop || !m_sshMonitor.issue();
    if (m_isTerminating || !profile || profile->jumpHosts.isEmpty() || m_sshMonitor.isSessionUp() || status == 0
        || !unexplained) {
        showHoplessSSHDiagnostic();
        return false;
    }
    if (!m_sshHopCheck) {
        m_sshHopCheck = std::make_unique<SSHRouteHopCheck>();
        connect(m_sshHopCheck.get(), &SSHRouteHopCheck::finished, this, &TerminalHostController::finishSSHRouteHopCheck);
    }
    m_sshHopCheckStatus = status;
    showStatusText(L10n::string(QStringLiteral("ssh.route_check.started")));
    m_sshHopCheck->start(*profile);
    return true;
}

void TerminalHostController::finishSSHRouteHopCheck(const std::optional<SSHRouteHopCheck::Finding> &finding)
{
    const SSHConnectionProfile *profile = m_session ? m_session->launchConfiguration().sshProfile() : nullptr;
    if (m_isTerminating || !profile)
        return;
    if (finding) {
        // What the hop's own ssh said is why this connection failed: the reconnect decision
        // and the diagnosis read the same.
        m_sshMonitor.noteRouteIssue(finding->issue);
        m_sshIssueAwaitingHop.reset();
        showSSHDiagnostic(finding->issue, sshDiagnostic(finding->issue, *profile, finding->context));
    } else {
        showHoplessSSHDiagnostic();
    }
    finishProcessEnd(m_sshHopCheckStatus);
}

void TerminalHostController::showHeldSSHDiagnostic()
{
    showPendingSSHDiagnostic();
    // The session came up after all: the hop is not looked for.
    if (m_sshMonitor.isSessionUp())
        showHoplessSSHDiagnostic();
    const SSHConnectionProfile *profile = m_session ? m_session->launchConfiguration().sshProfile() : nullptr;
    if (!profile)
        return;
    if (const std::optional<SSHConnectionIssueKind> kind = m_sshMonitor.takeHeldIssue()) {
        prepareSSHDiagnostic(*profile, *kind);
        showPendingSSHDiagnostic();
    }
}

bool TerminalHostController::scheduleAutomaticSSHReconnect(std::optional<int> status)
{
    if (m_isTerminating || !m_session)
        return false;
    const SSHConnectionProfile *profile = m_session->launchConfiguration().sshProfile();
    if (!profile)
        return false;
    if (m_sshSessionUpAt && now() - *m_sshSessionUpAt > attemptSeriesResetMilliseconds)
        m_sshReconnectAttemptCount = 0;
    const std::optional<qint32> exitStatus = status;
    const SSHDisconnectReasonKind reason = m_sshMonitor.disconnectReason(exitStatus);
    const SSHAutomaticReconnectDecision decision =
        SSHReconnectPolicy::decision(*profile, m_sshMonitor.issue(), exitStatus, m_sshReconnectAttemptCount, reason);
    const SSHConnectionProfile cleaned = profile->normalized();
    switch (decision.kind) {
    case SSHAutomaticReconnectDecision::Kind::reconnect: {
        const int attempt = ++m_sshReconnectAttemptCount;
        // Left open: the attempt writes its own line in its place (note: diagnosis-once).
        m_terminalView->feedText(QStringLiteral("\r\n")
                                 + TerminalStatusText::printable(L10n::format(
                                     QStringLiteral("ssh.reconnect.scheduled_with_reason"), localizedDescription(reason),
                                     attempt, cleaned.automaticReconnectAttempts, decision.delaySeconds)));
        m_sshScheduledLineOpen = true;
        m_session->setState(TerminalSession::State::running());
        m_pendingSSHReconnectAttempt = attempt;
        m_sshReconnectTimer.start(int(decision.delaySeconds * 1000));
        return true;
    }
    case SSHAutomaticReconnectDecision::Kind::exhausted:
        showStatusText(L10n::format(QStringLiteral("ssh.reconnect.exhausted_with_reason"), localizedDescription(reason)));
        return false;
    case SSHAutomaticReconnectDecision::Kind::suppress:
        // A connection that would have been retried but ended for a reason that forbids it
        // says so; a clean exit or a profile without reconnects ends quietly.
        if (cleaned.automaticReconnectEnabled && cleaned.automaticReconnectAttempts > 0 && exitStatus != 0
            && !permitsAutomaticReconnect(reason))
            showStatusText(L10n::format(QStringLiteral("ssh.reconnect.stopped_with_reason"), localizedDescription(reason)));
        return false;
    }
    return false;
}

void TerminalHostController::attemptSSHReconnect(int attempt)
{
    if (m_isTerminating || !m_session || !m_session->launchConfiguration().isSsh())
        return;
    // Restarted by hand meanwhile.
    if (isProcessRunning())
        return;
    eraseScheduledSSHLine();
    showStatusText(L10n::format(QStringLiteral("ssh.reconnect.attempting"), attempt), false);
    m_didStart = false;
    m_pendingStart = false;
    startProcess();
}

void TerminalHostController::refuseSSHLauncher()
{
    if (m_isTerminating || !isProcessRunning())
        return;
    m_sshLauncherRefused = true;
    m_terminalView->terminate();
}

bool TerminalHostController::relaunchSSHWithoutLauncher(std::optional<int> status)
{
    const bool refused = std::exchange(m_sshLauncherRefused, false);
    const SSHConnectionProfile *profile = m_session ? m_session->launchConfiguration().sshProfile() : nullptr;
    if (m_isTerminating || !profile)
        return false;
    // A session that ended before the launcher said it reads, without a failure of ssh's own
    // or of the network: the host ran something else, which ended at once. ssh's session had
    // started: the terminal was seen raw, or ssh said the connection closed (it says so only
    // at the end of a session with a terminal; the raw stretch may have been too short to see).
    static const QRegularExpression sessionClosed(QStringLiteral("Connection to \\S+ closed"));
    const bool sessionStarted = m_sshTyper && (m_sshTyper->hasSeenRawTerminal()
                                               || sessionClosed.match(m_sshMonitor.recentOutput()).hasMatch());
    const bool endedInPlace = sessionStarted && m_sshTyper->isWaitingForLauncher() && !m_sshMonitor.issue()
                              && m_sshMonitor.disconnectReason(status) != SSHDisconnectReasonKind::networkInterrupted;
    if (!refused && !endedInPlace)
        return false;
    m_sshTyper->cancel();
    RemoteShellIntegrationRefusals::remember(*profile, UserDefaults::standard());
    m_session->setShellIntegrationNotice(L10n::string(QStringLiteral("ssh.integration.off_host")));
    // The next connection's output starts on a line of its own: the program that ended may
    // have left its last line unfinished (a menu's question).
    if (m_terminalView->emulator().screen().cursor().column > 0)
        m_terminalView->feedText(QStringLiteral("\r\n"));
    m_sshIntegrationOffShown = true;
    // Once the ended process is let go.
    QTimer::singleShot(0, this, [this] {
        if (m_isTerminating || isProcessRunning())
            return;
        m_didStart = false;
        m_pendingStart = false;
        startProcess();
    });
    return true;
}

void TerminalHostController::eraseScheduledSSHLine()
{
    if (!std::exchange(m_sshScheduledLineOpen, false))
        return;
    const terminal::TerminalScreen &screen = m_terminalView->emulator().screen();
    QString erase = QStringLiteral("\r\x1b[2K");
    for (int row = screen.cursor().row; row > 0 && screen.row(row - 1).wrapped; --row)
        erase += QStringLiteral("\x1b[A\x1b[2K");
    m_terminalView->feedText(erase);
}

void TerminalHostController::restartSSHConnection()
{
    if (m_isTerminating || !m_session || !m_session->launchConfiguration().isSsh() || isProcessRunning())
        return;
    m_sshReconnectTimer.stop();
    m_sshReconnectAttemptCount = 0;
    m_shownSSHDiagnosticKind.reset();
    m_session->setState(TerminalSession::State::running());
    showStatusText(L10n::string(QStringLiteral("ssh.reconnect.manual_start")));
    m_didStart = false;
    resetSSHDiagnostics();
    requestProcessStart();
}
