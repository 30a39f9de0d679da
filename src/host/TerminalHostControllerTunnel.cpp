// The session tunnel of a tab: its start and stop, and the bridge's callbacks, each of which
// acts only while its own tunnel is the tab's active one.
#include "host/TerminalHostController.h"

#include "host/views/FocusableTerminalView.h"
#include "platform/L10n.h"
#include "session/TerminalShellIntegrationParser.h"

#include <QCoreApplication>
#include <QScopedValueRollback>

std::optional<SessionTunnelStartError> TerminalHostController::startSessionTunnel(
    const SessionTunnelConfiguration &configuration)
{
    if (!m_didStart || !m_terminalView->isProcessRunning() || !m_sessionTunnelBridges)
        return SessionTunnelStartError::processUnavailable;
    if (m_activeSessionTunnel)
        return SessionTunnelStartError::tunnelAlreadyActive;
    if (m_session && m_session->fileTransferStatus() && m_session->fileTransferStatus()->isInProgress())
        return SessionTunnelStartError::fileTransferActive;
    // The bridge begins with Ctrl-C: never into a program the user runs.
    if (m_session && m_session->typingRefusal(QString()))
        return SessionTunnelStartError::terminalBusy;

    const QUuid identity = QUuid::createUuid();
    // 32 lower-case hexadecimal characters, unrelated to the identity.
    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    QPointer<TerminalHostController> self(this);
    SessionTunnelBridging::Callbacks callbacks;
    callbacks.sendToRemote = [self, identity](const QByteArray &bytes) {
        // Called on the bridge's thread: the controller is looked at on the main thread only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, identity, bytes] {
                if (self && self->m_activeSessionTunnelID == identity && self->m_terminalView->isProcessRunning())
                    self->m_terminalView->sendTrusted(bytes);
            },
            Qt::QueuedConnection);
    };
    callbacks.onStatus = [self, identity](const SessionTunnelStatus &status) {
        if (self && self->m_activeSessionTunnelID == identity)
            self->publishSessionTunnelStatus(status);
    };
    callbacks.onShellBack = [self, identity](qint64 offset) {
        if (self && self->m_activeSessionTunnelID == identity)
            self->m_sessionTunnelHandover.noteShellBack(offset);
    };
    callbacks.onFinished = [self, identity, configuration](const std::optional<QString> &errorMessage) {
        if (self && self->m_activeSessionTunnelID == identity)
            self->finishSessionTunnel(configuration, errorMessage);
    };
    callbacks.onOutputWanted = [self, identity] {
        // Asked again since: the later answer stands.
        if (self && self->m_activeSessionTunnelID == identity && self->m_activeSessionTunnel->wantsOutput())
            self->m_terminalView->setOutputHeldByOwner(false);
    };
    std::unique_ptr<SessionTunnelBridging> bridge = m_sessionTunnelBridges(configuration, token, std::move(callbacks));
    if (!bridge)
        return SessionTunnelStartError::processUnavailable;
    // A shell that reports its prompt gets the loader only at a reported prompt, and its next
    // report tells that it has the terminal again.
    if (m_session && m_session->hasReportedContext())
        bridge->watchForShellPrompt("\x1b]" + TerminalShellIntegrationParser::promptReportStart(m_session->shellIntegrationNonce()));
    m_activeSessionTunnelID = identity;
    m_activeSessionTunnel = std::move(bridge);
    m_sessionTunnelHandover = {};
    // Its frames come in the output from the start on.
    routeOutput();
    if (m_session)
        m_session->setSessionTunnelStatus(SessionTunnelStatus::starting(configuration));
    m_activeSessionTunnel->start();
    return std::nullopt;
}

void TerminalHostController::stopSessionTunnel()
{
    if (m_activeSessionTunnel)
        m_activeSessionTunnel->stop();
}

void TerminalHostController::finishSessionTunnel(const SessionTunnelConfiguration &configuration,
                                                 const std::optional<QString> &errorMessage)
{
    // The bridge may be the caller: it goes once the current event is done.
    std::shared_ptr<SessionTunnelBridging> finished = std::move(m_activeSessionTunnel);
    m_activeSessionTunnelID.reset();
    m_terminalView->setOutputHeldByOwner(false);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [finished] {}, Qt::QueuedConnection);
    SessionTunnelTerminalHandover handover = std::exchange(m_sessionTunnelHandover, {});
    const std::optional<qint64> shellBackAt = handover.shellBackAt();
    // What the shell wrote once it had the terminal again (its prompt and the reports in it)
    // was handed to the tunnel with the tunnel's last frame: it is shown and read now, from
    // where the tunnel's stream ended, never from the middle of a report.
    if (shellBackAt) {
        if (const std::optional<QByteArray> output = handover.outputFrom(*shellBackAt); output && !output->isEmpty())
            m_terminalView->receive(*output);
    }
    routeOutput();
    if (errorMessage) {
        if (m_session) {
            SessionTunnelStatus status =
                m_session->sessionTunnelStatus().value_or(SessionTunnelStatus::starting(configuration));
            status.phase = SessionTunnelPhase::failed;
            status.errorMessage = errorMessage;
            status.inputNotice.reset();
            m_session->setSessionTunnelStatus(status);
        }
    } else {
        if (m_session)
            m_session->setSessionTunnelStatus(std::nullopt);
        // The remote shell gets its prompt back.
        if (m_terminalView->isProcessRunning())
            m_terminalView->sendTrusted(QByteArray(1, '\r'));
    }
    if (!handover.hasHeldInput() || !m_terminalView->isProcessRunning())
        return;
    // Typed while the mask was up: it goes to the shell in the order typed, through the same
    // gates as typing, once the shell is known to have the terminal; a remote end that may
    // still read it never gets it.
    if (!shellBackAt) {
        showStatusLine(L10n::string(QStringLiteral("session_tunnel.notice.input_not_sent")));
        return;
    }
    QPointer<TerminalHostController> self(this);
    for (const SessionTunnelTerminalHandover::HeldInput &held : handover.takeHeldInput()) {
        // A question about a paste may be open for a while, and the tab may close meanwhile.
        const QScopedValueRollback<bool> replaying(m_sendingHeldPaste, held.isPaste);
        m_terminalView->send(held.bytes);
        if (!self || !m_terminalView->isProcessRunning())
            return;
    }
}

void TerminalHostController::holdSessionTunnelInput(const QByteArray &bytes)
{
    if (m_sessionTunnelHandover.holdInput(bytes, m_terminalView->isSendingPaste()) || !m_session)
        return;
    if (std::optional<SessionTunnelStatus> status = m_session->sessionTunnelStatus(); status && !status->inputNotice)
        publishSessionTunnelStatus(*status);
}

void TerminalHostController::publishSessionTunnelStatus(SessionTunnelStatus status)
{
    if (!m_session)
        return;
    if (m_sessionTunnelHandover.didDropInput())
        status.inputNotice = L10n::string(QStringLiteral("session_tunnel.notice.input_overflow"));
    m_session->setSessionTunnelStatus(status);
}

void TerminalHostController::dropSessionTunnel()
{
    if (!m_activeSessionTunnel)
        return;
    m_activeSessionTunnel->terminate(std::nullopt);
    m_activeSessionTunnel.reset();
    m_activeSessionTunnelID.reset();
    m_sessionTunnelHandover = {};
    m_terminalView->setOutputHeldByOwner(false);
    if (m_session)
        m_session->setSessionTunnelStatus(std::nullopt);
}
