// A tunnel's bootstrap, frames and status. Its end is in SessionTunnelBridgeEnding.cpp, the
// listener and the channels in SessionTunnelBridgeChannels.cpp.
#include "tunnel/SessionTunnelBridgeCore.h"

#include "platform/L10n.h"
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
// cross the link in about a second, or an eighth of the start limit when that is shorter, as
// the last one did; and it is at most twice the last, whose time says little when it crossed
// in a burst (a buffer on the way, a shaped link's allowance). So a block never needs the whole
// start limit to cross unless the link slows down several times over meanwhile.
constexpr qsizetype smallestUploadBlock = 4096;
constexpr qsizetype largestUploadBlock = 1 << 20;
constexpr qint64 uploadBlockMilliseconds = 1000;
constexpr qint64 uploadBlocksPerStartLimit = 8;

// Why the build's loader gave up before the helper ran, by the exit status of its step.
QString loaderFailureText(int status)
{
    switch (status) {
    case 71: return L10n::text("session_tunnel.error.loader.no_terminal");
    case 72: return L10n::text("session_tunnel.error.loader.temporary_file");
    case 73: return L10n::text("session_tunnel.error.loader.raw_mode");
    case 74: return L10n::text("session_tunnel.error.loader.payload");
    case 75: return L10n::text("session_tunnel.error.loader.executable");
    default: return L10n::format(QStringLiteral("session_tunnel.error.loader_failed"), status);
    }
}

}  // namespace

SessionTunnelBridgeCore::SessionTunnelBridgeCore(const SessionTunnelConfiguration &configuration, const QString &token,
                                                 SessionTunnelBridging::Callbacks callbacks,
                                                 SessionTunnelBridge::Options options)
    : m_configuration(configuration)
    , m_token(token)
    , m_tag(SessionTunnelRemoteHelper::loaderTag(token))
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
        // Nothing was typed: the shell never left its prompt.
        shellBack(m_outputOffset, L10n::format(QStringLiteral("session_tunnel.error.local_listener"), reason));
        return;
    }
    connect(m_listener, &QTcpServer::newConnection, this, &SessionTunnelBridgeCore::acceptConnections);
    if (m_options.shouldSendBootstrapCommand) {
        sendToRemote(QByteArrayLiteral("\x03\r"));
        m_probeTimer.start(m_options.probeDelay);
    }
    restartStartLimit(StartStep::probe);
}

void SessionTunnelBridgeCore::restartStartLimit(StartStep step)
{
    m_startStep = step;
    m_startTimeout.start(m_options.startTimeout);
}

QString SessionTunnelBridgeCore::startTimeoutText() const
{
    const qint64 seconds = (m_options.startTimeout.count() + 999) / 1000;
    const QString limit = seconds % 60 == 0 && seconds >= 60
        ? L10n::format(QStringLiteral("session_tunnel.duration.minutes"), seconds / 60)
        : L10n::format(QStringLiteral("session_tunnel.duration.seconds"), seconds);
    switch (m_startStep) {
    case StartStep::probe: return L10n::format(QStringLiteral("session_tunnel.error.start_timeout.probe"), limit);
    case StartStep::loader: return L10n::format(QStringLiteral("session_tunnel.error.start_timeout.loader"), limit);
    case StartStep::upload: return L10n::format(QStringLiteral("session_tunnel.error.start_timeout.upload"), limit);
    case StartStep::helper: return L10n::format(QStringLiteral("session_tunnel.error.start_timeout.helper"), limit);
    }
    return {};
}

void SessionTunnelBridgeCore::sendProbe()
{
    if (m_didFinish || m_ending || m_didSelectRemoteHelper || m_status.phase != SessionTunnelPhase::starting)
        return;
    m_probeRuns = true;
    sendToRemote(SessionTunnelRemoteHelper::platformProbeBytes(m_tag));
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
    if (m_status.phase != SessionTunnelPhase::starting)
        return;
    if (m_startStep == StartStep::probe) {
        // The shell never answered the probe: whatever holds the terminal is not a shell that
        // runs it, and nothing of ours runs there.
        finish(startTimeoutText());
        return;
    }
    // A start that outlasts the limit ends as a stop does: a loader on its way is told to end,
    // so that it leaves the terminal to the shell.
    endOrderly(startTimeoutText());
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
    return m_missingMarkerBuffer.contains(QString::fromLatin1(SessionTunnelRemoteHelper::missingPythonMarker) + m_tag);
}

QList<qint64> SessionTunnelBridgeCore::promptReportsIn(const QByteArray &bytes, qint64 chunkStart)
{
    QList<qint64> found;
    if (m_promptMark.isEmpty())
        return found;
    const QByteArray scanned = m_promptScanTail + bytes;
    const qint64 scannedStart = chunkStart - m_promptScanTail.size();
    for (qsizetype at = scanned.indexOf(m_promptMark); at >= 0; at = scanned.indexOf(m_promptMark, at + 1))
        found.append(scannedStart + at);
    m_promptScanTail = scanned.right(m_promptMark.size() - 1);
    return found;
}

