// The launch step: the local shell or ssh, its environment and its startup lines.
#include "host/TerminalHostController.h"

#include "host/LocalShellLaunchDescriptor.h"
#include "host/TerminalLaunchEnvironment.h"
#include "host/TerminalShellIntegrationFiles.h"
#include "host/TerminalStatusText.h"
#include "host/views/FocusableTerminalView.h"
#include "platform/AppPaths.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalGraphicsPolicy.h"
#include "preferences/TerminalPreferences.h"
#include "records/TerminalWorkingDirectory.h"
#include "session/TerminalShellIntegrationParser.h"
#include "ssh/RemoteShellIntegration.h"
#include "ssh/RemoteShellIntegrationRefusals.h"
#include "ssh/SSHConfigMaterializer.h"

#include <QFile>

#include <algorithm>
#include <utility>

namespace {

// Shells that edit their command line themselves, and have integration startup files.
bool isLineEditingShell(const QString &shellName)
{
    return shellName == QLatin1String("bash") || shellName == QLatin1String("zsh") || shellName == QLatin1String("fish");
}

bool isIntegrationTurnedOff(const QStringList &environment)
{
    const QLatin1String name("TIDEWELL_DISABLE_SHELL_INTEGRATION=");
    return std::any_of(environment.begin(), environment.end(),
                       [&](const QString &entry) { return entry.startsWith(name) && entry.size() > name.size(); });
}

}  // namespace

void TerminalHostController::startProcess()
{
    if (m_didStart)
        return;
    m_pendingStart = false;
    m_startTimer.stop();
    m_didStart = true;
    if (!m_session)
        return;
    m_session->clearStartupCommandsFinished();
    applyScrollbackAndImageCache();
    if (const SSHConnectionProfile *profile = m_session->launchConfiguration().sshProfile(); profile && m_storedSSHProfiles) {
        if (const std::optional<SSHConnectionProfile> stored = m_storedSSHProfiles(profile->id))
            m_session->updateSSHProfile(*stored);
    }
    const TerminalLaunchConfiguration configuration = m_session->launchConfiguration();
    if (const SSHConnectionProfile *profile = configuration.sshProfile())
        startSSH(*profile);
    else
        startLocalShell(*configuration.local());
    emit processLaunched();
}

void TerminalHostController::applyScrollbackAndImageCache()
{
    const qint64 lines = TerminalPreferences::clampedScrollbackLines(
        m_preferences ? m_preferences->scrollbackLines() : TerminalPreferences::defaultScrollbackLines);
    if (m_terminalView->scrollbackLines() != lines)
        m_terminalView->setScrollbackLines(int(lines));
    const qint64 megabytes = m_preferences ? m_preferences->imageCacheMegabytes()
                                           : TerminalPreferences::defaultImageCacheMegabytes;
    m_terminalView->emulator().setSixelReporting(true);
    m_terminalView->emulator().setImageCacheLimit(std::size_t(TerminalGraphicsPolicy::imageCacheLimitBytes(megabytes)));
    m_terminalView->emulator().setPictureNotices(L10n::string(QStringLiteral("terminal.picture.not_shown_format")).toStdU32String(),
                                                 L10n::string(QStringLiteral("terminal.picture.not_shown_unreadable")).toStdU32String());
}

void TerminalHostController::startLocalShell(const TerminalLaunchConfiguration::LocalShell &local)
{
    const QByteArray nonce = m_session->prepareLaunch();
    m_terminalView->setPromptReport(TerminalShellIntegrationParser::promptReportStart(nonce));
    const LocalShellLaunchDescriptor descriptor = LocalShellLaunchDescriptor::make(local.profile, nonce);
    // Only the tab's own directory counts here; the workspace already chose it from the profile.
    const QString directory = TerminalWorkingDirectory::existingDirectory(local.startDirectory).value_or(AppPaths::home());
    m_launchedProgram = descriptor.shellName;
    m_shellEditsItsLine = isLineEditingShell(descriptor.shellName);
    m_shellReportsPrompts = m_shellEditsItsLine && !isIntegrationTurnedOff(descriptor.environment);
    removeShellNonceFile();
    m_shellNonceFile = descriptor.nonceFile;
    m_contextReportsAtLaunch = m_session->contextReportCount();
    armStartupCover();
    if (!m_terminalView->startProcess(descriptor.executable, descriptor.args, descriptor.environment,
                                      descriptor.execName, directory)) {
        finishStartupCover();
        showStatusLine(L10n::format(QStringLiteral("terminal.error.launch_failed"), descriptor.executable,
                                    m_terminalView->processError()));
        m_session->setState(TerminalSession::State::exitedWith(std::nullopt));
        return;
    }
    m_session->setState(TerminalSession::State::running());
    const QStringList lines = local.profile ? local.profile->normalized().startupCommands : QStringList();
    typeStartupLines(lines);
}

