#pragma once

#include "ai/AIExplainError.h"
#include "ai/AIModelDiscovery.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkReply;

// One model discovery in flight: reports `finished` with the cleaned ids or `failed`, once,
// after control returned to the event loop, then deletes itself. `cancel` stops it silently.
class AIModelDiscoveryRequest : public QObject
{
    Q_OBJECT

public:
    AIModelDiscoveryRequest(QNetworkAccessManager &network, AIModelDiscovery discovery, QObject *parent = nullptr);
    ~AIModelDiscoveryRequest() override;

    void cancel();
    const AIModelDiscovery &discovery() const { return m_discovery; }

signals:
    void finished(const QStringList &models);
    void failed(const AIExplainError &error);

private:
    void send(const AIModelDiscovery::Attempt &attempt);
    void attemptEnded();
    void attemptFailed(const AIExplainError &error);
    void succeed(const QStringList &models);
    void fail(const AIExplainError &error);
    void stop();

    QNetworkAccessManager &m_network;
    const AIModelDiscovery m_discovery;
    QPointer<QNetworkReply> m_reply;
    AIModelDiscovery::Format m_format = AIModelDiscovery::Format::openAIModels;
    bool m_triedOllamaTags = false;
    bool m_running = true;
};