void SessionTunnelBridgeCore::noteOutputHandedOver(qint64 bytes)
{
    if (m_outputBacklog.fetch_add(bytes) + bytes > SessionTunnelBridge::outputBacklogLimit)
        m_outputPaused = true;
}

void SessionTunnelBridgeCore::receive(const QByteArray &bytes)
{
    m_outputBacklog -= bytes.size();
    const qint64 chunkStart = m_outputOffset;
    m_outputOffset += bytes.size();
    if (m_didFinish || bytes.isEmpty())
        return;
    if (m_remoteHelperMode == RemoteHelperMode::python && !m_remoteReady && watchForMissingPython(bytes)) {
        // The loader printed the marker and the shell's prompt follows its line: nothing runs
        // remotely.
        m_remoteMayRun = false;
        const qsizetype lineEnd = bytes.indexOf('\n', std::max<qsizetype>(0, bytes.indexOf(m_tag.toLatin1())));
        shellBack(lineEnd < 0 ? m_outputOffset : chunkStart + lineEnd + 1,
                  L10n::text("session_tunnel.error.helper_unavailable"));
        return;
    }
    const QList<SessionTunnelFrameCodec::Item> items = m_decoder.decode(bytes);
    const QList<qint64> prompts = promptReportsIn(bytes, chunkStart);
    // Frames and prompt reports in the order they came: a report belongs after a frame whose
    // line ended before it.
    qsizetype nextPrompt = 0;
    for (const SessionTunnelFrameCodec::Item &item : items) {
        const qint64 end = chunkStart + item.end;
        while (nextPrompt < prompts.size() && prompts.at(nextPrompt) < end && !m_didFinish)
            shellPromptReported(prompts.at(nextPrompt++));
        if (m_didFinish)
            return;
        if (item.kind != SessionTunnelFrameCodec::Item::Kind::frame) {
            // Output of a remote end that reads frames was lost on the way: whatever it carried
            // for the open channels is gone, so they end instead of going on with a gap.
            if (m_remoteReady)
                faultOpenChannels();
            continue;
        }
        if (isOwnFrame(item.frame))
            handleFrame(item.frame, end);
    }
    while (nextPrompt < prompts.size() && !m_didFinish)
        shellPromptReported(prompts.at(nextPrompt++));
    updateOutputPause();
}

bool SessionTunnelBridgeCore::isOwnFrame(const SessionTunnelProtocolMessage &frame) const
{
    if (frame.version != SessionTunnelProtocolMessage::protocolVersion)
        return false;
    if (frame.token == m_token)
        return true;
    // The probe and the loader know only the tag until the loader has read the token; after
    // that, a frame with the tag is not the tunnel's own.
    return !m_tokenSent && frame.token == m_tag
           && (frame.type == QLatin1String("platform") || frame.type == QLatin1String("loader_ready")
               || frame.type == QLatin1String("shell_ready"));
}

