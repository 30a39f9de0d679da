/*
 * Builds the GET requests that list a provider's models and decodes the answers. An attempt pairs
 * a request with the format its answer must be read in, so the two stay matched when the body
 * reaches modelIDs. The base URL, key and provider are checked before an attempt is handed out,
 * and the URL rules are shared with AIExplainClient. The decoding functions are static and keep no
 * state; modelIDs returns ids as the provider sent them, apart from Google's prefix, and
 * normalizedModelIDs does the cleaning.
 */
#include "ai/AIModelDiscovery.h"

#include "ai/AIExplainClient.h"
#include "ai/AIModelDiscoveryRequest.h"
#include "platform/HttpSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrlQuery>

#include <algorithm>

namespace {

QNetworkRequest getRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(AIModelDiscovery::requestTimeoutMilliseconds);
    // Redirects are followed only within the same scheme, host and port, because the key travels
    // in a header that must not reach another server.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

std::optional<QJsonArray> requiredArray(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    return value.toArray();
}

// Every element's required text member; nothing when one lacks it.
std::optional<QStringList> requiredTexts(const QJsonArray &array, const QString &key)
{
    QStringList texts;
    for (const QJsonValue &element : array) {
        // An element that is not an object converts to an empty one, so its member is undefined
        // and the whole list is rejected. An empty array passes and gives an empty list.
        const QJsonValue value = element.toObject().value(key);
        if (!value.isString())
            return std::nullopt;
        texts.append(value.toString());
    }
    return texts;
}

}  // namespace

AIModelDiscoveryRequest *AIModelDiscovery::fetchModels(QObject *parent) const
{
    return fetchModels(HttpSession::shared(), parent);
}

AIModelDiscoveryRequest *AIModelDiscovery::fetchModels(QNetworkAccessManager &network, QObject *parent) const
{
    return new AIModelDiscoveryRequest(network, *this, parent);
}

