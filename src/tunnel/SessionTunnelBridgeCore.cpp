// A tunnel's bootstrap, frames, status and end. The listener and the channels are in
// SessionTunnelBridgeChannels.cpp.
#include "tunnel/SessionTunnelBridgeCore.h"

#include "platform/L10n.h"
#include "platform/Log.h"
#include "platform/StrictUtf8.h"
#include "tunnel/SessionTunnelRemoteHelper.h"

#include <QCoreApplication>
#include <QTcpServer>

#include <utility>

namespace {

constexpr int publishIntervalMs = 100;
constexpr qsizetype missingMarkerWindow = 512;

using L10n::text;

// An error end with the note that the remote terminal may still be in raw mode.
QString withRawNote(const std::optional<QString> &errorMessage)
{
    const QString note = text("session_tunnel.error.remote_may_be_raw");
    return errorMessage ? *errorMessage + u' ' + note : note;
}

}  // namespace

SessionTunnelBridgeCore::SessionTunnelBridgeCore(const SessionTunnelConfiguration &configuration, const QString &token,
                                                 SessionTunnelBridging::Callbacks callbacks,
                                                 SessionTunnelBridge::Options options)
    : m_configuration(configuration)
    , m_token(token)
    , m_callbacks(std::move(callbacks))
    , m_options(std::move(options))
    , m_decoder(token.toUtf8())
    , m_status(SessionTunnelStatus::starting(configuration))
    , m_probeTimer(this)
    , m_startTimeout(this)
    , m_graceTimer(this)
    , m_publishTimer(this)
{
    for (QTimer *timer : {&m_probeTimer, &m_startTimeout, &m_graceTimer, &m_publishTimer})
        timer->setSingleShot(true);
    connect(&m_probeTimer, &QTimer::timeout, this, &SessionTunnelBridgeCore::sendProbe);
    connect(&m_startTimeout, &QTimer::timeout, this, &SessionTunnelBridgeCore::startTimedOut);
    connect(&m_graceTimer, &QTimer::timeout, this, &SessionTunnelBridgeCore::graceExpired);
    connect(&m_publishTimer, &QTimer::timeout, this, &SessionTunnelBridgeCore::flushStatus);
}

SessionTunnelBridgeCore::~SessionTunnelBridgeCore() = default;

void SessionTunnelBridgeCore::postToOwner(std::function<void()> work)
{
    // Everything for the owner goes through one queue of the main thread, so statuses, bytes
    // and the end arrive in the order they were issued.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [owned = m_owned, work = std::move(work)] {
            if (*owned)
                work();
        },
        Qt::QueuedConnection);
}

void SessionTunnelBridgeCore::sendToRemote(const QByteArray &bytes)
{
    if (bytes.isEmpty() || !*m_owned)
        return;
    m_terminalBacklog += bytes.size();
    if (m_callbacks.sendToRemote)
        m_callbacks.sendToRemote(bytes);
}

void SessionTunnelBridgeCore::sendFrame(const QString &type, std::optional<quint32> channel, std::optional<QString> data)
{
    SessionTunnelProtocolMessage frame;
    frame.token = m_token;
    frame.type = type;
    frame.channel = channel;
    frame.data = std::move(data);
    sendToRemote(SessionTunnelFrameCodec::encode(frame));
}

bool SessionTunnelBridgeCore::takeTerminalBacklog(qint64 bytes)
{
    const bool wasPaused = localReadsPaused();
    qint64 current = m_terminalBacklog.load();
    while (!m_terminalBacklog.compare_exchange_weak(current, std::max<qint64>(0, current - bytes))) {
    }
    return wasPaused && !localReadsPaused();
}

void SessionTunnelBridgeCore::publish(bool now)
{
    if (m_publishedStatus == m_status) {
        m_publishTimer.stop();
        return;
    }
    // Byte counts change with every frame: they go out at most every 100 ms; everything else
    // (phase, connections, errors) at once.
    if (now)
        flushStatus();
    else if (!m_publishTimer.isActive())
        m_publishTimer.start(publishIntervalMs);
}

