/*
 * Plays the surroundings of a SessionTunnelBridge, so that tests can drive it and look at its
 * output. What the bridge sends to the remote is gathered in one byte string, from which the query
 * methods decode the frames anew on each call; status changes and the end of the session are
 * recorded by callbacks. The wait methods repeat such queries until they hold. The free functions
 * at the end connect to local ports or probe them.
 */
#include "BridgeHarness.h"

#include <QCoreApplication>
#include <QTcpServer>

BridgeHarness::BridgeHarness(const SessionTunnelConfiguration &configuration, SessionTunnelBridge::Options options)
{
    SessionTunnelBridging::Callbacks callbacks;
    // Called on the bridge's thread: collected on this one, in order.
    callbacks.sendToRemote = [this](const QByteArray &bytes) {
        // The lambda copies the bytes, because it runs later, when the reference passed to the
        // callback may no longer be valid.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, bytes] {
                typed += bytes;
                // The pointer is already null while the destructor handles leftover events, so
                // late bytes are still collected but no longer reported to the bridge.
                if (terminalTakesEverything && m_bridge)
                    m_bridge->terminalAccepted(bytes.size());
            },
            Qt::QueuedConnection);
    };
    callbacks.onStatus = [this](const SessionTunnelStatus &status) { statuses.append(status); };
    callbacks.onShellBack = [this](qint64 offset) { shellBackAt = offset; };
    callbacks.onFinished = [this](const std::optional<QString> &error) {
        finished = error;
        ++finishCount;
    };
    m_bridge = std::make_unique<SessionTunnelBridge>(configuration, token, std::move(callbacks), std::move(options));
}

BridgeHarness::~BridgeHarness()
{
    // The bridge goes first, because its callbacks point into this object.
    m_bridge.reset();
    // Work the bridge queued for this thread before it went must find the harness alive.
    QCoreApplication::processEvents();
}

QByteArray BridgeHarness::frame(const QString &type, std::optional<quint32> channel, std::optional<QString> data)
{
    SessionTunnelProtocolMessage message;
    // These two types go out under the tag, all others under the session token.
    message.token = type == u"platform" || type == u"loader_ready" ? tag : token;
    message.type = type;
    message.channel = channel;
    message.data = std::move(data);
    return SessionTunnelFrameCodec::encode(message);
}

QList<SessionTunnelProtocolMessage> BridgeHarness::typedFrames() const
{
    // A helper build's payload is one line without a line end: the first frame after it
    // follows on the same line.
    QList<SessionTunnelProtocolMessage> frames;
    for (const QByteArray &line : typed.split('\n')) {
        // Searching from the end skips text ahead of the frame: in QUJD{"v":1,...} the frame
        // starts at 4. Lines without a frame, or with one that doesn't parse, are left out.
        const qsizetype start = line.lastIndexOf("{\"v\":");
        if (start < 0)
            continue;
        if (std::optional<SessionTunnelProtocolMessage> frame = SessionTunnelFrameCodec::parseLine(QByteArrayView(line).sliced(start)))
            frames.append(*frame);
    }
    return frames;
}

int BridgeHarness::countTypedFrames(const QString &type, std::optional<quint32> channel) const
{
    // Without a channel, frames on any channel count; channel 0 is still a filter, since only the
    // presence of a value is tested.
    int count = 0;
    for (const SessionTunnelProtocolMessage &frame : typedFrames())
        count += frame.type == type && (!channel || frame.channel == channel) ? 1 : 0;
    return count;
}

bool BridgeHarness::waitForTypedFrame(const QString &type, std::optional<quint32> channel)
{
    return waitFor([&] { return countTypedFrames(type, channel) > 0; });
}

QByteArray BridgeHarness::typedPayload(quint32 channel) const
{
    QByteArray payload;
    // Each frame is decoded by itself, because each may end in its own base64 padding.
    for (const SessionTunnelProtocolMessage &frame : typedFrames()) {
        if (frame.type == u"data" && frame.channel == channel && frame.data)
            payload += QByteArray::fromBase64(frame.data->toLatin1());
    }
    return payload;
}

bool BridgeHarness::waitForPhase(SessionTunnelPhase phase)
{
    // Looks at the latest status only, so a phase that another has already followed is not found.
    return waitFor([&] { return !statuses.isEmpty() && statuses.last().phase == phase; });
}

void BridgeHarness::bootToRunning()
{
    remoteFrame(QStringLiteral("platform"), {}, QStringLiteral("unknown|unknown"));
    remoteFrame(QStringLiteral("loader_ready"));
    remoteFrame(QStringLiteral("ready"));
    waitForPhase(SessionTunnelPhase::running);
}

std::unique_ptr<QTcpSocket> connectLocal(quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, port);
    // The socket is returned even if this wait fails, so its state tells the caller whether the
    // connection stands.
    socket->waitForConnected(30000);
    return socket;
}

bool isListening(quint16 port)
{
    QTcpSocket probe;
    // This is a real connection, which the listener sees as a client that soon leaves.
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(5000);
}

bool isBound(quint16 port)
{
    QTcpServer other;
    // Tries to take the port itself, which also detects one that is bound but accepts nobody.
    // Failures other than an address in use give false, and a port that was free is released again
    // on return.
    return !other.listen(QHostAddress::LocalHost, port) && other.serverError() == QAbstractSocket::AddressInUseError;
}
