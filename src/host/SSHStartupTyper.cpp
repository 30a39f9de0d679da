#include "host/SSHStartupTyper.h"

#include <algorithm>
#include <utility>

SSHStartupTyper::SSHStartupTyper(ModeProbe mode, Sender sender, QObject *parent)
    : QObject(parent)
    , m_mode(std::move(mode))
    , m_sender(std::move(sender))
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SSHStartupTyper::check);
}

void SSHStartupTyper::start(const QStringList &startupCommands, const QByteArray &setupText, const QByteArray &reportNonce)
{
    cancel();
    m_readiness = RemoteSessionReadiness();
    m_readiness.setReportNonce(reportNonce);
    m_setupText = setupText;
    m_commands = startupCommands;
    m_heldInput.clear();
    m_integrated = false;
    m_promptReportsWhenTyped = 0;
    m_lastTypedAt.reset();
    m_sessionUpEmitted = false;
    m_userTyped = false;
    m_userLineOpen = false;
    m_userAnsweredHost = false;
    m_commandsFinished = false;
    m_phase = m_setupText.isEmpty() ? Phase::commands : Phase::launcher;
    m_timer.start(pollMilliseconds);
}

void SSHStartupTyper::noteOutput(QByteArrayView bytes)
{
    if (m_phase == Phase::idle)
        return;
    const qint64 at = now();
    // A short raw stretch (a session that ends at once) must not go unseen between two looks.
    if (const std::optional<TerminalMode> now = mode())
        m_readiness.noteLocalTerminalMode(now->raw, at);
    m_readiness.noteOutput(bytes, at);
    if (m_phase == Phase::watch && m_readiness.promptReports() > 0) {
        cancel();
        return;
    }
    // The launcher waits for the setup text, and the user for the shell: no poll's delay.
    if ((m_phase == Phase::launcher && m_readiness.hasLauncherMarker())
        || (m_phase == Phase::shell && m_readiness.launchedShell()))
        check();
}

bool SSHStartupTyper::holdUserInput(const QByteArray &bytes)
{
    if (m_phase == Phase::idle || m_phase == Phase::watch)
        return false;
    // Focus reports are the terminal's own, not keys.
    QByteArray keys = bytes;
    keys.replace("\x1b[I", "").replace("\x1b[O", "");
    if (keys.isEmpty())
        return false;
    const TerminalMode now = mode().value_or(TerminalMode());
    if (!now.raw) {
        // Until ssh has put the terminal into raw mode it reads the keys itself when it asks (a
        // password with the echo off, a host key on a line of its own) or when they stop it.
        // Otherwise they would wait in the terminal for the launcher, which skips them.
        const bool stops = std::any_of(keys.begin(), keys.end(),
                                       [](char key) { return key == '\x03' || key == '\x1c' || key == '\x1a' || key == '\x04'; });
        if (m_phase != Phase::launcher || !now.echo || m_readiness.hasUnfinishedLine() || stops)
            return false;
        m_heldInput += bytes;
        return true;
    }
    // Something of the host's own shows before the launcher (a question of a startup file the
    // login shell reads for any command, a menu): the keys answer it.
    if (m_phase == Phase::launcher && m_readiness.lastRawTextAt()) {
        m_userAnsweredHost = true;
        return false;
    }
    // Behind keys still held, in their order.
    if (m_phase == Phase::launcher || m_phase == Phase::shell || !m_heldInput.isEmpty()) {
        m_heldInput += bytes;
        return true;
    }
    noteLine(keys);
    return false;
}

bool SSHStartupTyper::holdTypedAhead(const QByteArray &bytes)
{
    if (m_phase == Phase::launcher) {
        m_heldInput += bytes;
        return true;
    }
    // They reach the remote shell ahead of anything typed for it.
    if (m_phase == Phase::commands)
        noteLine(bytes);
    return false;
}

void SSHStartupTyper::noteLine(QByteArrayView keys)
{
    m_userTyped = true;
    for (const char key : keys) {
        // Return, Ctrl-C and Ctrl-U leave an empty line; anything else (an arrow key's
        // sequence too) leaves one the user is working on.
        if (key == '\r' || key == '\n' || key == '\x03' || key == '\x15')
            m_userLineOpen = false;
        else
            m_userLineOpen = true;
    }
}

void SSHStartupTyper::cancel()
{
    m_phase = Phase::idle;
    m_timer.stop();
}

void SSHStartupTyper::check()
{
    const qint64 at = now();
    m_readiness.noteLocalTerminalMode(isRaw(), at);
    switch (m_phase) {
    case Phase::idle: return;
    case Phase::launcher: checkLauncher(at); break;
    case Phase::shell: checkShell(at); break;
    case Phase::commands: checkCommands(at); break;
    case Phase::watch: checkWatch(at); break;
    }
}

void SSHStartupTyper::checkLauncher(qint64 at)
{
    if (m_readiness.hasLauncherMarker()) {
        emitSessionUp();
        if (m_phase != Phase::launcher)
            return;
        m_phase = Phase::shell;
        m_setupSentAt = at;
        if (m_sender)
            m_sender(m_setupText);
        m_timer.start(pollMilliseconds);
        return;
    }
    const std::optional<qint64> text = m_readiness.lastRawTextAt();
    const std::optional<qint64> rawSince = m_readiness.rawSince();
    // A program the user answered is left to them, without the integration.
    const bool answered = text && at - *text >= launcherAnswerQuietMilliseconds && !m_userAnsweredHost;
    const bool silent = !text && rawSince && at - *rawSince >= launcherSilenceMilliseconds;
    if (answered || silent) {
        // The keys held back were meant for whatever answered; the next connection shows its
        // own, which they might not fit.
        cancel();
        m_heldInput.clear();
        emit launcherRefused();
        return;
    }
    m_timer.start(pollMilliseconds);
}

