/*
 * Sends one status request and turns its answer into a single signal. Success, failure and cancel
 * all pass through stop, which ends the running state, drops the reply and schedules deletion.
 * m_running is the guard that keeps late timer and network callbacks from reporting afterwards.
 */
#include "ai/HalvonStatusPoll.h"

#include "ai/AIRedaction.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

using namespace HalvonBrowserLoginConnector;

namespace {

// A status answer is a small JSON object.
constexpr qint64 maximumAnswerBytes = 1024 * 1024;

}  // namespace

HalvonStatusPoll::HalvonStatusPoll(QNetworkAccessManager &network, const QString &origin, const LoginRequest &request,
                                   QObject *parent)
    : QObject(parent)
{
    Error error;
    const std::optional<QUrl> url = statusURL(origin, request.code, &error);
    if (!url) {
        // Deferred to the event loop so the creator can connect to failed first; a cancel before
        // then silences it.
        QTimer::singleShot(0, this, [this, error] { fail(error); });
        return;
    }
    QNetworkRequest http(*url);
    http.setTransferTimeout(pollTimeoutMilliseconds);
    // Redirects are followed only within the same origin, so the bearer token is not carried to
    // another one.
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    http.setRawHeader("Accept", "application/json");
    http.setRawHeader("Authorization", "Bearer " + request.pairToken.toUtf8());
    m_reply = network.get(http);
    m_reply->setParent(this);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        if (m_reply && m_reply->bytesAvailable() > maximumAnswerBytes)
            fail({Error::Kind::invalidResponse, 0, {}});
    });
    connect(m_reply, &QNetworkReply::finished, this, &HalvonStatusPoll::replyFinished);
}

HalvonStatusPoll::~HalvonStatusPoll()
{
    // abort emits finished synchronously, so the flag must fall first or replyFinished would
    // report from an object being destroyed.
    m_running = false;
    if (m_reply)
        m_reply->abort();
}

void HalvonStatusPoll::cancel()
{
    if (m_running)
        stop();
}

void HalvonStatusPoll::replyFinished()
{
    if (!m_running || !m_reply)
        return;
    // Checked before error() because Qt reports HTTP failures there too: a 404 must become
    // httpFailed with its number, not transportFailed.
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        // The body of a failed answer is never read.
        fail({Error::Kind::httpFailed, status.toInt(), {}});
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        fail({Error::Kind::transportFailed, 0, AIRedaction::redactedMessage(m_reply->errorString())});
        return;
    }
    if (!status.isValid()) {
        fail({Error::Kind::invalidResponse, 0, {}});
        return;
    }
    // The body must be read before stop, which aborts and clears the reply.
    const std::optional<LoginStatus> decoded = decodeStatus(m_reply->readAll());
    if (!decoded) {
        fail({Error::Kind::undecodable, 0, {}});
        return;
    }
    stop();
    emit finished(*decoded);
}

void HalvonStatusPoll::fail(const Error &error)
{
    if (!m_running)
        return;
    stop();
    emit failed(error);
}

void HalvonStatusPoll::stop()
{
    m_running = false;
    if (m_reply) {
        // Disconnected before the abort so that its finished signal does not come back here.
        m_reply->disconnect(this);
        m_reply->abort();
    }
    // The reply goes with this object; aborting it twice would be reported.
    m_reply.clear();
    deleteLater();
}