void SessionTunnelBridgeCore::flushStatus()
{
    m_publishTimer.stop();
    if (m_publishedStatus == m_status)
        return;
    m_publishedStatus = m_status;
    if (m_callbacks.onStatus)
        postToOwner([onStatus = m_callbacks.onStatus, status = m_status] { onStatus(status); });
}

void SessionTunnelBridgeCore::start()
{
    flushStatus();
    m_listener = new QTcpServer(this);
    if (!m_listener->listen(QHostAddress(QStringLiteral("127.0.0.1")), static_cast<quint16>(m_configuration.localPort))) {
        const QString reason = m_listener->errorString();
        finish(L10n::format(QStringLiteral("session_tunnel.error.local_listener"), reason));
        return;
    }
    connect(m_listener, &QTcpServer::newConnection, this, &SessionTunnelBridgeCore::acceptConnections);
    if (m_options.shouldSendBootstrapCommand) {
        sendToRemote(QByteArrayLiteral("\x03\r"));
        m_probeTimer.start(m_options.probeDelay);
    }
    m_startTimeout.start(m_options.startTimeout);
}

void SessionTunnelBridgeCore::sendProbe()
{
    if (m_didFinish || m_ending || m_didSelectRemoteHelper || m_status.phase != SessionTunnelPhase::starting)
        return;
    sendToRemote(SessionTunnelRemoteHelper::platformProbeBytes(m_token));
}

void SessionTunnelBridgeCore::startTimedOut()
{
    const bool bootstrapping = m_status.phase == SessionTunnelPhase::starting || (m_ending && !m_remoteReady);
    if (m_didFinish || !bootstrapping)
        return;
    const std::optional<QString> error =
        m_ending ? m_endError : std::optional<QString>(text("session_tunnel.error.start_timeout"));
    // The bootstrap never got as far as a remote end that reads frames: nothing can be asked
    // of it, and a loader may hold the remote terminal in raw mode.
    finish(m_remoteMayRun ? std::optional<QString>(withRawNote(error)) : error);
}

bool SessionTunnelBridgeCore::watchForMissingPython(const QByteArray &bytes)
{
    // A chunk that is not UTF-8 as a whole (one cut inside a character) adds nothing.
    const std::optional<QString> decoded = strictUtf8(bytes);
    if (!decoded)
        return false;
    m_missingMarkerBuffer += *decoded;
    if (m_missingMarkerBuffer.size() > missingMarkerWindow)
        m_missingMarkerBuffer = m_missingMarkerBuffer.right(missingMarkerWindow);
    return m_missingMarkerBuffer.contains(QString::fromLatin1(SessionTunnelRemoteHelper::missingPythonMarker) + m_token);
}

void SessionTunnelBridgeCore::noteOutputHandedOver(qint64 bytes)
{
    if (m_outputBacklog.fetch_add(bytes) + bytes > SessionTunnelBridge::outputBacklogLimit)
        m_outputPaused = true;
}

void SessionTunnelBridgeCore::receive(const QByteArray &bytes)
{
    m_outputBacklog -= bytes.size();
    if (m_didFinish || bytes.isEmpty())
        return;
    if (m_remoteHelperMode == RemoteHelperMode::python && !m_remoteReady && watchForMissingPython(bytes)) {
        // The loader printed the marker and the shell's prompt is back: nothing runs remotely.
        m_remoteMayRun = false;
        finish(text("session_tunnel.error.helper_unavailable"));
        return;
    }
    const QList<SessionTunnelFrameCodec::Item> items = m_decoder.decode(bytes);
    for (const SessionTunnelFrameCodec::Item &item : items) {
        if (m_didFinish)
            return;
        if (item.kind != SessionTunnelFrameCodec::Item::Kind::frame) {
            // Output of a remote end that reads frames was lost on the way: whatever it carried
            // for the open channels is gone, so they end instead of going on with a gap.
            if (m_remoteReady)
                faultOpenChannels();
            continue;
        }
        const SessionTunnelProtocolMessage &frame = item.frame;
        if (frame.version == SessionTunnelProtocolMessage::protocolVersion && frame.token == m_token)
            handleFrame(frame);
    }
    updateOutputPause();
}