void TerminalHostController::startSSH(const SSHConnectionProfile &profile)
{
    SSHConfigError error;
    const std::optional<SSHLaunchDescriptor> descriptor = SSHConfigMaterializer::launchDescriptor(profile, &error);
    if (!descriptor) {
        showStatusLine(L10n::format(QStringLiteral("ssh.error.launch_failed"), error.localizedDescription()));
        m_session->setState(TerminalSession::State::exitedWith(std::nullopt));
        return;
    }
    resetSSHDiagnostics();
    m_sshSessionUpAt.reset();
    const QByteArray nonce = m_session->prepareLaunch();
    m_terminalView->setPromptReport(TerminalShellIntegrationParser::promptReportStart(nonce));
    const QStringList environment = TerminalLaunchEnvironment::list(
        TerminalLaunchEnvironment::build(QProcessEnvironment::systemEnvironment(), std::nullopt, nonce));
    // The launcher goes on ssh's command line unless the profile runs a command of its own,
    // wants no integration, or its host ran a program of its own in the launcher's place.
    QStringList arguments = descriptor->args;
    QByteArray setupText;
    const bool launcherWanted =
        profile.normalized().remoteShellIntegrationEnabled && !RemoteShellIntegration::hasOwnRemoteCommand(profile);
    const bool refused = launcherWanted && RemoteShellIntegrationRefusals::isRefused(profile, UserDefaults::standard());
    if (launcherWanted && !refused) {
        setupText = TerminalShellIntegrationFiles::remoteSetupText(nonce);
        if (!setupText.isEmpty())
            arguments.append(RemoteShellIntegration::launcherCommand());
    }
    // What the last login said about its shell is void for this one; what the host did (it
    // may have been said as this connection was made again) stays said.
    if (!refused) {
        m_sshIntegrationOffShown = false;
        m_session->setShellIntegrationNotice(std::nullopt);
    } else if (!std::exchange(m_sshIntegrationOffShown, true)) {
        m_session->setShellIntegrationNotice(L10n::string(QStringLiteral("ssh.integration.off_host_remembered")));
    }
    if (!m_terminalView->startProcess(descriptor->executable, arguments, environment, QString(), AppPaths::home())) {
        showStatusLine(L10n::format(QStringLiteral("ssh.error.launch_failed"), m_terminalView->processError()));
        m_session->setState(TerminalSession::State::exitedWith(std::nullopt));
        return;
    }
    m_session->setState(TerminalSession::State::running());

    QPointer<TerminalHostController> self(this);
    m_sshTyper = std::make_unique<SSHStartupTyper>(
        [self]() -> std::optional<SSHStartupTyper::TerminalMode> {
            if (!self || !self->m_terminalView->isProcessRunning())
                return std::nullopt;
            const auto modes = self->m_terminalView->pseudoTerminal().terminalModes();
            if (!modes)
                return std::nullopt;
            return SSHStartupTyper::TerminalMode{!modes->canonical, modes->echo};
        },
        [self](const QByteArray &bytes) {
            if (self)
                self->m_terminalView->sendTrusted(bytes);
        });
    // From here on the output is the remote side's: a "Permission denied" that a remote
    // command prints says nothing about the connection.
    connect(m_sshTyper.get(), &SSHStartupTyper::sessionUp, this, [self] {
        if (!self)
            return;
        self->m_sshMonitor.markSessionUp();
        self->m_sshSessionUpAt = self->now();
        self->showHeldSSHDiagnostic();
    });
    // Said beside the terminal, so a login without reports is not taken for a broken one.
    connect(m_sshTyper.get(), &SSHStartupTyper::shellStarting, this, [self](bool integrated, const QString &shell) {
        if (!self || integrated || !self->m_session)
            return;
        self->m_session->setShellIntegrationNotice(
            RemoteShellIntegration::hasIntegrationFiles(shell)
                ? L10n::string(QStringLiteral("ssh.integration.off_no_folder"))
                : L10n::format(QStringLiteral("ssh.integration.off_shell"), RemoteShellIntegration::shellName(shell)));
    });
    connect(m_sshTyper.get(), &SSHStartupTyper::reportsMissing, this, [self](SSHStartupTyper::MissingReport missing) {
        if (!self || !self->m_session)
            return;
        self->m_session->setShellIntegrationNotice(L10n::string(
            missing == SSHStartupTyper::MissingReport::launcher ? QStringLiteral("ssh.integration.off_no_launch_report")
                                                                : QStringLiteral("ssh.integration.off_no_prompt_report")));
    });
    connect(m_sshTyper.get(), &SSHStartupTyper::commandsLeftOut, this, [self] {
        if (self)
            self->showStatusText(L10n::string(QStringLiteral("ssh.startup.left_out_input_first")));
    });
    connect(m_sshTyper.get(), &SSHStartupTyper::launcherRefused, this, [self] {
        if (self)
            self->refuseSSHLauncher();
    });
    connect(m_sshTyper.get(), &SSHStartupTyper::finished, this, [self] {
        if (self && self->m_session)
            self->m_session->markStartupCommandsFinished();
    });
    m_sshTyper->start(descriptor->startupCommands, setupText, nonce);
    if (const QByteArray typedAhead = std::exchange(m_keysBeforeSSH, {});
        !typedAhead.isEmpty() && !m_sshTyper->holdTypedAhead(typedAhead))
        m_terminalView->sendTrusted(typedAhead);
}

