// A tunnel's loopback listener and its channels: one accepted connection each, read into
// "data" frames and written from the remote end's.
#include "tunnel/SessionTunnelBridgeCore.h"

#include "platform/L10n.h"
#include "platform/Log.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

#include <algorithm>

namespace {

// A connection that is given up while data may be in flight is reset, not closed, so the
// program at the other end sees that it did not get everything.
void resetConnection(QTcpSocket *socket)
{
    // The option has to be set while the descriptor is still open, so before abort; a socket
    // already closed reports -1 and is skipped.
    if (const qintptr descriptor = socket->socketDescriptor(); descriptor >= 0) {
        // Lingering switched on with a time of zero makes the close drop unsent data and send a
        // reset instead of the normal end.
        const linger immediately{1, 0};
        ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
    }
    socket->abort();
}

// What a paused connection keeps read ahead; the rest waits in the system's buffers, and the
// peer is held back by TCP itself.
constexpr qint64 localReadBufferSize = 65536;

}  // namespace

void SessionTunnelBridgeCore::closeListener()
{
    // May be called again once the listener is gone. Clearing the pointer also ends the loop in
    // acceptConnections, which tests it on each pass.
    if (!m_listener)
        return;
    m_listener->close();
    m_listener->deleteLater();
    m_listener = nullptr;
}

void SessionTunnelBridgeCore::acceptConnections()
{
    // One signal can stand for several waiting connections, so all of them are taken here.
    while (m_listener && m_listener->hasPendingConnections()) {
        QTcpSocket *socket = m_listener->nextPendingConnection();
        if (!socket)
            return;
        if (m_status.phase != SessionTunnelPhase::running || m_ending || m_didFinish) {
            // Not taking connections (still starting, or stopping): closed at once, no channel used.
            resetConnection(socket);
            socket->deleteLater();
            continue;
        }
        const quint32 channel = m_nextChannel;
        // After 4294967295 the numbering goes on at 1, so the wrap never hands out 0.
        m_nextChannel = channel == 4294967295u ? 1 : channel + 1;
        // The socket comes as a child of the listener and would be deleted with it; as a child of
        // the core it outlives closeListener.
        socket->setParent(this);
        socket->setReadBufferSize(localReadBufferSize);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        Client client;
        client.channel = channel;
        client.socket = socket;
        client.acceptOrder = m_nextAcceptOrder++;
        client.snapshot.id = channel;
        client.snapshot.endpoint = socket->peerAddress().toString() + u':' + QString::number(socket->peerPort());
        client.snapshot.connectedAt = QDateTime::currentDateTimeUtc();
        m_clients.insert_or_assign(channel, client);
        // The handlers hold the channel's number, not its entry, and look it up each time: a
        // signal for a channel already closed finds nothing and does no harm.
        connect(socket, &QTcpSocket::readyRead, this, [this, channel] { readLocal(channel); });
        connect(socket, &QTcpSocket::bytesWritten, this,
                [this, channel](qint64 bytes) { localBytesWritten(channel, bytes); });
        connect(socket, &QTcpSocket::disconnected, this, [this, channel] { localEnded(channel); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, channel](QAbstractSocket::SocketError error) {
            // The peer's normal end can be reported here and by "disconnected" as well; whichever
            // comes second finds the channel gone.
            if (error == QAbstractSocket::RemoteHostClosedError)
                localEnded(channel);
            else
                closeClient(channel, true, CloseManner::abortive);
        });
        // The connection is ready as it is accepted: "open" goes out, and reading begins without
        // waiting for "opened" (the remote end keeps early data until its connection is made).
        sendFrame(QStringLiteral("open"), channel);
        refreshClientSnapshots();
        publish(true);
        // Data may have arrived before readyRead was connected, and no signal would come for it.
        // It is read after "open" is sent, so the remote end knows the channel first.
        readLocal(channel);
    }
}

