#include "platform/HttpSession.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QUrl>

namespace HttpSession {

QNetworkAccessManager &shared()
{
    static QNetworkAccessManager *manager = [] {
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        return new QNetworkAccessManager(QCoreApplication::instance());
    }();
    return *manager;
}

bool isLoopbackHost(const QString &host)
{
    const QString lower = host.toLower();
    return lower == u"localhost" || QHostAddress(lower).isLoopback();
}

bool mayCarrySecrets(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    return scheme == u"http" && isLoopbackHost(url.host());
}

}  // namespace HttpSession