void SessionTunnelBridgeCore::handleFrame(const SessionTunnelProtocolMessage &frame, qint64 end)
{
    const QString &type = frame.type;
    if (type == QLatin1String("platform")) {
        if (!frame.data)
            return;
        const bool probeEnded = std::exchange(m_probeRuns, false);
        if (m_ending) {
            // Stopped while the probe ran: it has ended, and nothing else of ours was typed.
            if (probeEnded && !m_remoteMayRun)
                shellBack(end, m_endError);
            return;
        }
        if (m_status.phase == SessionTunnelPhase::starting && !m_didSelectRemoteHelper)
            chooseRemoteHelper(frame);
    } else if (type == QLatin1String("loader_ready")) {
        if ((m_status.phase == SessionTunnelPhase::starting || m_ending) && m_loaderTyped && !m_didSendHelperPayload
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
        // The script restores the terminal as it sends this and ends; the build's loader
        // answers later with "shell_ready".
        if (m_remoteHelperMode == RemoteHelperMode::python)
            shellBack(end, std::nullopt);
    } else if (type == QLatin1String("shell_ready")) {
        if (m_remoteHelperMode == RemoteHelperMode::staticBinary && m_loaderTyped)
            shellReady(frame, end);
    } else if (type == QLatin1String("error")) {
        // Only the fallback stub sends it, as it ends.
        if (frame.data == QLatin1String(SessionTunnelRemoteHelper::checksumMismatchData))
            shellBack(end, L10n::text("session_tunnel.error.helper_checksum"));
        else
            shellBack(end, frame.message ? frame.message : std::optional<QString>(L10n::text("session_tunnel.error.remote_helper")));
    }
}

void SessionTunnelBridgeCore::shellPromptReported(qint64 at)
{
    if (!m_pendingLoader.isEmpty()) {
        // The shell is back from the probe: the loader goes in at this prompt.
        if (m_ending) {
            shellBack(at, m_endError);
            return;
        }
        typeLoader();
        return;
    }
    // A prompt after the loader was typed: the loader ended, or never ran (a shell that cannot
    // start it), and the shell has the terminal again.
    if (m_loaderTyped && m_remoteMayRun)
        shellBack(at, L10n::text("session_tunnel.error.loader_ended"));
}

void SessionTunnelBridgeCore::chooseRemoteHelper(const SessionTunnelProtocolMessage &frame)
{
    m_didSelectRemoteHelper = true;
    m_probeTimer.stop();
    restartStartLimit(StartStep::loader);
    if (const std::optional<SessionTunnelHelperPlatform> platform =
            SessionTunnelHelperPlatforms::parseProbeData(*frame.data)) {
        const std::optional<SessionTunnelBundledHelper::Artifact> artifact =
            m_options.bundledHelperArtifact ? m_options.bundledHelperArtifact(*platform) : std::nullopt;
        if (artifact && !artifact->data.isEmpty() && !artifact->sha256.isEmpty()) {
            m_remoteHelperMode = RemoteHelperMode::staticBinary;
            const QByteArray payload = SessionTunnelRemoteHelper::staticPayloadBytes(artifact->data);
            m_pendingHelperPayload = payload;
            m_pendingLoader = SessionTunnelRemoteHelper::staticLoaderBytes(m_configuration.targetHost,
                                                                           m_configuration.targetPort, m_tag,
                                                                           payload.size(), artifact->isGzipCompressed,
                                                                           artifact->sha256);
        }
    }
    if (!m_remoteHelperMode) {
        m_remoteHelperMode = RemoteHelperMode::python;
        m_pendingHelperPayload = SessionTunnelRemoteHelper::pythonPayloadBytes();
        m_pendingLoader =
            SessionTunnelRemoteHelper::pythonLoaderBytes(m_configuration.targetHost, m_configuration.targetPort, m_tag);
    }
    // Where the shell reports its prompt, the loader waits for the prompt after the probe.
    if (m_promptMark.isEmpty())
        typeLoader();
}

void SessionTunnelBridgeCore::typeLoader()
{
    m_loaderTyped = true;
    m_remoteMayRun = true;
    sendToRemote(std::exchange(m_pendingLoader, QByteArray()));
}

void SessionTunnelBridgeCore::loaderReady()
{
    m_didSendHelperPayload = true;
    const QByteArray payload = *std::exchange(m_pendingHelperPayload, std::nullopt);
    // The loader reads the terminal now, with its echo off: the token is safe to send, and from
    // here on only frames that carry it are taken.
    m_tokenSent = true;
    sendToRemote(SessionTunnelRemoteHelper::tokenLine(m_token));
    if (m_ending) {
        // Stopped before the payload went out: the loader is told to end instead, and it
        // restores the terminal and says so.
        m_toldRemoteToEnd = true;
        sendToRemote(SessionTunnelRemoteHelper::loaderStopBytes());
        awaitConfirmation();
        return;
    }
    if (m_remoteHelperMode == RemoteHelperMode::staticBinary) {
        restartStartLimit(StartStep::upload);
        m_upload = payload;
        m_uploadOffset = 0;
        sendUploadBlock();
        return;
    }
    // The script is small: it goes out whole, so that "shutdown" can always follow it.
    restartStartLimit(StartStep::helper);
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
    const qint64 target =
        std::max<qint64>(1, std::min<qint64>(uploadBlockMilliseconds, m_options.startTimeout.count() / uploadBlocksPerStartLimit));
    m_nextUploadBlock = std::clamp<qsizetype>(std::min<qsizetype>(m_uploadBlock * target / elapsed, 2 * m_uploadBlock),
                                              smallestUploadBlock, largestUploadBlock);
    m_uploadBlock = 0;
    if (m_uploadOffset < m_upload.size()) {
        // The link moves: a slow one gets as long as it needs, block by block.
        if (!m_ending)
            restartStartLimit(StartStep::upload);
        sendUploadBlock();
        return;
    }
    m_upload.clear();
    m_uploadOffset = 0;
    if (!m_ending)
        restartStartLimit(StartStep::helper);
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

void SessionTunnelBridgeCore::shellReady(const SessionTunnelProtocolMessage &frame, qint64 end)
{
    // The build's loader has restored the remote terminal and ended.
    if (frame.data == QLatin1String("0")) {
        shellBack(end, std::nullopt);
        return;
    }
    bool isNumber = false;
    const int status = frame.data ? frame.data->toInt(&isNumber) : 0;
    if (isNumber && status == SessionTunnelRemoteHelper::checksumMismatchStatus)
        shellBack(end, L10n::text("session_tunnel.error.helper_checksum"));
    else if (isNumber && status == SessionTunnelRemoteHelper::hangUpStatus)
        // The terminal hung up: the shell that carried the tunnel is gone, and the loader
        // reports only that on its way out.
        shellBack(end, L10n::text("session_tunnel.error.process_terminated"));
    else if (isNumber && !m_remoteReady)
        shellBack(end, loaderFailureText(status));
    else
        shellBack(end, L10n::text("session_tunnel.error.remote_helper"));
}
