// The second process of HttpSessionTest: fetches a page from a loopback server through the
// shared HTTP client, so the client holds its connection thread and a kept-alive connection,
// then leaves main and prints whether the client went while the application object still
// existed ("ordered") or after it ("unordered").
#include "platform/HttpSession.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    bool destroyed = false;
    bool applicationAlive = false;
    int status = 1;
    {
        QCoreApplication application(argc, argv);
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            return 2;
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
            while (QTcpSocket *peer = server.nextPendingConnection()) {
                QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer] {
                    if (peer->readAll().contains("\r\n\r\n"))
                        peer->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: keep-alive\r\n\r\nok");
                });
            }
        });
        QNetworkAccessManager &client = HttpSession::shared();
        QObject::connect(&client, &QObject::destroyed, [&] {
            destroyed = true;
            applicationAlive = QCoreApplication::instance() != nullptr;
        });
        QNetworkReply *reply = client.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()))));
        QObject::connect(reply, &QNetworkReply::finished, &application, [&] {
            status = reply->readAll() == "ok" ? 0 : 3;
            reply->deleteLater();
            application.quit();
        });
        QTimer::singleShot(60000, &application, [&] { application.exit(4); });
        application.exec();
    }
    std::printf("%s\n", destroyed ? (applicationAlive ? "ordered" : "unordered") : "kept");
    return status;
}
