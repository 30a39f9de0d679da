/*
 * Checks a browser login from the making of its request to one poll for its result. The first
 * tests and the decoding table call the connector's functions directly: they look at the code,
 * token, challenge and addresses, then at how a status body becomes a state and a key. The last
 * test sends real HTTP requests to a ProviderTestServer on loopback, builds its login request from
 * that server's base URL, and reads back what the server recorded. Its server and its waits need
 * the event loop, which qWaitFor runs.
 */
#include "ProviderTestServer.h"

#include "ai/HalvonBrowserLoginConnector.h"
#include "ai/HalvonStatusPoll.h"
#include "platform/HttpSession.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QUrlQuery>

namespace HalvonBrowserLoginConnectorTestCases {

using namespace HalvonBrowserLoginConnector;
using State = LoginStatus::State;

TEST(HalvonBrowserLoginConnector, CodesAndTokensAreFreshAndWellFormed)
{
    // The ranges leave out I, O, 0 and 1, which are easily confused when read. That leaves 32
    // symbols in 8 places, or 2^40 codes.
    const QRegularExpression code(QStringLiteral("^FW-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}$"));
    const QRegularExpression token(QStringLiteral("^[0-9a-f]{64}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const std::optional<LoginRequest> request = makeLoginRequest(QStringLiteral("https://account.example.com"));
        ASSERT_TRUE(request);
        EXPECT_TRUE(code.match(request->code).hasMatch()) << request->code.toStdString();
        EXPECT_TRUE(token.match(request->pairToken).hasMatch());
        EXPECT_EQ(request->challenge, challengeFor(request->pairToken));
        seen.insert(request->code);
        seen.insert(request->pairToken);
    }
    // Each of the 200 rounds adds a code and a token, so one repeated value would bring the set
    // below 400.
    EXPECT_EQ(seen.size(), 400);
}

TEST(HalvonBrowserLoginConnector, TheBrowserSeesOnlyTheChallengeNeverTheToken)
{
    // The blanks, the path and the query around the origin must all vanish: the checks below find
    // neither "ignored" in the path nor "x" among the parameters.
    const std::optional<LoginRequest> request = makeLoginRequest(QStringLiteral(" https://account.example.com/ignored?x=1 "));
    ASSERT_TRUE(request);
    const QUrl url = request->url;
    EXPECT_EQ(url.host(), "account.example.com");
    EXPECT_EQ(url.path(), "/customer/login");
    EXPECT_FALSE(url.toString(QUrl::FullyEncoded).contains(request->pairToken));
    const QUrlQuery query(url);
    const QList<std::pair<QString, QString>> items = query.queryItems(QUrl::FullyDecoded);
    QStringList names;
    for (const auto &item : items)
        names.append(item.first);
    // List equality also checks the order and fails on an extra parameter. The parentheses keep
    // the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(names, (QStringList{"client_id", "fernwick_device_code", "fernwick_pair_challenge",
                                  "fernwick_pair_challenge_method", "return_to", "next"}));
    EXPECT_EQ(query.queryItemValue("client_id"), "fernwick");
    EXPECT_EQ(query.queryItemValue("fernwick_device_code"), request->code);
    EXPECT_EQ(query.queryItemValue("fernwick_pair_challenge_method"), "S256");
    EXPECT_EQ(query.queryItemValue("return_to"), "Tidewell");
    // The value is itself a path with a query, so its "&" must travel encoded or it would end the
    // parameter early. Full decoding gives the inner text back for the comparison.
    EXPECT_EQ(query.queryItemValue("next", QUrl::FullyDecoded),
              "/customer?fernwick_return=1&fernwick_device_code=" + request->code + "&fernwick_pair_challenge=" +
                  request->challenge);
    // The challenge is the unpadded base64url SHA-256 of the token (a known vector).
    EXPECT_EQ(challengeFor("abc"), "ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0");

    const std::optional<QUrl> status = statusURL(QStringLiteral("https://account.example.com"), request->code);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->toString(), "https://account.example.com/api/v1/public/client-login/browser-status?client_id=fernwick"
                                  "&fernwick_device_code=" + request->code);
}

TEST(HalvonBrowserLoginConnector, OnlySecureOriginsAreUsed)
{
    Error error;
    EXPECT_FALSE(makeLoginRequest(QStringLiteral("http://account.example.com"), &error));
    EXPECT_EQ(error.description(), "Invalid Halvon URL.");
    EXPECT_FALSE(statusURL(QStringLiteral("not an origin"), "FW-AAAA-BBBB"));
    // Plain HTTP passes for a loopback host, and the poll test below depends on it because its
    // server speaks no TLS.
    EXPECT_TRUE(statusURL(QStringLiteral("http://127.0.0.1:8080"), "FW-AAAA-BBBB"));
    EXPECT_EQ(Error({Error::Kind::httpFailed, 401, {}}).description(), "Halvon request failed with HTTP 401.");
}