void SessionTunnelBridgeCore::handleFrame(const SessionTunnelProtocolMessage &frame)
{
    const QString &type = frame.type;
    if (type == QLatin1String("platform")) {
        if (m_status.phase == SessionTunnelPhase::starting && !m_ending && !m_didSelectRemoteHelper && frame.data)
            chooseRemoteHelper(frame);
    } else if (type == QLatin1String("loader_ready")) {
        if ((m_status.phase == SessionTunnelPhase::starting || m_ending) && !m_didSendHelperPayload
            && m_pendingHelperPayload)
            loaderReady();
    } else if (type == QLatin1String("ready")) {
        // Also while a stop waits for it: only a remote end that reads frames can be told to end.
        if ((m_status.phase == SessionTunnelPhase::starting || m_ending) && !m_remoteReady && m_remoteHelperMode)
            helperReady();
    } else if (type == QLatin1String("opened")) {
        publish(true);
    } else if (type == QLatin1String("data")) {
        if (frame.channel && frame.data)
            deliverRemoteData(frame);
    } else if (type == QLatin1String("close")) {
        if (frame.channel)
            closeOnRemoteRequest(*frame.channel);
    } else if (type == QLatin1String("open_failed")) {
        if (frame.channel)
            closeClient(*frame.channel, false, CloseManner::abortive);
    } else if (type == QLatin1String("stopped")) {
        // The script restores the terminal as it sends this; the build's loader answers later
        // with "shell_ready".
        if (m_remoteHelperMode != RemoteHelperMode::staticBinary)
            helperEnded(std::nullopt);
    } else if (type == QLatin1String("shell_ready")) {
        if (m_remoteHelperMode == RemoteHelperMode::staticBinary)
            shellReady(frame);
    } else if (type == QLatin1String("error")) {
        m_remoteMayRun = false;
        if (frame.data == QLatin1String(SessionTunnelRemoteHelper::checksumMismatchData))
            finish(text("session_tunnel.error.helper_checksum"));
        else
            finish(frame.message ? frame.message : std::optional<QString>(text("session_tunnel.error.remote_helper")));
    }
}

void SessionTunnelBridgeCore::chooseRemoteHelper(const SessionTunnelProtocolMessage &frame)
{
    m_didSelectRemoteHelper = true;
    m_probeTimer.stop();
    if (const std::optional<SessionTunnelHelperPlatform> platform =
            SessionTunnelHelperPlatforms::parseProbeData(*frame.data)) {
        const std::optional<SessionTunnelBundledHelper::Artifact> artifact =
            m_options.bundledHelperArtifact ? m_options.bundledHelperArtifact(*platform) : std::nullopt;
        if (artifact && !artifact->data.isEmpty() && !artifact->sha256.isEmpty()) {
            m_remoteHelperMode = RemoteHelperMode::staticBinary;
            const QByteArray payload = SessionTunnelRemoteHelper::staticPayloadBytes(artifact->data);
            m_pendingHelperPayload = SessionTunnelRemoteHelper::staticUploadBytes(payload);
            m_remoteMayRun = true;
            sendToRemote(SessionTunnelRemoteHelper::staticLoaderBytes(m_configuration.targetHost,
                                                                      m_configuration.targetPort, m_token,
                                                                      payload.size(), artifact->isGzipCompressed,
                                                                      artifact->sha256));
            return;
        }
    }
    m_remoteHelperMode = RemoteHelperMode::python;
    m_pendingHelperPayload = SessionTunnelRemoteHelper::pythonPayloadBytes();
    m_remoteMayRun = true;
    sendToRemote(SessionTunnelRemoteHelper::pythonLoaderBytes(m_configuration.targetHost, m_configuration.targetPort,
                                                             m_token));
}

