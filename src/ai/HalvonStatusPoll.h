#pragma once

#include "ai/HalvonBrowserLoginConnector.h"

#include <QObject>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;

// One poll of the account service's sign-in status: a GET of the status URL with the pair
// token as bearer token, 12 s at most. Reports `finished` or `failed` once, after control
// returned to the event loop, then deletes itself; `cancel` stops it silently.
class HalvonStatusPoll : public QObject
{
    Q_OBJECT

public:
    HalvonStatusPoll(QNetworkAccessManager &network, const QString &origin,
                     const HalvonBrowserLoginConnector::LoginRequest &request, QObject *parent = nullptr);
    ~HalvonStatusPoll() override;

    void cancel();

signals:
    void finished(const HalvonBrowserLoginConnector::LoginStatus &status);
    void failed(const HalvonBrowserLoginConnector::Error &error);

private:
    void replyFinished();
    void fail(const HalvonBrowserLoginConnector::Error &error);
    void stop();

    QPointer<QNetworkReply> m_reply;
    bool m_running = true;
};