void SSHStartupTyper::checkShell(qint64 at)
{
    const std::optional<RemoteSessionReadiness::LaunchedShell> &shell = m_readiness.launchedShell();
    if (!shell && at - m_setupSentAt < shellReportMilliseconds) {
        m_timer.start(pollMilliseconds);
        return;
    }
    const bool integrated = shell && shell->integrated;
    if (shell)
        emit shellStarting(integrated, QString::fromUtf8(shell->path));
    else
        emit reportsMissing(MissingReport::launcher);
    if (m_phase != Phase::shell)
        return;
    // Keys typed ahead of the shell go to whatever reads first (its prompt, or a program they
    // start there): a command typed after them could land in either.
    if (!m_heldInput.isEmpty() && !m_commands.isEmpty()) {
        m_commands.clear();
        emit commandsLeftOut();
        if (m_phase != Phase::shell)
            return;
    }
    m_phase = Phase::commands;
    m_integrated = integrated;
    // No shell ran before the launcher's report: every prompt report is this shell's.
    m_promptReportsWhenTyped = 0;
    // Nothing tells when a plain shell reads: the keys go now (its terminal echoes them).
    if (!integrated)
        releaseHeldInput();
    if (m_commands.isEmpty())
        finishCommands();
    if (m_phase == Phase::commands)
        m_timer.start(pollMilliseconds);
}

void SSHStartupTyper::releaseHeldInput()
{
    if (m_heldInput.isEmpty())
        return;
    const QByteArray held = std::exchange(m_heldInput, {});
    noteLine(held);
    if (m_sender)
        m_sender(held);
    if (m_commandsFinished)
        finishCommands();
}

void SSHStartupTyper::checkCommands(qint64 at)
{
    if (m_integrated && m_readiness.promptReports() == 0 && at - m_readiness.quietSince() >= promptReportSilenceMilliseconds) {
        // A startup file started a shell in the login shell's place that does not report: the
        // session goes on as a plain one, with the keys held for it.
        m_integrated = false;
        emit reportsMissing(MissingReport::prompt);
        if (m_phase != Phase::commands)
            return;
        releaseHeldInput();
        if (m_phase != Phase::commands)
            return;
    }
    if (m_integrated && !m_heldInput.isEmpty()) {
        // Typed ahead, they go to the shell's line editor at its first prompt: the terminal
        // would echo them once more before the line editor has it.
        if (m_readiness.promptReports() > 0 && m_readiness.isPromptDrawn(at))
            releaseHeldInput();
        if (m_phase == Phase::commands)
            m_timer.start(pollMilliseconds);
        return;
    }
    if (m_integrated) {
        // At a prompt the shell reported since the last command, once it is drawn, and only
        // while the user has no line of their own going there.
        if (m_readiness.promptReports() > m_promptReportsWhenTyped && m_readiness.isPromptDrawn(at)
            && !m_userLineOpen)
            typeCommand(at);
        if (m_phase == Phase::commands)
            m_timer.start(pollMilliseconds);
        return;
    }
    // The mode has no change notice of its own, so a terminal that is not raw yet, or a
    // question on the screen, is looked at again shortly.
    qint64 wait = m_readiness.millisecondsUntilUp(at).value_or(pollMilliseconds);
    if (m_lastTypedAt)
        wait = std::max(wait, *m_lastTypedAt + pieceSpacingMilliseconds - at);
    if (wait > 0 || !m_readiness.isUp(at)) {
        m_timer.start(int(std::clamp<qint64>(wait, 1, pieceSpacingMilliseconds)));
        return;
    }
    emitSessionUp();
    if (m_phase != Phase::commands)
        return;
    // Keys typed first went somewhere (to the prompt, or to a program they started): a
    // command typed now could land in either, so the commands are left to the user.
    if (m_commands.isEmpty() || m_userTyped) {
        m_commands.clear();
        finishCommands();
        return;
    }
    typeCommand(at);
    if (m_phase == Phase::commands)
        m_timer.start(pieceSpacingMilliseconds);
}

void SSHStartupTyper::typeCommand(qint64 at)
{
    m_lastTypedAt = at;
    m_promptReportsWhenTyped = m_readiness.promptReports();
    // A blank before every line, so shells that ignore such lines keep them out of their history.
    const QByteArray line = ' ' + m_commands.takeFirst().toUtf8().replace('\n', "\n ") + '\n';
    if (m_sender)
        m_sender(line);
    if (m_commands.isEmpty())
        finishCommands();
}

void SSHStartupTyper::finishCommands()
{
    emitSessionUp();
    if (m_phase == Phase::idle)
        return;
    if (!std::exchange(m_commandsFinished, true))
        emit finished();
    // Keys still held for the shell keep it going.
    if (m_phase == Phase::idle || !m_heldInput.isEmpty())
        return;
    m_timer.stop();
    m_phase = m_integrated && m_readiness.promptReports() == 0 ? Phase::watch : Phase::idle;
    if (m_phase == Phase::watch)
        checkWatch(now());
}

void SSHStartupTyper::checkWatch(qint64 at)
{
    const qint64 quiet = at - m_readiness.quietSince();
    if (quiet < promptReportSilenceMilliseconds) {
        m_timer.start(int(promptReportSilenceMilliseconds - quiet));
        return;
    }
    cancel();
    emit reportsMissing(MissingReport::prompt);
}

void SSHStartupTyper::emitSessionUp()
{
    if (!std::exchange(m_sessionUpEmitted, true))
        emit sessionUp();
}
