/*
 * Builds streaming HTTP requests for several AI providers and starts them.
 * Configuration::fromPreferences() refuses incomplete settings; prepare() then redacts the
 * prompts, picks URL, headers and body by provider, and records which decoder family fits the
 * reply. explain() and the shorter complete() both end in the complete() that takes a network
 * manager, where a failed preparation becomes a failing request. Errors are passed through
 * optional out-pointers, and an empty optional means the error was set if a pointer was given.
 */
#include "ai/AIExplainClient.h"

#include "ai/AIExplainRequest.h"
#include "platform/HttpSession.h"
#include "platform/L10n.h"
#include "preferences/TerminalPreferences.h"
#include "text/RunbookSensitiveRedactor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace {

void setError(AIExplainError *error, AIExplainError::Kind kind)
{
    if (error)
        *error = AIExplainError::of(kind);
}

QJsonObject message(const QString &role, const QString &content)
{
    return {{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
}

QNetworkRequest jsonRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Qt aborts a transfer when no bytes move for this long, so a slow but steady stream is not
    // cut off.
    request.setTransferTimeout(AIExplainClient::requestTimeoutMilliseconds);
    // Headers (and the key in them) follow a redirect only within the same origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

QByteArray compact(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

}  // namespace

std::optional<AIExplainClient::Configuration>
AIExplainClient::Configuration::fromPreferences(const TerminalPreferences &preferences, AIExplainError *error)
{
    Configuration configuration;
    configuration.provider = preferences.aiProvider();
    configuration.providerName = preferences.aiProviderDisplayName();
    configuration.model = preferences.aiModel().trimmed();
    configuration.baseURL = preferences.aiBaseURL().trimmed();
    // The checks run in the order model, base URL, key, and only the first problem is reported.
    if (configuration.model.isEmpty()) {
        setError(error, AIExplainError::Kind::missingModel);
        return std::nullopt;
    }
    if (configuration.baseURL.isEmpty()) {
        setError(error, AIExplainError::Kind::missingBaseURL);
        return std::nullopt;
    }
    configuration.apiKey = preferences.aiAPIKey();
    // An empty key passes only for providers that isLocal() accepts; the key is not trimmed,
    // unlike the model and URL.
    if (configuration.apiKey.isEmpty() && !isLocal(configuration.provider)) {
        if (error)
            *error = AIExplainError::missingAPIKey(configuration.providerName);
        return std::nullopt;
    }
    return configuration;
}

AIExplainClient::AIExplainClient(Configuration configuration)
    : m_configuration(std::move(configuration))
{
}

std::optional<QUrl> AIExplainClient::endpointURL(const QString &baseURL, const QString &endpointPath,
                                                 AIExplainError *error)
{
    const QString trimmed = baseURL.trimmed();
    if (trimmed.isEmpty()) {
        setError(error, AIExplainError::Kind::missingBaseURL);
        return std::nullopt;
    }
    // Strict mode rejects malformed text where the default mode would try to repair it.
    QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An address typed without a scheme is refused here: "localhost:8080" parses with "localhost"
    // as its scheme and has no host.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        setError(error, AIExplainError::Kind::invalidURL);
        return std::nullopt;
    }
    // The path is read fully encoded and written back in tolerant mode, so percent escapes already
    // in the base URL survive the joining.
    const QString path = url.path(QUrl::FullyEncoded);
    // A base URL that already ends in the endpoint, in any letter case, is used as it stands and
    // the endpoint is not added twice.
    if (!path.toLower().endsWith(endpointPath.toLower())) {
        QString joined = path;
        while (joined.startsWith(QLatin1Char('/')))
            joined.remove(0, 1);
        while (joined.endsWith(QLatin1Char('/')))
            joined.chop(1);
        joined += endpointPath;
        if (!joined.startsWith(QLatin1Char('/')))
            joined.prepend(QLatin1Char('/'));
        url.setPath(joined, QUrl::TolerantMode);
    }
    if (!url.isValid()) {
        setError(error, AIExplainError::Kind::invalidURL);
        return std::nullopt;
    }
    return url;
}

std::optional<QUrl> AIExplainClient::chatCompletionsURL(const QString &baseURL, bool azure, AIExplainError *error)
{
    std::optional<QUrl> url = endpointURL(baseURL, QStringLiteral("/chat/completions"), error);
    if (!url || !azure)
        return url;
    QUrlQuery query(*url);
    // A version the user wrote into the base URL wins over the default, and other query items are
    // kept.
    if (!query.hasQueryItem(QStringLiteral("api-version"))) {
        query.addQueryItem(QStringLiteral("api-version"), azureAPIVersion);
        url->setQuery(query);
    }
    return url;
}

bool AIExplainClient::mayCarryKey(const QUrl &url, const QString &apiKey)
{
    // Without a key there is no secret to protect, so any URL is accepted at this point.
    return apiKey.isEmpty() || HttpSession::mayCarrySecrets(url);
}

std::optional<AIExplainClient::PreparedRequest>
AIExplainClient::prepare(const QString &systemPrompt, const QString &userText, AIExplainError *error) const
{
    const Configuration &c = m_configuration;
    // Nothing leaves in the clear: the prompts carry terminal text.
    const QString system = RunbookSensitiveRedactor::redact(systemPrompt);
    const QString user = RunbookSensitiveRedactor::redact(userText);
    // The key goes into a header as UTF-8, while the final check at the end of this method looks
    // at the configured string.
    const QByteArray key = c.apiKey.toUtf8();

    PreparedRequest prepared;
    std::optional<QUrl> url;
    switch (c.provider) {
    case AIProviderKind::anthropic: {
        url = endpointURL(c.baseURL, QStringLiteral("/v1/messages"), error);
        if (!url)
            return std::nullopt;
        prepared.family = AIStreamDecoder::Family::anthropic;
        prepared.request = jsonRequest(*url);
        prepared.request.setRawHeader("x-api-key", key);
        prepared.request.setRawHeader("anthropic-version", anthropicVersion.toUtf8());
        // This body has the system prompt as a field of its own, not as a message, and is the only
        // one here that sets a token limit.
        prepared.body = compact({{QStringLiteral("model"), c.model},
                                 {QStringLiteral("max_tokens"), maximumTokens},
                                 {QStringLiteral("temperature"), temperature},
                                 {QStringLiteral("stream"), true},
                                 {QStringLiteral("system"), system},
                                 {QStringLiteral("messages"), QJsonArray{message(QStringLiteral("user"), user)}}});
        break;
    }
    case AIProviderKind::google: {
        // Characters such as "?" and "#" in a model name are encoded, as they would otherwise end
        // the path; "a b" becomes "a%20b". A slash is left alone, so a name with several segments
        // works.
        const QString model = QString::fromLatin1(QUrl::toPercentEncoding(c.model, "!$&'()*+,;=:@/"));
        url = endpointURL(c.baseURL, QStringLiteral("/models/") + model + QStringLiteral(":streamGenerateContent"),
                          error);
        if (!url)
            return std::nullopt;
        // The key travels in a header, never in the URL, so no log or proxy line shows it.
        QUrlQuery query;
        // This asks for the answer as server-sent events. The query starts empty, so one written
        // in the base URL is replaced.
        query.addQueryItem(QStringLiteral("alt"), QStringLiteral("sse"));
        url->setQuery(query);
        prepared.family = AIStreamDecoder::Family::gemini;
        prepared.request = jsonRequest(*url);
        prepared.request.setRawHeader("x-goog-api-key", key);
        // The system prompt has no separate place in this body; it is put ahead of the user text
        // in a single part.
        const QJsonObject part{{QStringLiteral("text"), system + QStringLiteral("\n\n") + user}};
        const QJsonObject content{{QStringLiteral("role"), QStringLiteral("user")},
                                  {QStringLiteral("parts"), QJsonArray{part}}};
        prepared.body = compact({{QStringLiteral("contents"), QJsonArray{content}},
                                 {QStringLiteral("generationConfig"),
                                  QJsonObject{{QStringLiteral("temperature"), temperature}}}});
        break;
    }
    case AIProviderKind::azureOpenAI:
    case AIProviderKind::openAI:
    case AIProviderKind::openRouter:
    case AIProviderKind::halvon:
    case AIProviderKind::ollama:
    case AIProviderKind::llamaServer:
    case AIProviderKind::custom: {
        // These providers share one URL scheme and body; Azure differs in its version parameter
        // and its key header.
        const bool azure = c.provider == AIProviderKind::azureOpenAI;
        url = chatCompletionsURL(c.baseURL, azure, error);
        if (!url)
            return std::nullopt;
        prepared.family = AIStreamDecoder::Family::chatCompletions;
        prepared.request = jsonRequest(*url);
        if (azure)
            prepared.request.setRawHeader("api-key", key);
        else if (!key.isEmpty())
            prepared.request.setRawHeader("Authorization", "Bearer " + key);
        prepared.body = compact({{QStringLiteral("model"), c.model},
                                 {QStringLiteral("temperature"), temperature},
                                 {QStringLiteral("stream"), true},
                                 {QStringLiteral("messages"), QJsonArray{message(QStringLiteral("system"), system),
                                                                         message(QStringLiteral("user"), user)}}});
        break;
    }
    }
    // The check uses the finished URL and covers every provider. Each case returns early without a
    // URL, so the dereference is valid, and a refused request is dropped here before anything is
    // sent.
    if (!mayCarryKey(*url, c.apiKey)) {
        setError(error, AIExplainError::Kind::insecureURL);
        return std::nullopt;
    }
    return prepared;
}

AIExplainRequest *AIExplainClient::explain(const QString &context, QObject *parent) const
{
    const QString system = L10n::string(QStringLiteral("ai_explain.system_prompt"));
    // The context is passed on as it is; redaction happens later, in prepare(), for explanations
    // and commands alike.
    const QString user = L10n::string(QStringLiteral("ai_explain.prompt_header")) + QStringLiteral("\n\n") + context;
    return complete(system, user, parent);
}

AIExplainRequest *AIExplainClient::complete(const QString &systemPrompt, const QString &userText, QObject *parent) const
{
    // HttpSession's shared manager is the default; the overload below takes any other one.
    return complete(HttpSession::shared(), systemPrompt, userText, parent);
}

AIExplainRequest *AIExplainClient::complete(QNetworkAccessManager &network, const QString &systemPrompt,
                                            const QString &userText, QObject *parent) const
{
    AIExplainError error;
    const std::optional<PreparedRequest> prepared = prepare(systemPrompt, userText, &error);
    // A setup error also travels as a request object, so callers handle it through the same
    // failure path as a network error.
    if (!prepared)
        return AIExplainRequest::failing(error, parent);
    return new AIExplainRequest(network, *prepared, parent);
}