// One body and its expected result. An empty status means that the body could not be decoded at
// all, which differs from a decoded body with State::unknown.
struct StatusCase {
    const char *name;
    QByteArray body;
    std::optional<LoginStatus> status;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StatusCase. Failures then show the case's name.
void PrintTo(const StatusCase &c, std::ostream *os) { *os << c.name; }

class DecodingStatus : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(DecodingStatus, FindsTheStateAndTheKeyWhereverTheServiceSentThem)
{
    EXPECT_EQ(decodeStatus(GetParam().body), GetParam().status);
}

// The rows fix the order of the search. An object under "data" is read in place of the whole body,
// so an inner "pending" beats an outer "connected". A key beside the status beats a nested one,
// and "credentials" is tried before "credential": an empty object there ends the search without a
// key, while a text there is passed over. Case does not matter in a state, and keys are trimmed,
// so "  hk-1  " gives "hk-1".
INSTANTIATE_TEST_SUITE_P(
    HalvonBrowserLoginConnector, DecodingStatus,
    ::testing::Values(
        StatusCase{"envelope, capitals, spaces", R"({"data":{"status":"CONNECTED","apiKey":"  hk-1  "}})",
                   LoginStatus{State::connected, "hk-1"}},
        StatusCase{"nested credentials", R"({"status":"connected","credentials":{"app_api_key":"hk-2"}})",
                   LoginStatus{State::connected, "hk-2"}},
        StatusCase{"the direct key wins", R"({"status":"connected","api_key":"top","credential":{"api_key":"inner"}})",
                   LoginStatus{State::connected, "top"}},
        StatusCase{"a member that is not an object is skipped",
                   R"({"status":"connected","credentials":"x","credential":{"appApiKey":"hk-3"}})",
                   LoginStatus{State::connected, "hk-3"}},
        StatusCase{"the first object ends the search",
                   R"({"status":"connected","credentials":{},"credential":{"api_key":"hk-4"}})",
                   LoginStatus{State::connected, std::nullopt}},
        StatusCase{"a blank key is none", R"({"status":"connected","api_key":"   "})",
                   LoginStatus{State::connected, std::nullopt}},
        StatusCase{"an empty status falls to state", R"({"status":"","state":"Expired"})",
                   LoginStatus{State::expired, std::nullopt}},
        StatusCase{"login_status done is unknown", R"({"login_status":"done"})", LoginStatus{State::unknown, std::nullopt}},
        StatusCase{"data as text reads the whole body", R"({"data":"x","state":"pending"})",
                   LoginStatus{State::pending, std::nullopt}},
        StatusCase{"a decodable envelope wins", R"({"data":{"status":"pending"},"status":"connected"})",
                   LoginStatus{State::pending, std::nullopt}},
        StatusCase{"numbers serve as text", R"({"status":1,"api_key":12345})", LoginStatus{State::unknown, "12345"}},
        StatusCase{"numbers too large for an integer", R"({"status":1e86,"api_key":2.5})",
                   LoginStatus{State::unknown, "2.5"}},
        StatusCase{"an empty body", "", std::nullopt}, StatusCase{"an array", "[]", std::nullopt},
        StatusCase{"not JSON", "<html>", std::nullopt}));

// One poll against a loopback stand-in of the account service.
TEST(HalvonStatusPoll, AsksWithTheTokenInTheHeaderOnly)
{
    ProviderTestServer service;
    service.respond(ProviderTestServer::Response::json(200, R"({"data":{"status":"pending"}})"));
    const LoginRequest request = *makeLoginRequest(service.baseURL());
    std::optional<LoginStatus> status;
    auto *poll = new HalvonStatusPoll(HttpSession::shared(), service.baseURL(), request);
    // No start call follows, so making the poll sets it going. Connecting only now relies on the
    // answer arriving later, inside qWaitFor's event loop.
    QObject::connect(poll, &HalvonStatusPoll::finished, [&status](const LoginStatus &s) { status = s; });
    ASSERT_TRUE(QTest::qWaitFor([&status] { return status.has_value(); }, 60000));
    EXPECT_EQ(status->state, State::pending);
    // This refers into the server's own list, to which the second poll appends, so its checks come
    // before that poll.
    const ProviderTestServer::Request &sent = service.requests().last();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.target, "/api/v1/public/client-login/browser-status?client_id=fernwick&fernwick_device_code=" +
                               request.code.toUtf8());
    EXPECT_EQ(sent.header("authorization"), "Bearer " + request.pairToken.toUtf8());
    EXPECT_EQ(sent.header("accept"), "application/json");
    EXPECT_TRUE(sent.body.isEmpty());

    // The body alone would decode as a connected login with a key, so the expected failure proves
    // that the HTTP status decides first.
    service.respond(ProviderTestServer::Response::json(401, R"({"data":{"status":"connected","api_key":"x"}})"));
    std::optional<Error> error;
    poll = new HalvonStatusPoll(HttpSession::shared(), service.baseURL(), request);
    QObject::connect(poll, &HalvonStatusPoll::failed, [&error](const Error &e) { error = e; });
    ASSERT_TRUE(QTest::qWaitFor([&error] { return error.has_value(); }, 60000));
    EXPECT_EQ(error->description(), "Halvon request failed with HTTP 401.");
}

}  // namespace HalvonBrowserLoginConnectorTestCases
