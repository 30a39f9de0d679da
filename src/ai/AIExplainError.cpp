/*
 * Builds the errors shown for failed AI requests and turns them into localized text. The factories
 * here take messages that come from outside, so they mask the text before storing it, and whoever
 * reads `text` later gets the masked form. The description is chosen by kind when asked for, with
 * the stored status and text filled in where that kind uses them.
 */
#include "ai/AIExplainError.h"

#include "ai/AIRedaction.h"
#include "platform/L10n.h"

AIExplainError AIExplainError::requestFailed(int status, const QString &message)
{
    return {Kind::requestFailed, status, AIRedaction::redactedMessage(message)};
}

AIExplainError AIExplainError::transportFailed(const QString &message)
{
    return {Kind::transportFailed, 0, AIRedaction::redactedMessage(message)};
}

AIExplainError AIExplainError::streamFailed(const QString &message)
{
    return {Kind::streamFailed, 0, AIRedaction::redactedMessage(message)};
}

namespace {

// Statuses with no hint, such as 400, give an empty key, which tells the caller to add no second
// line. 401 and 403 share one hint, and so does the whole range 500 to 599.
QString statusHintKey(int status)
{
    if (status == 401 || status == 403)
        return QStringLiteral("ai_explain.error.hint.auth");
    if (status == 404)
        return QStringLiteral("ai_explain.error.hint.not_found");
    if (status == 429)
        return QStringLiteral("ai_explain.error.hint.rate_limited");
    if (status >= 500 && status <= 599)
        return QStringLiteral("ai_explain.error.hint.server");
    return {};
}

}  // namespace

QString AIExplainError::localizedDescription() const
{
    switch (kind) {
    case Kind::missingAPIKey:
        return L10n::format(QStringLiteral("ai_explain.error.missing_api_key"), text);
    case Kind::requestFailed: {
        // A 429 with the text "slow down" gives the message form with both values, then a line
        // break and the rate-limit hint. With empty text, the form without a message is used, so
        // no blank gap is shown.
        QString description = text.isEmpty()
                                  ? L10n::format(QStringLiteral("ai_explain.error.request_failed"), status)
                                  : L10n::format(QStringLiteral("ai_explain.error.request_failed_with_message"), status, text);
        const QString hint = statusHintKey(status);
        if (!hint.isEmpty())
            description += QLatin1Char('\n') + L10n::string(hint);
        return description;
    }
    case Kind::missingModel: return L10n::string(QStringLiteral("ai_explain.error.missing_model"));
    case Kind::missingBaseURL: return L10n::string(QStringLiteral("ai_explain.error.missing_base_url"));
    case Kind::invalidURL: return L10n::string(QStringLiteral("ai_explain.error.invalid_url"));
    case Kind::invalidResponse: return L10n::string(QStringLiteral("ai_explain.error.invalid_response"));
    case Kind::emptyResponse: return L10n::string(QStringLiteral("ai_explain.error.empty_response"));
    case Kind::decodeFailed: return L10n::string(QStringLiteral("ai_explain.error.decode_failed"));
    case Kind::insecureURL: return L10n::string(QStringLiteral("ai_explain.error.insecure_url"));
    case Kind::transportFailed: return L10n::format(QStringLiteral("ai_explain.error.transport_failed"), text);
    case Kind::streamFailed: return L10n::format(QStringLiteral("ai_explain.error.stream_failed"), text);
    case Kind::streamUndecodable: return L10n::format(QStringLiteral("ai_explain.error.stream_undecodable"), text);
    }
    // Each enumerator returns inside the switch, so only a value outside the enum gets here.
    return {};
}