void SessionTunnelBridgeCore::readLocal(quint32 channel)
{
    const auto found = m_clients.find(channel);
    if (found == m_clients.end() || found->second.shouldCloseAfterLocalSends)
        return;
    Client &client = found->second;
    bool read = false;
    // The pause is tested before each chunk because every frame sent adds to the terminal's
    // backlog. What stays unread gets no new signal of its own; resumeLocalReads picks it up.
    while (!localReadsPaused() && client.socket->bytesAvailable() > 0) {
        const QByteArray chunk = client.socket->read(SessionTunnelFrameCodec::payloadChunk);
        if (chunk.isEmpty())
            break;
        client.snapshot.uploadedBytes += chunk.size();
        m_status.uploadedBytes += chunk.size();
        sendFrame(QStringLiteral("data"), channel, QString::fromLatin1(chunk.toBase64()));
        read = true;
    }
    if (read) {
        refreshClientSnapshots();
        publish(false);
    }
}

void SessionTunnelBridgeCore::resumeLocalReads()
{
    if (m_didFinish)
        return;
    QList<quint32> channels;
    for (const auto &[channel, client] : m_clients)
        channels.append(channel);
    for (const quint32 channel : channels)
        readLocal(channel);
}

void SessionTunnelBridgeCore::localEnded(quint32 channel)
{
    const auto found = m_clients.find(channel);
    if (found == m_clients.end())
        return;
    // Whatever the connection sent before its end still goes out first, paused or not.
    QTcpSocket *socket = found->second.socket;
    while (!found->second.shouldCloseAfterLocalSends && socket->bytesAvailable() > 0) {
        const QByteArray chunk = socket->read(SessionTunnelFrameCodec::payloadChunk);
        if (chunk.isEmpty())
            break;
        found->second.snapshot.uploadedBytes += chunk.size();
        m_status.uploadedBytes += chunk.size();
        sendFrame(QStringLiteral("data"), channel, QString::fromLatin1(chunk.toBase64()));
    }
    // The remote end is told unless it asked for this close itself.
    closeClient(channel, !found->second.shouldCloseAfterLocalSends, CloseManner::graceful);
}

void SessionTunnelBridgeCore::deliverRemoteData(const SessionTunnelProtocolMessage &frame)
{
    // The channel and the data are read without a test here: handleFrame passes on only frames
    // that have both.
    const auto found = m_clients.find(*frame.channel);
    if (found == m_clients.end())
        return;
    // Strict decoding fails on a bad character instead of skipping it, which would hand the
    // connection altered bytes.
    const auto decoded =
        QByteArray::fromBase64Encoding(frame.data->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        // The payload is lost: the channel cannot go on as if it had arrived.
        Log::line(QStringLiteral("Tidewell session tunnel: a payload for channel %1 did not decode").arg(*frame.channel));
        closeClient(*frame.channel, true, CloseManner::abortive);
        return;
    }
    // Counted once the connection has taken it (localBytesWritten): what waits here is not
    // delivered yet.
    m_localBacklog += decoded.decoded.size();
    // The write only fills the socket's buffer; receive checks the bounds after the whole chunk,
    // through updateOutputPause.
    found->second.socket->write(decoded.decoded);
}

void SessionTunnelBridgeCore::localBytesWritten(quint32 channel, qint64 bytes)
{
    const auto found = m_clients.find(channel);
    if (found == m_clients.end())
        return;
    Client &client = found->second;
    m_localBacklog = std::max<qint64>(0, m_localBacklog - bytes);
    client.snapshot.downloadedBytes += bytes;
    m_status.downloadedBytes += bytes;
    // The last waiting bytes are out, so the close that closeOnRemoteRequest put off happens now.
    // It erases the entry behind `client` and publishes by itself, hence the return.
    if (client.shouldCloseAfterLocalSends && client.socket->bytesToWrite() == 0) {
        closeClient(channel, false, CloseManner::graceful);
        return;
    }
    refreshClientSnapshots();
    publish(false);
    updateOutputPause();
}

bool SessionTunnelBridgeCore::outputBacklogExceeds(qint64 divisor) const
{
    if (m_outputBacklog.load() > SessionTunnelBridge::outputBacklogLimit / divisor
        || m_localBacklog > SessionTunnelBridge::localBacklogLimit / divisor)
        return true;
    // One slow connection can pass its own bound while the sum over all is still far below the
    // common one.
    return std::any_of(m_clients.begin(), m_clients.end(), [divisor](const auto &entry) {
        return entry.second.socket->bytesToWrite() > SessionTunnelBridge::channelBacklogLimit / divisor;
    });
}

