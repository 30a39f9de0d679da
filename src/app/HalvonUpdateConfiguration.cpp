/*
 * Turns the configured base address into the update feed's URL, or into an empty URL when the base
 * is blank, malformed or refused by isAcceptableBase.
 */
#include "app/HalvonUpdateConfiguration.h"

#include <QHostAddress>
#include <QUrlQuery>

namespace HalvonUpdateConfiguration {

bool isAcceptableBase(const QUrl &base)
{
    if (!base.isValid() || base.host().isEmpty())
        return false;
    const QString scheme = base.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme != u"http")
        return false;
    const QString host = base.host().toLower();
    // QHostAddress parses literal addresses and looks no name up, so localhost needs its own
    // comparison and other host names are refused over http.
    return host == u"localhost" || QHostAddress(host).isLoopback();
}

QUrl feedURL(const QString &baseAddress)
{
    const QString trimmed = baseAddress.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Strict mode rejects malformed input that the default mode would try to repair.
    QUrl url(trimmed, QUrl::StrictMode);
    if (!isAcceptableBase(url))
        return {};
    url.setPath(QString::fromLatin1(feedPath));
    url.setFragment({});
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("app_id"), QString::fromLatin1(appID));
    query.addQueryItem(QStringLiteral("platform"), QString::fromLatin1(platform));
    query.addQueryItem(QStringLiteral("channel"), QString::fromLatin1(channel));
    url.setQuery(query);
    return url;
}

}  // namespace HalvonUpdateConfiguration
