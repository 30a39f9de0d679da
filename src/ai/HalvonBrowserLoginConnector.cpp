/*
 * Builds the pieces of a browser sign-in and reads its status answers, without doing any
 * networking itself. makeLoginRequest draws a device code and a pair token, derives the challenge
 * from the token and puts code and challenge into the sign-in URL. Later the same code goes to
 * statusURL, and the answer body goes through decodeStatus. Apart from decodeStatus, the functions
 * that can fail fill the caller's Error when one is given and leave it as it was on success.
 */
#include "ai/HalvonBrowserLoginConnector.h"

#include "platform/HttpSession.h"
#include "platform/UserDefaults.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <openssl/rand.h>

#include <cmath>

namespace HalvonBrowserLoginConnector {
namespace {

std::optional<QByteArray> randomBytes(int count, Error *error)
{
    QByteArray bytes(count, '\0');
    // RAND_bytes reports success only with 1, so any other result drops the buffer instead of
    // handing out its zero bytes as if they were random.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1) {
        if (error)
            *error = {Error::Kind::randomFailed, 0, {}};
        return std::nullopt;
    }
    return bytes;
}

// Both URL builders start here, so an origin that is malformed, has no host or is refused by
// mayCarrySecrets fails before a code is put into it.
std::optional<QUrl> parsedOrigin(const QString &origin, Error *error)
{
    const QUrl url(origin.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !HttpSession::mayCarrySecrets(url)) {
        if (error)
            *error = {Error::Kind::invalidURL, 0, {}};
        return std::nullopt;
    }
    return url;
}

// Names and values encoded as query components, "&", "=" and "?" inside values included.
QString encodedQuery(const QList<std::pair<QString, QString>> &items)
{
    // Each side is encoded on its own and only then joined, so the separators stay
    // distinguishable: the value "/customer?a=1&b=2" becomes "%2Fcustomer%3Fa%3D1%26b%3D2" and
    // adds no parameter.
    QStringList pairs;
    for (const auto &[name, value] : items)
        pairs.append(QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value)));
    return pairs.join(QLatin1Char('&'));
}

const QStringList statusKeys{QStringLiteral("status"), QStringLiteral("state"), QStringLiteral("login_status")};
const QStringList apiKeyKeys{QStringLiteral("api_key"),          QStringLiteral("apiKey"),
                             QStringLiteral("app_api_key"),      QStringLiteral("appApiKey"),
                             QStringLiteral("fernwick_api_key"), QStringLiteral("fernwickApiKey")};

// The first member that reads as text: a non-blank string (trimmed), or a number in its
// decimal form. Other types, null and blank strings are passed over.
std::optional<QString> firstStringValue(const QJsonObject &object, const QStringList &keys)
{
    for (const QString &key : keys) {
        const QJsonValue value = object.value(key);
        if (value.isString()) {
            const QString trimmed = value.toString().trimmed();
            if (!trimmed.isEmpty())
                return trimmed;
        } else if (value.isDouble()) {
            // JSON numbers arrive as doubles: 42.0 is returned as "42" and 2.5 as "2.5". Below
            // 9.0e15 a double holds every whole number exactly, so the cast loses nothing.
            const double number = value.toDouble();
            // Whole numbers that fit an integer read as one; the range is checked before the cast.
            if (qAbs(number) < 9.0e15 && number == std::trunc(number))
                return QString::number(static_cast<qint64>(number));
            return QString::number(number, 'g', QLocale::FloatingPointShortest);
        }
    }
    return std::nullopt;
}

LoginStatus statusOf(const QJsonObject &data)
{
    // A missing or unfamiliar status text matches no branch, so the state keeps its default,
    // unknown. Lower-casing first lets "Connected" match.
    const QString text = firstStringValue(data, statusKeys).value_or(QStringLiteral("unknown")).toLower();
    LoginStatus status;
    if (text == u"pending")
        status.state = LoginStatus::State::pending;
    else if (text == u"connected")
        status.state = LoginStatus::State::connected;
    else if (text == u"expired")
        status.state = LoginStatus::State::expired;
    // A key directly in the object takes precedence; the nested objects are looked at only when
    // there is none.
    status.apiKey = firstStringValue(data, apiKeyKeys);
    if (status.apiKey)
        return status;
    // The first nested object ends the search, even when it holds no key.
    for (const QString &nested : {QStringLiteral("credentials"), QStringLiteral("credential")}) {
        const QJsonValue value = data.value(nested);
        if (!value.isObject())
            continue;
        status.apiKey = firstStringValue(value.toObject(), apiKeyKeys);
        break;
    }
    return status;
}

}  // namespace

QString Error::description() const
{
    // The status number is used only for httpFailed and the text only for transportFailed. A kind
    // without a case here would get the empty string below.
    switch (kind) {
    case Kind::invalidURL: return QStringLiteral("Invalid Halvon URL.");
    case Kind::invalidResponse: return QStringLiteral("Invalid Halvon response.");
    case Kind::randomFailed: return QStringLiteral("Unable to create a secure Halvon login request.");
    case Kind::httpFailed: return QStringLiteral("Halvon request failed with HTTP %1.").arg(status);
    case Kind::undecodable: return QStringLiteral("The Halvon response could not be read.");
    case Kind::transportFailed: return text;
    }
    return {};
}

