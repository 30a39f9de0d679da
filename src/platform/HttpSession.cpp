#include "platform/HttpSession.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QUrl>

namespace {

QNetworkAccessManager *sharedManager = nullptr;

// Runs first thing in the application object's destructor, while its event machinery still
// works: the manager's connection thread ends and its cached connections close in order.
// Left to the application's child clean-up, the manager went after that machinery had been
// taken down, and a process now and then crashed on its way out.
void releaseShared()
{
    delete sharedManager;
    sharedManager = nullptr;
}

}  // namespace

namespace HttpSession {

QNetworkAccessManager &shared()
{
    if (!sharedManager) {
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        sharedManager = new QNetworkAccessManager;
        qAddPostRoutine(releaseShared);
    }
    return *sharedManager;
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
