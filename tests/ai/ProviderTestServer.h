#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// A loopback HTTP/1.1 server standing in for an AI provider or the account service. It records
// every request it receives (method, target, headers, body) and answers with a scripted
// response: a status, headers and a body sent in chunks (chunked transfer encoding), each
// chunk after an optional pause, ending normally, with a dropped connection, or never.
class ProviderTestServer : public QObject
{
    Q_OBJECT

public:
    struct Request {
        QByteArray method;
        QByteArray target;  // path and query as sent
        QHash<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;

        QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
        QByteArray query() const { return target.contains('?') ? target.mid(target.indexOf('?') + 1) : QByteArray(); }
        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
        bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    };

    struct Response {
        enum class End { complete, disconnect, stall };

        int status = 200;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QList<QByteArray> chunks;
        int chunkDelayMilliseconds = 0;
        End end = End::complete;

        // A stream of server-sent events: each record as a "data:" line followed by a blank line.
        static Response events(const QList<QByteArray> &records, bool done = true);
        static Response json(int status, const QByteArray &body);
        // `body` cut into pieces of 1, 2, 3, ... bytes, so lines, CR LF pairs and UTF-8
        // sequences are split everywhere.
        Response &splitEverywhere();
    };

    using Handler = std::function<Response(const Request &)>;

    explicit ProviderTestServer(QObject *parent = nullptr);
    ~ProviderTestServer() override;

    QString baseURL(const QString &path = {}) const;
    quint16 port() const { return m_server.serverPort(); }
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Every request answered with this response.
    void respond(const Response &response);

    const QList<Request> &requests() const { return m_requests; }
    // Connections that ended (closed by the client or by the server).
    int closedConnections() const { return m_closedConnections; }
    // Bytes of the response body written so far, over all requests.
    qint64 bodyBytesWritten() const { return m_bodyBytesWritten; }

signals:
    void requestReceived();

private:
    void accept();
    void read(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);
    void writeChunk(QPointer<QTcpSocket> socket, Response response, int index);

    QTcpServer m_server;
    Handler m_handler;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_closedConnections = 0;
    qint64 m_bodyBytesWritten = 0;
};
