// A tunnel's bootstrap, frames, status and end. The listener and the channels are in
// SessionTunnelBridgeChannels.cpp.
#include "tunnel/SessionTunnelBridgeCore.h"

#include "platform/L10n.h"
#include "platform/Log.h"
#include "platform/StrictUtf8.h"
#include "tunnel/SessionTunnelRemoteHelper.h"

#include <QCoreApplication>
#include <QTcpServer>

#include <algorithm>

#include <utility>

namespace {

constexpr int publishIntervalMs = 100;
constexpr qsizetype missingMarkerWindow = 512;
// The build's payload goes out a block at a time, the next once the loader has taken the last:
// an interrupt never waits behind more than one block in ssh's buffers. A block is sized to
// cross the link in about a second, as the last one did.
constexpr qsizetype smallestUploadBlock = 4096;
constexpr qsizetype largestUploadBlock = 1 << 20;
constexpr qint64 uploadBlockMilliseconds = 1000;
// Typed at the build's loader while it takes its payload: its terminal keeps the interrupt key.
constexpr char interruptKey = '\x03';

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

SessionTunnelBridgeCore::TerminalTook SessionTunnelBridgeCore::takeTerminalBacklog(qint64 bytes)
{
    const bool wasPaused = localReadsPaused();
    qint64 current = m_terminalBacklog.load();
    while (!m_terminalBacklog.compare_exchange_weak(current, std::max<qint64>(0, current - bytes))) {
    }
    TerminalTook took;
    took.resumeReads = wasPaused && !localReadsPaused();
    took.drained = m_terminalBacklog.load() == 0 && m_drainWanted.exchange(false);
    return took;
}

void SessionTunnelBridgeCore::wakeWhenDrained()
{
    m_drainWanted = true;
    // The terminal may have taken everything before the wish was made; the call is queued, so
    // whoever asked finishes first.
    if (m_terminalBacklog.load() == 0 && m_drainWanted.exchange(false))
        QMetaObject::invokeMethod(this, &SessionTunnelBridgeCore::terminalDrained, Qt::QueuedConnection);
}

void SessionTunnelBridgeCore::terminalDrained()
{
    if (m_didFinish)
        return;
    if (m_awaitingConfirmation && !m_graceTimer.isActive()) {
        m_startTimeout.stop();
        m_graceTimer.start(m_options.stopGrace);
    }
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
    if (m_didFinish)
        return;
    if (m_ending) {
        // The loader never came to read the terminal, or the terminal never took our last
        // word: the remote end may still take the terminal's input.
        sayRemoteIsBusy();
        return;
    }
    // A start that outlasts the limit ends as a stop does: a loader on its way is told to end,
    // so that it leaves the terminal to the shell.
    if (m_status.phase == SessionTunnelPhase::starting)
        endOrderly(L10n::text("session_tunnel.error.start_timeout"));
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
        finish(L10n::text("session_tunnel.error.helper_unavailable"));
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
    } else if (type == QLatin1String("loader_ack")) {
        if (m_remoteHelperMode == RemoteHelperMode::staticBinary && m_uploadBlock > 0
            && frame.data == QString::number(m_upload.size() - m_uploadOffset))
            uploadBlockTaken();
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
            finish(L10n::text("session_tunnel.error.helper_checksum"));
        else
            finish(frame.message ? frame.message : std::optional<QString>(L10n::text("session_tunnel.error.remote_helper")));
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
            m_pendingHelperPayload = payload;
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
        m_toldRemoteToEnd = true;
        sendToRemote(SessionTunnelRemoteHelper::loaderStopBytes());
        awaitConfirmation();
        return;
    }
    if (m_remoteHelperMode == RemoteHelperMode::staticBinary) {
        m_upload = payload;
        m_uploadOffset = 0;
        sendUploadBlock();
        return;
    }
    // The script is small: it goes out whole, so that "shutdown" can always follow it.
    sendToRemote(payload);
}

void SessionTunnelBridgeCore::sendUploadBlock()
{
    m_uploadBlock = std::min(m_nextUploadBlock, m_upload.size() - m_uploadOffset);
    const QByteArrayView block = QByteArrayView(m_upload).sliced(m_uploadOffset, m_uploadBlock);
    m_uploadOffset += m_uploadBlock;
    m_uploadClock.start();
    sendToRemote(SessionTunnelRemoteHelper::staticUploadBlock(block));
}

void SessionTunnelBridgeCore::uploadBlockTaken()
{
    const qint64 elapsed = std::max<qint64>(1, m_uploadClock.elapsed());
    m_nextUploadBlock =
        std::clamp<qsizetype>(m_uploadBlock * uploadBlockMilliseconds / elapsed, smallestUploadBlock, largestUploadBlock);
    m_uploadBlock = 0;
    if (m_uploadOffset < m_upload.size()) {
        sendUploadBlock();
        return;
    }
    m_upload.clear();
    m_uploadOffset = 0;
}

void SessionTunnelBridgeCore::helperReady()
{
    m_remoteReady = true;
    if (m_ending) {
        // Ended while the helper was on its way: it was told already, or hears it now.
        tellRemoteToEnd();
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
        helperEnded(L10n::text("session_tunnel.error.helper_checksum"));
    else if (isNumber && status == SessionTunnelRemoteHelper::hangUpStatus)
        // The terminal hung up: the shell that carried the tunnel is gone, and the loader
        // reports only that on its way out.
        helperEnded(L10n::text("session_tunnel.error.process_terminated"));
    else if (isNumber && !m_remoteReady)
        helperEnded(L10n::format(QStringLiteral("session_tunnel.error.loader_failed"), status));
    else
        helperEnded(L10n::text("session_tunnel.error.remote_helper"));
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
    // An end already under way is not asked for again: a second word could reach the shell
    // after the remote end has gone and be run there as a command.
    if (m_didFinish || m_ending)
        return;
    if (!m_remoteMayRun) {
        // Nothing of ours runs on the remote side (no loader typed yet): nothing to wait for.
        finish(errorMessage);
        return;
    }
    m_ending = true;
    m_endError = errorMessage;
    m_probeTimer.stop();
    m_status.phase = SessionTunnelPhase::stopping;
    publish(true);
    closeListener();
    closeAllClients(true);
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
    Log::line(QStringLiteral("Tidewell session tunnel: the remote end did not confirm its end"));
    sayRemoteIsBusy();
}

void SessionTunnelBridgeCore::sayRemoteIsBusy()
{
    m_status.notice = L10n::text("session_tunnel.notice.remote_busy");
    publish(true);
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