void TerminalHostController::removeShellNonceFile()
{
    if (const std::optional<QString> file = std::exchange(m_shellNonceFile, std::nullopt))
        QFile::remove(*file);
}

void TerminalHostController::typeStartupLines(const QStringList &lines)
{
    m_startupLines = lines;
    // Each line waits for the output to go quiet.
    routeOutput();
    if (m_startupLines.isEmpty()) {
        m_session->markStartupCommandsFinished();
        return;
    }
    m_startupLineTypedAt = now();
    m_contextReportsAtStartupLine = m_session->contextReportCount();
    m_lastOutputAt = now();
    m_startupLineTimer.start(startupLineDelayMilliseconds);
}

bool TerminalHostController::isReadyForStartupLine() const
{
    if (now() - m_startupLineTypedAt < startupLineDelayMilliseconds)
        return false;
    // A line typed before the shell reads keys at its prompt (still in its startup files, or
    // running the line before) is echoed by the terminal at once but runs later, so its output
    // would go to the wrong command, and a program reading its input would take it as an
    // answer. The shell is back when it reported its prompt since the last line.
    if (!m_shellEditsItsLine)
        return true;
    if (!m_session || !isShellAtPrompt())
        return false;
    return !m_shellReportsPrompts || m_session->contextReportCount() > m_contextReportsAtStartupLine
           || now() - std::max(m_lastOutputAt, m_startupLineTypedAt) >= startupLineQuietMilliseconds;
}

void TerminalHostController::typeNextStartupLine()
{
    if (m_startupLines.isEmpty())
        return;
    if (!m_terminalView->isProcessRunning()) {
        dropStartupLines();
        return;
    }
    if (!isReadyForStartupLine()) {
        m_startupLineTimer.start(startupLinePollMilliseconds);
        return;
    }
    const QString line = m_startupLines.takeFirst();
    m_startupLineTypedAt = now();
    m_contextReportsAtStartupLine = m_session ? m_session->contextReportCount() : 0;
    // Typed as the user would type it (recorded, tracked as a command), but the user chose
    // these lines in the profile: no question about them.
    m_typingStartupLine = true;
    m_terminalView->send(line.toUtf8() + '\n');
    m_typingStartupLine = false;
    if (!m_startupLines.isEmpty())
        m_startupLineTimer.start(startupLineDelayMilliseconds);
    else if (m_session)
        m_session->markStartupCommandsFinished();
}

void TerminalHostController::dropStartupLines()
{
    // Lines not typed because the process ended still finish the startup for the session.
    m_startupLineTimer.stop();
    const bool pending = !m_startupLines.isEmpty();
    m_startupLines.clear();
    if (pending && m_session)
        m_session->markStartupCommandsFinished();
}

void TerminalHostController::showStatusLine(const QString &text)
{
    // Local status lines begin and end a line of their own.
    m_terminalView->feedText(QStringLiteral("\r\n") + TerminalStatusText::printable(text) + QStringLiteral("\r\n"));
}

void TerminalHostController::showStatusText(const QString &text, bool leadingBreak)
{
    m_sshScheduledLineOpen = false;
    QStringList lines;
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n')))
        lines.append(TerminalStatusText::printable(line));
    m_terminalView->feedText((leadingBreak ? QStringLiteral("\r\n") : QString()) + lines.join(QStringLiteral("\r\n"))
                             + QStringLiteral("\r\n"));
}
