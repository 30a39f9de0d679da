#include "ai/AIExplainRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>

namespace {

// Servers that stream records as newline-delimited JSON say so in the content type.
AIStreamDecoder::Framing framingOf(const QNetworkReply &reply)
{
    const QByteArray type = reply.header(QNetworkRequest::ContentTypeHeader).toByteArray().toLower();
    if (type.startsWith("application/x-ndjson") || type.startsWith("application/jsonl")
        || type.startsWith("application/json-lines"))
        return AIStreamDecoder::Framing::jsonLines;
    return AIStreamDecoder::Framing::serverSentEvents;
}

// The error text of a failed request: its lines joined without breaks, stopped once it holds
// the limit. The last line is taken whole, so `complete` is set only when a line break ended it.
QString errorTextOf(const QByteArray &body, qsizetype limit, bool *complete = nullptr)
{
    QString text;
    const QList<QByteArray> lines = body.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        text += QString::fromUtf8(line);
        if (text.size() >= limit) {
            if (complete)
                *complete = i + 1 < lines.size();
            return text;
        }
    }
    if (complete)
        *complete = false;
    return text;
}

}  // namespace

AIExplainRequest::AIExplainRequest(QObject *parent)
    : QObject(parent)
{
}

AIExplainRequest::AIExplainRequest(QNetworkAccessManager &network, const AIExplainClient::PreparedRequest &prepared,
                                   QObject *parent)
    : QObject(parent)
    , m_decoder(prepared.family)
{
    const AIStreamDecoder::Family family = prepared.family;
    m_reply = network.post(prepared.request, prepared.body);
    m_reply->setParent(this);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this, family] {
        if (!m_running || !m_reply)
            return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A followed redirect announces its final response again.
        m_errorStatus.reset();
        m_errorBody.clear();
        if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
            m_errorStatus = status.toInt();
        else
            m_decoder = AIStreamDecoder(family, framingOf(*m_reply));
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &AIExplainRequest::readAvailable);
    connect(m_reply, &QNetworkReply::finished, this, &AIExplainRequest::replyFinished);
}

AIExplainRequest::~AIExplainRequest()
{
    if (m_reply) {
        m_running = false;
        m_reply->abort();
    }
}

AIExplainRequest *AIExplainRequest::failing(const AIExplainError &error, QObject *parent)
{
    auto *request = new AIExplainRequest(parent);
    QTimer::singleShot(0, request, [request, error] { request->fail(error); });
    return request;
}

void AIExplainRequest::cancel()
{
    if (!m_running)
        return;
    m_running = false;
    if (m_reply) {
        // Signals already queued by the reply must not reach a cancelled request.
        m_reply->disconnect(this);
        m_reply->abort();
    }
    // The reply goes with this object; aborting it twice would be reported.
    m_reply.clear();
    deleteLater();
}

void AIExplainRequest::readAvailable()
{
    if (!m_running || !m_reply)
        return;
    const QByteArray bytes = m_reply->readAll();
    if (m_errorStatus) {
        collectErrorBody(bytes);
        return;
    }
    deliver(m_decoder.feed(bytes));
}

bool AIExplainRequest::deliver(const AIStreamDecoder::Output &output)
{
    QPointer<AIExplainRequest> self(this);
    for (const QString &piece : output.pieces) {
        // The handler may cancel; nothing is delivered after that.
        if (!self || !m_running)
            return false;
        if (m_answer.size() + piece.size() > maximumAnswerCharacters) {
            fail(AIExplainError::of(AIExplainError::Kind::invalidResponse));
            return false;
        }
        m_answer += piece;
        emit delta(piece);
    }
    if (!self || !m_running)
        return false;
    if (output.error) {
        fail(*output.error);
        return false;
    }
    if (m_decoder.isDone()) {
        // The answer is complete at "[DONE]", whatever the server sends after it.
        replyFinished();
        return false;
    }
    return true;
}

void AIExplainRequest::collectErrorBody(const QByteArray &bytes)
{
    // A body without line breaks would otherwise be kept whole, and split again at every chunk.
    m_errorBody += bytes.left(errorBodyBytes - m_errorBody.size());
    bool complete = false;
    errorTextOf(m_errorBody, errorBodyCharacters, &complete);
    if (complete || m_errorBody.size() >= errorBodyBytes)
        replyFinished();
}

void AIExplainRequest::replyFinished()
{
    if (!m_running || !m_reply)
        return;
    if (m_errorStatus) {
        m_errorBody += m_reply->read(std::max<qint64>(0, errorBodyBytes - m_errorBody.size()));
        fail(AIExplainError::requestFailed(*m_errorStatus, errorTextOf(m_errorBody, errorBodyCharacters)));
        return;
    }
    if (!m_decoder.isDone()) {
        if (m_reply->error() != QNetworkReply::NoError) {
            // Text delivered before a lost connection stays delivered; the answer still failed.
            fail(AIExplainError::transportFailed(m_reply->errorString()));
            return;
        }
        if (!m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            fail(AIExplainError::of(AIExplainError::Kind::invalidResponse));
            return;
        }
        if (!deliver(m_decoder.feed(m_reply->readAll())) || !deliver(m_decoder.finish()))
            return;
    }
    if (m_answer.trimmed().isEmpty()) {
        fail(AIExplainError::of(AIExplainError::Kind::emptyResponse));
        return;
    }
    const QString answer = m_answer;
    end();
    emit finished(answer);
}

void AIExplainRequest::fail(const AIExplainError &error)
{
    if (!m_running)
        return;
    end();
    emit failed(error);
}

void AIExplainRequest::end()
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
