// The session tunnel of a tab: its start and stop, and the bridge's callbacks, each of which
// acts only while its own tunnel is the tab's active one.
#include "host/TerminalHostController.h"

#include "host/views/FocusableTerminalView.h"
#include "platform/L10n.h"

#include <QCoreApplication>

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
        if (self && self->m_activeSessionTunnelID == identity && self->m_session)
            self->m_session->setSessionTunnelStatus(status);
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
    m_activeSessionTunnelID = identity;
    m_activeSessionTunnel = std::move(bridge);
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
    if (errorMessage) {
        if (!m_session)
            return;
        SessionTunnelStatus status =
            m_session->sessionTunnelStatus().value_or(SessionTunnelStatus::starting(configuration));
        status.phase = SessionTunnelPhase::failed;
        status.errorMessage = errorMessage;
        m_session->setSessionTunnelStatus(status);
        return;
    }
    if (m_session)
        m_session->setSessionTunnelStatus(std::nullopt);
    // The remote shell gets its prompt back.
    if (m_terminalView->isProcessRunning())
        m_terminalView->sendTrusted(QByteArray(1, '\r'));
}

void TerminalHostController::dropSessionTunnel()
{
    if (!m_activeSessionTunnel)
        return;
    m_activeSessionTunnel->terminate(std::nullopt);
    m_activeSessionTunnel.reset();
    m_activeSessionTunnelID.reset();
    m_terminalView->setOutputHeldByOwner(false);
    if (m_session)
        m_session->setSessionTunnelStatus(std::nullopt);
}
