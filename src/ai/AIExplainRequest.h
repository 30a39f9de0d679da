#pragma once

#include "ai/AIExplainClient.h"
#include "ai/AIExplainError.h"
#include "ai/AIStreamDecoder.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// One streaming request to an AI provider, running from construction on. It reads the answer
// as it arrives and reports each non-empty piece of text with `delta`, then either
// `finished` with the whole answer (the pieces joined as delivered) or `failed`. An answer of
// nothing but whitespace fails with `emptyResponse`; a status outside 200..299 fails with the
// status and the start of the error body (about 500 characters of its lines, joined). After
// it ended or was cancelled the request deletes itself; hold it in a QPointer. A cancelled
// request reports nothing more, not even its cancellation. Main thread only.
class AIExplainRequest : public QObject
{
    Q_OBJECT

public:
    // Error bodies are read only this far.
    static constexpr qsizetype errorBodyCharacters = 500;
    // Nor beyond this many bytes, however their lines run: the rest is never read.
    static constexpr qsizetype errorBodyBytes = 16 * 1024;
    // An answer is asked for in at most a thousand tokens; one that runs past this many
    // characters fails as an invalid response rather than grow without end.
    static constexpr qsizetype maximumAnswerCharacters = 256 * 1024;

    AIExplainRequest(QNetworkAccessManager &network, const AIExplainClient::PreparedRequest &prepared,
                     QObject *parent = nullptr);
    ~AIExplainRequest() override;

    // A request that fails with `error` once control returns to the event loop (so the caller
    // can connect first) and sends nothing.
    static AIExplainRequest *failing(const AIExplainError &error, QObject *parent = nullptr);

    // Stops at once: the connection is aborted and no further signal is sent.
    void cancel();
    bool isRunning() const { return m_running; }
    // The text delivered so far.
    const QString &answer() const { return m_answer; }

signals:
    void delta(const QString &piece);
    void finished(const QString &answer);
    void failed(const AIExplainError &error);

private:
    explicit AIExplainRequest(QObject *parent);
    void readAvailable();
    void replyFinished();
    bool deliver(const AIStreamDecoder::Output &output);
    void collectErrorBody(const QByteArray &bytes);
    void fail(const AIExplainError &error);
    void end();

    QPointer<QNetworkReply> m_reply;
    AIStreamDecoder m_decoder{AIStreamDecoder::Family::chatCompletions};
    QString m_answer;
    std::optional<int> m_errorStatus;
    QByteArray m_errorBody;
    bool m_running = true;
};
