#pragma once

#include "ai/AIExplainError.h"
#include "ai/AIStreamDecoder.h"
#include "preferences/AIProviderKind.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <optional>

class AIExplainRequest;
class QNetworkAccessManager;
class QObject;
class TerminalPreferences;

// The application's chat client for AI providers: one system prompt and one user text go to
// the provider chosen in the settings as one streaming request, and the answer comes back
// piece by piece (see AIExplainRequest). Everything sent passes through the sensitive-text
// redactor first. A key goes only to the base URL configured with it, over https or to this
// computer. A plain value; each operation is independent.
class AIExplainClient
{
public:
    static constexpr int requestTimeoutMilliseconds = 60000;
    static constexpr int maximumTokens = 1000;
    static constexpr double temperature = 0.2;
    static inline const QString anthropicVersion = QStringLiteral("2023-06-01");
    static inline const QString azureAPIVersion = QStringLiteral("2024-02-15-preview");

    // One request's settings, read from the preferences at once (later changes do not reach it).
    struct Configuration {
        AIProviderKind provider = AIProviderKind::openAI;
        QString providerName;
        QString model;    // trimmed, never empty
        QString baseURL;  // trimmed, never empty
        QString apiKey;   // as stored; empty only for a local provider

        // Nothing (and why in `error`) without a model, a base URL, or a key the provider needs.
        static std::optional<Configuration> fromPreferences(const TerminalPreferences &preferences,
                                                            AIExplainError *error = nullptr);
    };

    // A request ready to send: where, with which headers and body, and how to read the answer.
    struct PreparedRequest {
        QNetworkRequest request;
        QByteArray body;
        AIStreamDecoder::Family family = AIStreamDecoder::Family::chatCompletions;
    };

    explicit AIExplainClient(Configuration configuration);

    const Configuration &configuration() const { return m_configuration; }

    // Explains a terminal context: the explain system prompt and the prompt header, an empty
    // line and the context.
    AIExplainRequest *explain(const QString &context, QObject *parent = nullptr) const;
    // Sends the two prompts and streams the answer; the request starts at once.
    AIExplainRequest *complete(const QString &systemPrompt, const QString &userText, QObject *parent = nullptr) const;
    AIExplainRequest *complete(QNetworkAccessManager &network, const QString &systemPrompt, const QString &userText,
                               QObject *parent = nullptr) const;

    // The request for the provider's family, with the prompts redacted; nothing (and why) when
    // no acceptable URL can be formed.
    std::optional<PreparedRequest> prepare(const QString &systemPrompt, const QString &userText,
                                           AIExplainError *error = nullptr) const;

    // The base URL joined with an endpoint path: a base whose path already ends with the
    // endpoint (in any letter case) is kept; otherwise the path is the base's path without
    // outer slashes, then the endpoint. Only http and https bases are accepted.
    static std::optional<QUrl> endpointURL(const QString &baseURL, const QString &endpointPath,
                                           AIExplainError *error = nullptr);
    // The chat-completions URL; the Azure variant adds "api-version" unless the base names one.
    static std::optional<QUrl> chatCompletionsURL(const QString &baseURL, bool azure, AIExplainError *error = nullptr);
    // Whether `apiKey` may be sent to `url` (https, or plain http to a loopback host, or no key).
    static bool mayCarryKey(const QUrl &url, const QString &apiKey);

private:
    Configuration m_configuration;
};
