/*
 * Fetches a provider's model list over HTTP with at most two requests. The constructor queues the
 * first attempt; send issues it, attemptEnded sorts the answer into a list or an error, and
 * attemptFailed may try Ollama's tag list before giving up. Success, failure and cancel all pass
 * through stop, which clears m_running so that nothing is reported afterwards.
 */
#include "ai/AIModelDiscoveryRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

AIModelDiscoveryRequest::AIModelDiscoveryRequest(QNetworkAccessManager &network, AIModelDiscovery discovery,
                                                 QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_discovery(std::move(discovery))
{
    // Started from the event loop, so every outcome arrives after the caller connected.
    QTimer::singleShot(0, this, [this] {
        AIExplainError error;
        const std::optional<AIModelDiscovery::Attempt> attempt = m_discovery.firstAttempt(&error);
        // Having no attempt is not always an error: Azure OpenAI with both a base URL and a key
        // ends in an empty list.
        if (attempt)
            send(*attempt);
        else if (m_discovery.provider == AIProviderKind::azureOpenAI && !m_discovery.baseURL.trimmed().isEmpty()
                 && !m_discovery.apiKey.trimmed().isEmpty())
            succeed({});
        else
            fail(error);
    });
}

AIModelDiscoveryRequest::~AIModelDiscoveryRequest()
{
    // abort() emits finished at once, so the flag must fall first for attemptEnded to return
    // early.
    m_running = false;
    if (m_reply)
        m_reply->abort();
}

void AIModelDiscoveryRequest::cancel()
{
    if (!m_running)
        return;
    stop();
}

void AIModelDiscoveryRequest::send(const AIModelDiscovery::Attempt &attempt)
{
    m_format = attempt.format;
    m_reply = m_network.get(attempt.request);
    m_reply->setParent(this);
    // Nothing is read before the end, so bytesAvailable is the whole body so far and the cap stops
    // an oversized answer in mid-download.
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        if (m_reply && m_reply->bytesAvailable() > AIModelDiscovery::maximumAnswerBytes)
            attemptFailed(AIExplainError::of(AIExplainError::Kind::decodeFailed));
    });
    connect(m_reply, &QNetworkReply::finished, this, &AIModelDiscoveryRequest::attemptEnded);
}

void AIModelDiscoveryRequest::attemptEnded()
{
    if (!m_running || !m_reply)
        return;
    QNetworkReply *reply = m_reply;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    // Cleared before any outcome, so attemptFailed finds no live reply and send can store a new
    // one.
    m_reply.clear();
    // Qt also sets error() for statuses such as 404, so the status is checked first to keep the
    // service's own message.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        attemptFailed(AIExplainError::requestFailed(status.toInt(), AIModelDiscovery::errorMessage(body)));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        attemptFailed(AIExplainError::transportFailed(reply->errorString()));
        return;
    }
    if (!status.isValid()) {
        attemptFailed(AIExplainError::of(AIExplainError::Kind::invalidResponse));
        return;
    }
    const std::optional<QStringList> ids = AIModelDiscovery::modelIDs(m_format, body);
    if (!ids) {
        attemptFailed(AIExplainError::of(AIExplainError::Kind::decodeFailed));
        return;
    }
    succeed(AIModelDiscovery::normalizedModelIDs(*ids));
}

void AIModelDiscoveryRequest::attemptFailed(const AIExplainError &error)
{
    if (m_reply) {
        // Disconnected first, since abort() would otherwise run attemptEnded from here.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply.clear();
    }
    // Ollama also serves its own tag list when the OpenAI-style one is missing.
    if (m_discovery.provider == AIProviderKind::ollama && !m_triedOllamaTags) {
        // Set before sending, so a failure of the tag attempt reaches fail instead of looping.
        m_triedOllamaTags = true;
        AIExplainError tagError;
        if (const std::optional<AIModelDiscovery::Attempt> attempt = m_discovery.ollamaTagsAttempt(&tagError)) {
            send(*attempt);
            return;
        }
        fail(tagError);
        return;
    }
    fail(error);
}

void AIModelDiscoveryRequest::succeed(const QStringList &models)
{
    if (!m_running)
        return;
    // Stopping first makes a cancel() from a slot do nothing; deleteLater keeps the object alive
    // while slots run.
    stop();
    emit finished(models);
}

void AIModelDiscoveryRequest::fail(const AIExplainError &error)
{
    if (!m_running)
        return;
    stop();
    emit failed(error);
}

void AIModelDiscoveryRequest::stop()
{
    m_running = false;
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
    // The reply goes with this object; aborting it twice would be reported.
    m_reply.clear();
    deleteLater();
}