QString origin(const UserDefaults &defaults)
{
    // Only an unset value gets the default. A stored blank one stays empty after trimming and is
    // later turned down by parsedOrigin as invalidURL.
    return defaults.stringValue(originKey).value_or(defaultOrigin).trimmed();
}

std::optional<QString> makeDeviceCode(Error *error)
{
    const std::optional<QByteArray> bytes = randomBytes(8, error);
    if (!bytes)
        return std::nullopt;
    QString characters;
    // The alphabet has 32 characters and 256 is a multiple of 32, so the remainder favours no
    // character; another length could break that. Byte 37 gives 37 % 32 = 5, which is "F". Without
    // the cast, a signed char could give a negative index.
    for (const char byte : *bytes)
        characters += deviceCodeAlphabet.at(static_cast<unsigned char>(byte) % deviceCodeAlphabet.size());
    return QStringLiteral("FW-") + characters.left(4) + QLatin1Char('-') + characters.mid(4);
}

std::optional<QString> makePairToken(Error *error)
{
    const std::optional<QByteArray> bytes = randomBytes(32, error);
    if (!bytes)
        return std::nullopt;
    return QString::fromLatin1(bytes->toHex());
}

QString challengeFor(const QString &pairToken)
{
    // The hash covers the token's 64 hex characters as text, not the 32 bytes behind them, so
    // whoever checks the challenge must hash the same text. The 32-byte digest gives 43 characters
    // without padding.
    const QByteArray digest = QCryptographicHash::hash(pairToken.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<LoginRequest> makeLoginRequest(const QString &origin, Error *error)
{
    const std::optional<QString> code = makeDeviceCode(error);
    if (!code)
        return std::nullopt;
    const std::optional<QString> token = makePairToken(error);
    if (!token)
        return std::nullopt;
    const QString challenge = challengeFor(*token);
    const std::optional<QUrl> url = loginURL(origin, *code, challenge, error);
    if (!url)
        return std::nullopt;
    return LoginRequest{*code, *token, challenge, *url};
}

std::optional<QUrl> loginURL(const QString &origin, const QString &code, const QString &challenge, Error *error)
{
    std::optional<QUrl> url = parsedOrigin(origin, error);
    if (!url)
        return std::nullopt;
    url->setPath(QStringLiteral("/customer/login"));
    // This value is a URL with a query of its own, which encodedQuery then escapes as a whole.
    // Generated codes and challenges hold only letters, digits, "-" and "_", so they need no
    // escaping inside it.
    const QString next = QStringLiteral("/customer?fernwick_return=1&fernwick_device_code=") + code
                         + QStringLiteral("&fernwick_pair_challenge=") + challenge;
    url->setQuery(encodedQuery({{QStringLiteral("client_id"), clientID},
                                {QStringLiteral("fernwick_device_code"), code},
                                {QStringLiteral("fernwick_pair_challenge"), challenge},
                                {QStringLiteral("fernwick_pair_challenge_method"), QStringLiteral("S256")},
                                {QStringLiteral("return_to"), returnTo},
                                {QStringLiteral("next"), next}}),
                  QUrl::StrictMode);
    url->setFragment({});
    if (!url->isValid()) {
        if (error)
            *error = {Error::Kind::invalidURL, 0, {}};
        return std::nullopt;
    }
    return url;
}

std::optional<QUrl> apiURL(const QString &origin, const QString &path, Error *error)
{
    std::optional<QUrl> url = parsedOrigin(origin, error);
    if (!url)
        return std::nullopt;
    // Outer slashes go so that joining yields no doubled or trailing slash: "/a/b/" becomes
    // "/api/v1/a/b". setPath replaces any path the origin had.
    QString trimmedPath = path;
    while (trimmedPath.startsWith(QLatin1Char('/')))
        trimmedPath.remove(0, 1);
    while (trimmedPath.endsWith(QLatin1Char('/')))
        trimmedPath.chop(1);
    url->setPath(QStringLiteral("/api/v1/") + trimmedPath);
    url->setQuery(QString());
    url->setFragment({});
    if (!url->isValid()) {
        if (error)
            *error = {Error::Kind::invalidURL, 0, {}};
        return std::nullopt;
    }
    return url;
}

std::optional<QUrl> statusURL(const QString &origin, const QString &code, Error *error)
{
    std::optional<QUrl> url = apiURL(origin, QStringLiteral("public/client-login/browser-status"), error);
    if (!url)
        return std::nullopt;
    url->setQuery(encodedQuery({{QStringLiteral("client_id"), clientID}, {QStringLiteral("fernwick_device_code"), code}}),
                  QUrl::StrictMode);
    return url;
}

std::optional<LoginStatus> decodeStatus(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // An envelope whose "data" decodes wins over the top level.
    const QJsonValue data = object.value(QStringLiteral("data"));
    // An object under "data" is used even when it is empty, giving unknown and no key; null or
    // another type falls back to the top level.
    if (data.isObject())
        return statusOf(data.toObject());
    return statusOf(object);
}

}  // namespace HalvonBrowserLoginConnector