void SessionTunnelBridgeCore::updateOutputPause()
{
    if (!m_outputPaused.load()) {
        if (outputBacklogExceeds(1))
            m_outputPaused = true;
        return;
    }
    // Resuming at half the bound keeps the pause from flickering. With one connection, output
    // stops above 1048576 waiting bytes and resumes at 524288 or fewer; at 700000 it stays as it
    // was.
    if (m_didFinish || outputBacklogExceeds(2))
        return;
    // The exchange lets one pause give one call to the owner.
    if (m_outputPaused.exchange(false) && m_callbacks.onOutputWanted)
        postToOwner(m_callbacks.onOutputWanted);
}

void SessionTunnelBridgeCore::closeOnRemoteRequest(quint32 channel)
{
    const auto found = m_clients.find(channel);
    if (found == m_clients.end())
        return;
    if (found->second.socket->bytesToWrite() == 0) {
        closeClient(channel, false, CloseManner::graceful);
        return;
    }
    // Bytes still wait for the local program: the flag stops further reads from it, and
    // localBytesWritten closes the channel once they are out.
    found->second.shouldCloseAfterLocalSends = true;
    publish(true);
}

void SessionTunnelBridgeCore::closeClient(quint32 channel, bool notifyRemote, CloseManner manner)
{
    const auto found = m_clients.find(channel);
    if (found == m_clients.end())
        return;
    QTcpSocket *socket = found->second.socket;
    // With its signals cut below, the socket's waiting bytes would never be reported as written
    // and would hold the output back for good, so they leave the count now.
    m_localBacklog = std::max<qint64>(0, m_localBacklog - socket->bytesToWrite());
    m_clients.erase(found);
    // Must come before the socket is closed, or its "disconnected" would call localEnded in the
    // middle of this method.
    socket->disconnect(this);
    if (manner == CloseManner::graceful)
        socket->disconnectFromHost();
    else
        resetConnection(socket);
    // Deleted later because this often runs inside one of the socket's own signals.
    socket->deleteLater();
    // Frames reach a remote end only once it reads them.
    if (notifyRemote && m_remoteReady && !m_didFinish)
        sendFrame(QStringLiteral("close"), channel);
    refreshClientSnapshots();
    publish(true);
    updateOutputPause();
}

void SessionTunnelBridgeCore::closeAllClients(bool notifyRemote)
{
    // closeClient erases entries, which would break a walk over the map itself, so the numbers are
    // copied first.
    QList<quint32> channels;
    for (const auto &[channel, client] : m_clients)
        channels.append(channel);
    for (const quint32 channel : channels)
        closeClient(channel, notifyRemote, CloseManner::abortive);
}

void SessionTunnelBridgeCore::faultOpenChannels()
{
    // With no connection open nothing was lost to a user, so no notice appears.
    if (m_clients.empty())
        return;
    Log::line(QStringLiteral("Tidewell session tunnel: output of the remote end could not be read; %1 connections closed")
                  .arg(m_clients.size()));
    closeAllClients(true);
    m_status.notice = L10n::string(QStringLiteral("session_tunnel.notice.unreadable_output"));
    // Closing the clients has already published their removal; this sends the notice set after it.
    publish(true);
}

void SessionTunnelBridgeCore::refreshClientSnapshots()
{
    std::vector<const Client *> ordered;
    ordered.reserve(m_clients.size());
    for (const auto &[channel, client] : m_clients)
        ordered.push_back(&client);
    std::sort(ordered.begin(), ordered.end(), [](const Client *a, const Client *b) {
        if (a->snapshot.connectedAt != b->snapshot.connectedAt)
            return a->snapshot.connectedAt < b->snapshot.connectedAt;
        // Connections accepted within the same millisecond keep their accept order. Channel
        // numbers would not do: after the wrap, 1 is newer than 4294967295.
        return a->acceptOrder < b->acceptOrder;
    });
    m_status.clients.clear();
    for (const Client *client : ordered)
        m_status.clients.append(client->snapshot);
}
