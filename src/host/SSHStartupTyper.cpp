#include "host/SSHStartupTyper.h"

#include "ssh/RemoteShellIntegration.h"

#include <algorithm>
#include <utility>

SSHStartupTyper::SSHStartupTyper(RawModeProbe rawMode, Sender sender, QObject *parent)
    : QObject(parent)
    , m_rawMode(std::move(rawMode))
    , m_sender(std::move(sender))
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SSHStartupTyper::check);
}

void SSHStartupTyper::start(const QStringList &pieces, const QByteArray &reportNonce, qsizetype bootstrapPiece,
                            qsizetype silentPieces)
{
    cancel();
    m_readiness = RemoteSessionReadiness();
    m_readiness.setReportNonce(reportNonce);
    m_pieces = pieces;
    m_next = 0;
    m_bootstrapPiece = bootstrapPiece;
    m_silentPieces = std::clamp<qsizetype>(silentPieces, 0, std::max<qsizetype>(pieces.size() - 1, 0));
    m_lastTypedAt.reset();
    m_sessionUpEmitted = false;
    m_probeTyped = false;
    m_userTyped = false;
    if (m_pieces.isEmpty()) {
        emit finished();
        return;
    }
    m_active = true;
    m_timer.start(pollMilliseconds);
}

void SSHStartupTyper::noteOutput(QByteArrayView bytes)
{
    if (m_active)
        m_readiness.noteOutput(bytes, now());
}

void SSHStartupTyper::noteUserInput(QByteArrayView bytes)
{
    if (!m_active || m_userTyped)
        return;
    // Focus reports are the terminal's own, not keys.
    QByteArray keys = bytes.toByteArray();
    keys.replace("\x1b[I", "").replace("\x1b[O", "");
    if (keys.isEmpty())
        return;
    // Until ssh has put the terminal into raw mode the keys answer ssh itself: a password, a
    // passphrase, a host key.
    const std::optional<bool> raw = m_rawMode ? m_rawMode() : std::nullopt;
    if (raw.value_or(false))
        m_userTyped = true;
}

void SSHStartupTyper::cancel()
{
    m_active = false;
    m_timer.stop();
}

void SSHStartupTyper::check()
{
    if (!m_active)
        return;
    const std::optional<bool> raw = m_rawMode ? m_rawMode() : std::nullopt;
    const qint64 at = now();
    m_readiness.noteLocalTerminalMode(raw.value_or(false), at);
    // note: input-first. Keys sent before the reader line went somewhere: to the prompt, or to
    // a program they started (`cat`, a `read`). Nothing typed now could tell which, so the
    // login goes without the integration, and the startup commands are left to the user.
    const bool probing = m_silentPieces > 0 && m_next == 0;
    if (probing && m_userTyped) {
        skipIntegration(Skip::inputFirst, {});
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
    if (m_next == 0 && !m_probeTyped && !m_readiness.isAtPrompt(at)) {
        m_timer.start(pollMilliseconds);
        return;
    }
    // A quiet screen does not mean the last command has started, on a slow or distant host:
    // had it not, a command that reads its input would take the next one as its answer.
    // Lines typed before the prompt reports begin wait in the shell's input behind the
    // bootstrap, and their echo and the next report would not tell when they ran. A report
    // (or the probe's answer) comes before the shell's line editor has the terminal: the
    // next line waits for the prompt it draws then.
    if (!m_readiness.hasBootstrapRun(at) || (m_readiness.hasSeenPromptReport() && !m_readiness.hasTypedLineRun(at))
        || !m_readiness.isPromptDrawn(at)) {
        m_timer.start(pollMilliseconds);
        return;
    }
    if (probing && !probeShell(at))
        return;
    emitSessionUp();
    if (!m_active)
        return;
    const bool silent = m_next >= 1 && m_next <= m_silentPieces;
    if (silent && !m_readiness.isSilentInputReady()) {
        if (!m_readiness.hasSilentInputFailed(at)) {
            m_timer.start(pollMilliseconds);
            return;
        }
        // The shell did not start the reader: what was meant for it is not typed, except the
        // line that would end a reader that starts late.
        m_next = m_silentPieces + 1;
        send(QByteArray(" ") + RemoteShellIntegration::silentInputEnd, at, true);
    } else {
        const qsizetype index = m_next++;
        send(m_pieces.at(index).toUtf8(), at, !silent);
        if (index == 0 && m_silentPieces > 0)
            m_readiness.noteSilentInputTyped(at);
        if (index == m_bootstrapPiece)
            m_readiness.noteBootstrapTyped(at);
    }
    if (m_next >= m_pieces.size()) {
        m_active = false;
        emit finished();
        return;
    }
    m_timer.start(pieceSpacingMilliseconds);
}

bool SSHStartupTyper::probeShell(qint64 at)
{
    if (!m_probeTyped) {
        emitSessionUp();
        if (!m_active)
            return false;
        m_probeTyped = true;
        send(RemoteShellIntegration::shellProbeCommand().toUtf8(), at, true);
        m_readiness.noteShellProbeTyped(at);
        m_timer.start(pieceSpacingMilliseconds);
        return false;
    }
    // The answer also says the shell reads commands at its prompt now: the reader needs no
    // prompt of its own, only the quiet after the answer.
    const std::optional<QByteArray> &shell = m_readiness.probedShell();
    if (!shell) {
        if (m_readiness.hasShellProbeFailed(at))
            skipIntegration(Skip::noAnswer, {});
        else
            m_timer.start(pollMilliseconds);
        return false;
    }
    const QString path = QString::fromUtf8(*shell);
    if (!RemoteShellIntegration::readsBootstrap(path)) {
        skipIntegration(Skip::shellNotRead, RemoteShellIntegration::shellNameOf(path));
        return false;
    }
    return true;
}

void SSHStartupTyper::skipIntegration(Skip reason, const QString &shell)
{
    emitSessionUp();
    if (!m_active)
        return;
    m_next = reason == Skip::inputFirst ? m_pieces.size() : m_silentPieces + 1;
    emit integrationSkipped(reason, shell);
    if (!m_active)
        return;
    if (m_next >= m_pieces.size()) {
        m_active = false;
        emit finished();
        return;
    }
    m_timer.start(pieceSpacingMilliseconds);
}

void SSHStartupTyper::emitSessionUp()
{
    if (!std::exchange(m_sessionUpEmitted, true))
        emit sessionUp();
}

void SSHStartupTyper::send(const QByteArray &piece, qint64 at, bool echoed)
{
    m_lastTypedAt = at;
    m_readiness.noteTyped(piece.mid(piece.lastIndexOf('\n') + 1), at, echoed);
    if (m_sender)
        m_sender(piece + '\n');
}
