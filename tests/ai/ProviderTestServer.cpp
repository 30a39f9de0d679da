/*
 * Serves scripted HTTP answers on loopback, driven by the event loop of the thread that owns the
 * server. Each connection's bytes gather in a buffer of its own until a request is whole; the
 * request is then recorded, announced and given to the current handler. The handler is asked anew
 * for each request, so a test can change the answer between two of them. The body goes out one
 * chunk per timer step, and the response's end decides how the connection finishes.
 */
#include "ProviderTestServer.h"

#include <QTcpSocket>
#include <QTimer>

// Records "a" and "b" become "data: a", a blank line, "data: b", a blank line, then the [DONE]
// record if wanted, all in one chunk. A record must hold no line break, as only its start gets the
// prefix.
ProviderTestServer::Response ProviderTestServer::Response::events(const QList<QByteArray> &records, bool done)
{
    Response response;
    response.headers = {{"Content-Type", "text/event-stream"}};
    QByteArray body;
    for (const QByteArray &record : records)
        body += "data: " + record + "\n\n";
    if (done)
        body += "data: [DONE]\n\n";
    response.chunks = {body};
    return response;
}

ProviderTestServer::Response ProviderTestServer::Response::json(int status, const QByteArray &body)
{
    Response response;
    response.status = status;
    response.headers = {{"Content-Type", "application/json"}};
    response.chunks = {body};
    return response;
}

// Sizes run from 1 to 7 and start over: 30 bytes give 1 to 7 (28 bytes), then 1, then the 1 byte
// left.
ProviderTestServer::Response &ProviderTestServer::Response::splitEverywhere()
{
    const QByteArray body = chunks.join();
    chunks.clear();
    qsizetype at = 0;
    for (qsizetype size = 1; at < body.size(); size = size % 7 + 1) {
        chunks.append(body.mid(at, size));
        at += size;
    }
    // A pause makes it likelier that the pieces reach the client separately; a delay already set
    // is kept.
    if (chunkDelayMilliseconds == 0)
        chunkDelayMilliseconds = 1;
    return *this;
}

ProviderTestServer::ProviderTestServer(QObject *parent)
    : QObject(parent)
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &ProviderTestServer::accept);
    m_handler = [](const Request &) { return Response::json(404, "{}"); };
}

ProviderTestServer::~ProviderTestServer()
{
    // The sockets are children of m_server, which is destroyed after m_buffers. Disconnecting them
    // first keeps their disconnected handler from touching a buffer table that is gone.
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>()) {
        socket->disconnect(this);
        socket->abort();
    }
}

QString ProviderTestServer::baseURL(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port()) + path;
}

void ProviderTestServer::respond(const Response &response)
{
    m_handler = [response](const Request &) { return response; };
}

void ProviderTestServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            ++m_closedConnections;
            // The table is keyed by address, so a later socket at the same address would otherwise
            // inherit old bytes.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void ProviderTestServer::read(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Only the first colon separates, so a Host value keeps its port.
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // With 100 bytes before the blank line and a length of 20, this waits for 124 bytes; the 4 are
    // the CR LF CR LF.
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.remove(0, headerEnd + 4 + length);
    m_requests.append(request);
    emit requestReceived();
    answer(socket, request);
}

void ProviderTestServer::answer(QTcpSocket *socket, const Request &request)
{
    const Response response = m_handler(request);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    head += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    socket->write(head);
    writeChunk(socket, response, 0);
}

void ProviderTestServer::writeChunk(QPointer<QTcpSocket> socket, Response response, int index)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (index < response.chunks.size()) {
        const QByteArray &chunk = response.chunks[index];
        // A chunk of size zero would mark the end of the body, so an empty one is skipped and
        // costs only its delay.
        if (!chunk.isEmpty()) {
            socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
            m_bodyBytesWritten += chunk.size();
        }
        socket->flush();
        // With this object as context, a pending step is dropped when the server is destroyed. The
        // socket may go sooner, which the QPointer shows as null.
        QTimer::singleShot(response.chunkDelayMilliseconds, this,
                           [this, socket, response, index] { writeChunk(socket, response, index + 1); });
        return;
    }
    switch (response.end) {
    case Response::End::complete:
        socket->write("0\r\n\r\n");
        socket->disconnectFromHost();
        break;
    case Response::End::disconnect: socket->abort(); break;
    // Neither the closing chunk nor a disconnect is sent, so the client is left waiting.
    case Response::End::stall: break;
    }
}
