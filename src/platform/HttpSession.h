#pragma once

#include <QString>

class QNetworkAccessManager;
class QUrl;

// The process's one HTTP client for the features that talk to web services (AI providers,
// the account link). It is made on first use on the main thread, uses HTTP/2 where the
// server offers it and takes its proxies from the environment (http_proxy, https_proxy,
// no_proxy), as command-line tools do.
namespace HttpSession {

QNetworkAccessManager &shared();

// Whether a host name or address stays on this computer: "localhost" or a loopback address.
bool isLoopbackHost(const QString &host);
// Whether a secret may travel to this URL: https, or plain http to a loopback host.
bool mayCarrySecrets(const QUrl &url);

}  // namespace HttpSession