// The base URL and key are checked before the provider is looked at, so Azure's
// nothing-without-error result appears only once both are filled in. A local provider may go
// without a key.
std::optional<AIModelDiscovery::Attempt> AIModelDiscovery::firstAttempt(AIExplainError *error) const
{
    const auto fail = [error](const AIExplainError &reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (baseURL.trimmed().isEmpty())
        return fail(AIExplainError::of(AIExplainError::Kind::missingBaseURL));
    if (!isLocal(provider) && apiKey.trimmed().isEmpty())
        return fail(AIExplainError::missingAPIKey(localizedName(provider)));

    Attempt attempt;
    std::optional<QUrl> url;
    const QByteArray key = apiKey.toUtf8();
    switch (provider) {
    case AIProviderKind::azureOpenAI: return std::nullopt;
    case AIProviderKind::anthropic:
        url = AIExplainClient::endpointURL(baseURL, QStringLiteral("/v1/models"), error);
        if (!url)
            return std::nullopt;
        attempt.request = getRequest(*url);
        attempt.request.setRawHeader("x-api-key", key);
        attempt.request.setRawHeader("anthropic-version", AIExplainClient::anthropicVersion.toUtf8());
        break;
    case AIProviderKind::google:
        url = AIExplainClient::endpointURL(baseURL, QStringLiteral("/models"), error);
        if (!url)
            return std::nullopt;
        // The key goes in a header here, and any query carried over from the base URL is dropped.
        url->setQuery(QString());
        attempt.format = Format::googleModels;
        attempt.request = getRequest(*url);
        attempt.request.setRawHeader("x-goog-api-key", key);
        break;
    case AIProviderKind::openAI:
    case AIProviderKind::openRouter:
    case AIProviderKind::halvon:
    case AIProviderKind::ollama:
    case AIProviderKind::llamaServer:
    case AIProviderKind::custom:
        url = AIExplainClient::endpointURL(baseURL, QStringLiteral("/models"), error);
        if (!url)
            return std::nullopt;
        attempt.request = getRequest(*url);
        // The header is left out when there is no key, as with a local provider, instead of
        // sending an empty bearer token.
        if (!apiKey.trimmed().isEmpty())
            attempt.request.setRawHeader("Authorization", "Bearer " + key);
        break;
    }
    // Every case that gets this far has set `url`. The key is already in the headers, but nothing
    // has been sent, so refusing here discards the request before the key can leave.
    if (!AIExplainClient::mayCarryKey(*url, apiKey))
        return fail(AIExplainError::of(AIExplainError::Kind::insecureURL));
    return attempt;
}

std::optional<AIModelDiscovery::Attempt> AIModelDiscovery::ollamaTagsAttempt(AIExplainError *error) const
{
    // The tag list lives beside the OpenAI-style API, not under it: a base path of "/v1" is cut to
    // nothing and becomes "/api/tags". No key header is added, so there is no mayCarryKey check.
    QString base = baseURL.trimmed();
    if (base.endsWith(QStringLiteral("/v1")))
        base.chop(3);
    const std::optional<QUrl> url = AIExplainClient::endpointURL(base, QStringLiteral("/api/tags"), error);
    if (!url)
        return std::nullopt;
    return Attempt{getRequest(*url), Format::ollamaTags};
}

// Nothing means the body could not be read as this format, while an empty list means a valid
// answer with no models. One malformed entry rejects the whole answer, not just that entry.
std::optional<QStringList> AIModelDiscovery::modelIDs(Format format, const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    switch (format) {
    case Format::openAIModels: {
        const std::optional<QJsonArray> data = requiredArray(object, QStringLiteral("data"));
        if (!data)
            return std::nullopt;
        return requiredTexts(*data, QStringLiteral("id"));
    }
    case Format::ollamaTags: {
        const std::optional<QJsonArray> models = requiredArray(object, QStringLiteral("models"));
        if (!models)
            return std::nullopt;
        return requiredTexts(*models, QStringLiteral("name"));
    }
    case Format::googleModels: {
        const std::optional<QJsonArray> models = requiredArray(object, QStringLiteral("models"));
        // Checking all names first lets the loop below read each one as text without testing it
        // again.
        if (!models || !requiredTexts(*models, QStringLiteral("name")))
            return std::nullopt;
        QStringList names;
        for (const QJsonValue &model : *models) {
            const QJsonValue methods = model.toObject().value(QStringLiteral("supportedGenerationMethods"));
            // A missing or null method list is accepted and becomes an empty array below; any
            // other non-array value rejects the answer.
            if (!methods.isUndefined() && !methods.isNull() && !methods.isArray())
                return std::nullopt;
            const QJsonArray list = methods.toArray();
            // A model that states no methods is kept. One listing only "embedContent" is dropped,
            // since it can't generate text.
            const bool generates = list.isEmpty() || list.contains(QStringLiteral("generateContent"))
                                   || list.contains(QStringLiteral("streamGenerateContent"));
            if (generates)
                names.append(model.toObject().value(QStringLiteral("name")).toString().remove(QStringLiteral("models/")));
        }
        return names;
    }
    }
    return std::nullopt;
}

// The first copy of a repeated id is kept and compared after trimming: " b ", "a", "b", "" and "B"
// give "B", "a", "b".
QStringList AIModelDiscovery::normalizedModelIDs(const QStringList &ids)
{
    QStringList cleaned;
    QSet<QString> seen;
    for (const QString &id : ids) {
        const QString trimmed = id.trimmed();
        if (trimmed.isEmpty() || seen.contains(trimmed))
            continue;
        seen.insert(trimmed);
        cleaned.append(trimmed);
    }
    // Code-point order: upper-case letters before lower-case ones.
    std::sort(cleaned.begin(), cleaned.end());
    return cleaned;
}

QString AIModelDiscovery::errorMessage(const QByteArray &body)
{
    // Each step of the chain yields an empty or undefined value when its input has the wrong
    // shape, so a body that is not JSON ends at the string check below without separate tests.
    const QJsonValue message =
        QJsonDocument::fromJson(body).object().value(QStringLiteral("error")).toObject().value(QStringLiteral("message"));
    if (!message.isString())
        return {};
    return message.toString().left(errorMessageCharacters);
}
