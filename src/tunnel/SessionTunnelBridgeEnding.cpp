// A tunnel's end: a stop or a failed start told to the remote end in the way it can hear at
// the step it reached, the wait for its word that the shell has the terminal again, and the
// end itself. The bootstrap and the frames are in SessionTunnelBridgeCore.cpp.
#include "tunnel/SessionTunnelBridgeCore.h"

#include "platform/L10n.h"
#include "platform/Log.h"
#include "tunnel/SessionTunnelRemoteHelper.h"

namespace {

// Typed at the build's loader and helper: their terminal keeps the interrupt key.
constexpr char interruptKey = '\x03';

}  // namespace

void SessionTunnelBridgeCore::shellBack(qint64 at, const std::optional<QString> &errorMessage)
{
    m_remoteMayRun = false;
    m_shellBackAt = at;
    // An end already under way keeps its own reason.
    finish(m_ending ? m_endError : errorMessage);
}

void SessionTunnelBridgeCore::stop()
{
    if (m_didFinish)
        return;
    if (m_ending) {
        giveUp();
        return;
    }
    endOrderly(std::nullopt);
}

void SessionTunnelBridgeCore::endOrderly(const std::optional<QString> &errorMessage)
{
    // An end already under way is not asked for again: a second word could reach the shell
    // after the remote end has gone and be run there as a command.
    if (m_didFinish || m_ending)
        return;
    if (!m_remoteMayRun && !m_probeRuns) {
        // Nothing of ours runs on the remote side (no loader typed yet): the shell has the
        // terminal, and what it printed since is its own.
        shellBack(m_outputOffset, errorMessage);
        return;
    }
    m_ending = true;
    m_endError = errorMessage;
    m_probeTimer.stop();
    m_status.phase = SessionTunnelPhase::stopping;
    publish(true);
    closeListener();
    closeAllClients(true);
    if (m_probeRuns && !m_remoteMayRun) {
        // The probe ends by itself; its frame says when.
        awaitConfirmation();
        return;
    }
    tellRemoteToEnd();
}

void SessionTunnelBridgeCore::tellRemoteToEnd()
{
    if (m_toldRemoteToEnd)
        return;
    if (m_remoteReady) {
        sendFrame(QStringLiteral("shutdown"));
    } else if (!m_didSendHelperPayload) {
        // The loader has yet to say that it reads the terminal: it is told on "loader_ready",
        // if that comes within the start limit. A loader that comes later ends on the first
        // line typed, which is not the length of a payload.
        if (!m_startTimeout.isActive())
            sayRemoteIsBusy();
        return;
    } else if (m_remoteHelperMode == RemoteHelperMode::staticBinary) {
        // The loader takes its payload, or checks or starts the build: the rest of the payload
        // stays here, and the interrupt, behind at most the block on its way, ends whichever
        // step runs; the loader restores the terminal, removes the build and says
        // "shell_ready". The terminal drops whatever of the block it still held.
        m_upload.clear();
        m_uploadOffset = 0;
        m_uploadBlock = 0;
        m_interruptSent = true;
        sendToRemote(QByteArray(1, interruptKey));
    } else {
        // The script went out whole: "shutdown" behind it is the first frame the script reads.
        sendFrame(QStringLiteral("shutdown"));
    }
    m_toldRemoteToEnd = true;
    awaitConfirmation();
}

void SessionTunnelBridgeCore::awaitConfirmation()
{
    m_awaitingConfirmation = true;
    m_graceTimer.stop();
    // A terminal that does not take our word within the start limit never will.
    m_startTimeout.start(m_options.startTimeout);
    wakeWhenDrained();
}

void SessionTunnelBridgeCore::graceExpired()
{
    if (m_didFinish)
        return;
    if (m_remoteHelperMode == RemoteHelperMode::staticBinary && m_didSendHelperPayload && !m_interruptSent) {
        // The helper did not answer "shutdown": the loader keeps the interrupt key, which ends
        // the helper and makes the loader restore the terminal and say so.
        Log::line(QStringLiteral("Tidewell session tunnel: the helper did not answer the stop; interrupting it"));
        m_interruptSent = true;
        sendToRemote(QByteArray(1, interruptKey));
        awaitConfirmation();
        return;
    }
    Log::line(QStringLiteral("Tidewell session tunnel: the remote end did not confirm its end"));
    sayRemoteIsBusy();
}

void SessionTunnelBridgeCore::sayRemoteIsBusy()
{
    m_status.notice = L10n::text("session_tunnel.notice.remote_busy");
    publish(true);
}

void SessionTunnelBridgeCore::giveUp()
{
    Log::line(QStringLiteral("Tidewell session tunnel: stopped again; the terminal goes back without the remote end's word"));
    finish(L10n::text("session_tunnel.error.remote_unconfirmed"));
}

void SessionTunnelBridgeCore::finish(const std::optional<QString> &errorMessage)
{
    if (m_didFinish)
        return;
    m_didFinish = true;
    for (QTimer *timer : {&m_probeTimer, &m_startTimeout, &m_graceTimer})
        timer->stop();
    closeListener();
    closeAllClients(false);
    flushStatus();
    if (m_shellBackAt && m_callbacks.onShellBack)
        postToOwner([onShellBack = m_callbacks.onShellBack, at = *m_shellBackAt] { onShellBack(at); });
    if (m_callbacks.onFinished)
        postToOwner([onFinished = m_callbacks.onFinished, errorMessage] { onFinished(errorMessage); });
}

void SessionTunnelBridgeCore::tearDown()
{
    m_didFinish = true;
    for (QTimer *timer : {&m_probeTimer, &m_startTimeout, &m_graceTimer, &m_publishTimer})
        timer->stop();
    closeListener();
    closeAllClients(false);
}
