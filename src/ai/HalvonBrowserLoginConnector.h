#pragma once

#include <QMetaType>
#include <QString>
#include <QUrl>

#include <optional>

class QByteArray;
class UserDefaults;

// The account link with the maker's account service: a sign-in page opened in the browser
// with a fresh device code, and a status endpoint polled with that code until the service
// hands over an API key for the maker's AI gateway. The pair token that proves the poller is
// the one who opened the page never appears in a URL: the browser carries only its SHA-256
// challenge, and the token travels in the Authorization header of the polls. The service's
// origin is a setting; only https origins (or plain http on this computer) are used.
namespace HalvonBrowserLoginConnector {

// The user default naming the account service's origin, and its value when unset.
inline const QString originKey = QStringLiteral("ai.accountServiceOrigin");
inline const QString defaultOrigin = QStringLiteral("https://halvon.ai");
inline const QString clientID = QStringLiteral("fernwick");
inline const QString returnTo = QStringLiteral("Tidewell");
inline const QString deviceCodeAlphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZ23456789");
constexpr int pollTimeoutMilliseconds = 12000;

struct LoginRequest {
    QString code;
    QString pairToken;
    QString challenge;
    QUrl url;

    bool operator==(const LoginRequest &) const = default;
};

struct LoginStatus {
    enum class State { pending, connected, expired, unknown };

    State state = State::unknown;
    std::optional<QString> apiKey;

    bool operator==(const LoginStatus &) const = default;
};

// What went wrong, with its fixed English description.
struct Error {
    enum class Kind { invalidURL, invalidResponse, randomFailed, httpFailed, undecodable, transportFailed };

    Kind kind = Kind::invalidResponse;
    int status = 0;
    QString text;  // the transport's message, already redacted

    QString description() const;
};

// The configured origin (trimmed), the default when unset.
QString origin(const UserDefaults &defaults);

std::optional<QString> makeDeviceCode(Error *error = nullptr);
std::optional<QString> makePairToken(Error *error = nullptr);
// The unpadded base64url form of the token's SHA-256 digest.
QString challengeFor(const QString &pairToken);
std::optional<LoginRequest> makeLoginRequest(const QString &origin, Error *error = nullptr);

// The sign-in page: "/customer/login" with the client, the device code, the challenge, the
// return name and the page to come back to.
std::optional<QUrl> loginURL(const QString &origin, const QString &code, const QString &challenge,
                             Error *error = nullptr);
// "/api/v1/" and the path without outer slashes, no query.
std::optional<QUrl> apiURL(const QString &origin, const QString &path, Error *error = nullptr);
// The status endpoint for a device code (the client and the code; never the token).
std::optional<QUrl> statusURL(const QString &origin, const QString &code, Error *error = nullptr);

// The status in a poll's answer body: {"data": {...}} or the object itself, with the status
// under "status", "state" or "login_status" and the key under one of six names, directly or
// in a "credentials" or "credential" object. Nothing for a body that is not a JSON object.
std::optional<LoginStatus> decodeStatus(const QByteArray &body);

}  // namespace HalvonBrowserLoginConnector

Q_DECLARE_METATYPE(HalvonBrowserLoginConnector::LoginStatus)
Q_DECLARE_METATYPE(HalvonBrowserLoginConnector::Error)
