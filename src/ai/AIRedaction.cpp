/*
 * Shortens URLs, alone or inside free text, and hands whole messages on to
 * RunbookSensitiveRedactor.
 */
#include "ai/AIRedaction.h"

#include "text/RunbookSensitiveRedactor.h"

#include <QRegularExpression>
#include <QUrl>

namespace AIRedaction {

QString redactedURL(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toDisplayString();
}

QString redactedMessage(const QString &message)
{
    // Matching stops at white space, quotes and angle brackets, so the marks around a URL stay in
    // the message.
    static const QRegularExpression urlPattern(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.\-]*://[^\s"'<>]+)"));
    QString shortened;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &match : urlPattern.globalMatch(message)) {
        // from is the end of the previous match, so text between URLs is copied unchanged.
        shortened += QStringView(message).sliced(from, match.capturedStart() - from);
        shortened += redactedURL(QUrl(match.captured()));
        from = match.capturedEnd();
    }
    shortened += QStringView(message).sliced(from);
    return RunbookSensitiveRedactor::redact(shortened);
}

}  // namespace AIRedaction