void SessionTunnelBridgeCore::loaderReady()
{
    m_didSendHelperPayload = true;
    const QByteArray payload = *std::exchange(m_pendingHelperPayload, std::nullopt);
    if (m_ending) {
        // Stopped before the payload went out: the loader, which reads the raw terminal now,
        // is told to end instead, and it restores the terminal and says so.
        sendToRemote(SessionTunnelRemoteHelper::loaderStopBytes());
        m_graceTimer.start(m_options.stopGrace);
        return;
    }
    sendToRemote(payload);
}

void SessionTunnelBridgeCore::helperReady()
{
    m_remoteReady = true;
    if (m_ending) {
        // Stopped while the helper was on its way: it goes again at once.
        sendShutdown();
        return;
    }
    m_startTimeout.stop();
    m_status.phase = SessionTunnelPhase::running;
    m_status.startedAt = QDateTime::currentDateTimeUtc();
    publish(true);
}

void SessionTunnelBridgeCore::shellReady(const SessionTunnelProtocolMessage &frame)
{
    // The build's loader has restored the remote terminal and ended.
    m_remoteMayRun = false;
    if (frame.data == QLatin1String("0")) {
        helperEnded(std::nullopt);
        return;
    }
    bool isNumber = false;
    const int status = frame.data ? frame.data->toInt(&isNumber) : 0;
    if (isNumber && status == SessionTunnelRemoteHelper::checksumMismatchStatus)
        helperEnded(text("session_tunnel.error.helper_checksum"));
    else if (isNumber && status == SessionTunnelRemoteHelper::hangUpStatus)
        // The terminal hung up: the shell that carried the tunnel is gone, and the loader
        // reports only that on its way out.
        helperEnded(text("session_tunnel.error.process_terminated"));
    else if (isNumber && !m_remoteReady)
        helperEnded(L10n::format(QStringLiteral("session_tunnel.error.loader_failed"), status));
    else
        helperEnded(text("session_tunnel.error.remote_helper"));
}

void SessionTunnelBridgeCore::helperEnded(const std::optional<QString> &errorMessage)
{
    m_remoteMayRun = false;
    // An end already under way keeps its own reason.
    finish(m_ending ? m_endError : errorMessage);
}

void SessionTunnelBridgeCore::stop()
{
    if (m_didFinish)
        return;
    endOrderly(std::nullopt);
}

void SessionTunnelBridgeCore::endOrderly(const std::optional<QString> &errorMessage)
{
    if (m_didFinish)
        return;
    if (!m_remoteMayRun) {
        // Nothing of ours runs on the remote side (no loader typed yet): nothing to wait for.
        finish(m_ending ? m_endError : errorMessage);
        return;
    }
    if (m_ending) {
        // Asked again: the remote end is asked again.
        sendShutdown();
        return;
    }
    m_ending = true;
    m_endError = errorMessage;
    m_probeTimer.stop();
    m_status.phase = SessionTunnelPhase::stopping;
    publish(true);
    closeListener();
    closeAllClients(true);
    sendShutdown();
    // A remote end still on its way is waited for up to the start time-out (it is asked to
    // end once it says "ready"); one that reads frames gets the short grace.
    if (m_remoteReady)
        m_graceTimer.start(m_options.stopGrace);
}

void SessionTunnelBridgeCore::sendShutdown()
{
    // Before "ready" every byte would be read as the helper's payload, not as a frame.
    if (!m_remoteReady)
        return;
    sendFrame(QStringLiteral("shutdown"));
    if (!m_graceTimer.isActive())
        m_graceTimer.start(m_options.stopGrace);
}

void SessionTunnelBridgeCore::graceExpired()
{
    if (m_didFinish)
        return;
    Log::line(QStringLiteral("Tidewell session tunnel: the remote end did not confirm its end"));
    finish(withRawNote(m_endError));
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
