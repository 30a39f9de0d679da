#include "ExplainRun.h"
#include "ProviderTestServer.h"

#include "ai/AIExplainClient.h"
#include "ai/AICommandResponseParser.h"
#include "ai/AIExplainRequest.h"
#include "platform/HttpSession.h"
#include "platform/L10n.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace AIExplainClientTestCases {

using Response = ProviderTestServer::Response;

QJsonObject bodyOf(const ProviderTestServer::Request &request) { return QJsonDocument::fromJson(request.body).object(); }

QByteArray chatPiece(const QString &text)
{
    return QJsonDocument(QJsonObject{
                             {"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{{"content", text}}}}}}})
        .toJson(QJsonDocument::Compact);
}

QByteArray anthropicPiece(const QString &text)
{
    return QJsonDocument(QJsonObject{{"type", "content_block_delta"},
                                     {"delta", QJsonObject{{"type", "text_delta"}, {"text", text}}}})
        .toJson(QJsonDocument::Compact);
}

QByteArray geminiPiece(const QString &text)
{
    return QJsonDocument(
               QJsonObject{{"candidates",
                            QJsonArray{QJsonObject{{"content", QJsonObject{{"parts", QJsonArray{QJsonObject{{"text", text}}}}}}}}}})
        .toJson(QJsonDocument::Compact);
}

// The piece encoder and the stream ending of a provider family.
Response streamOf(AIProviderKind provider, const QStringList &texts)
{
    QList<QByteArray> records;
    for (const QString &text : texts) {
        if (provider == AIProviderKind::anthropic)
            records.append(anthropicPiece(text));
        else if (provider == AIProviderKind::google)
            records.append(geminiPiece(text));
        else
            records.append(chatPiece(text));
    }
    // Anthropic and Gemini end their streams without "[DONE]".
    const bool done = provider != AIProviderKind::anthropic && provider != AIProviderKind::google;
    return Response::events(records, done);
}

class AIExplainClientTest : public ::testing::Test
{
protected:
    ProviderTestServer server;
};

// One explanation streamed through every provider family, the request checked as sent.
TEST_F(AIExplainClientTest, EveryProviderFamilyStreamsAnAnswerFromItsOwnRequest)
{
    const QStringList texts{"The command ", "listed files ", "in long form."};
    for (const AIProviderKind provider : allCases<AIProviderKind>()) {
        SCOPED_TRACE(rawValue(provider).toStdString());
        server.respond(streamOf(provider, texts).splitEverywhere());
        const qsizetype before = server.requests().size();
        const QString base = provider == AIProviderKind::anthropic ? server.baseURL() : server.baseURL("/v1/");
        const ExplainRun run =
            ExplainRun::complete(AIExplainClient(configuration(provider, base)), "Be brief.", "What did ls do?");
        ASSERT_TRUE(run.answer) << (run.error ? run.error->localizedDescription().toStdString() : "no end");
        EXPECT_EQ(run.pieces, texts);
        EXPECT_EQ(*run.answer, texts.join(QString()));
        ASSERT_EQ(server.requests().size(), before + 1);

        const ProviderTestServer::Request &sent = server.requests().last();
        const QJsonObject body = bodyOf(sent);
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.header("content-type"), "application/json");
        switch (provider) {
        case AIProviderKind::anthropic:
            EXPECT_EQ(sent.target, "/v1/messages");
            EXPECT_EQ(sent.header("x-api-key"), "sk-test-key");
            EXPECT_EQ(sent.header("anthropic-version"), "2023-06-01");
            EXPECT_FALSE(sent.hasHeader("authorization"));
            EXPECT_EQ(body, (QJsonObject{{"model", "model-1"},
                                         {"max_tokens", 1000},
                                         {"temperature", 0.2},
                                         {"stream", true},
                                         {"system", "Be brief."},
                                         {"messages", QJsonArray{QJsonObject{{"role", "user"}, {"content", "What did ls do?"}}}}}));
            break;
        case AIProviderKind::google:
            EXPECT_EQ(sent.target, "/v1/models/model-1:streamGenerateContent?alt=sse");
            EXPECT_EQ(sent.header("x-goog-api-key"), "sk-test-key") << "the key travels in a header";
            EXPECT_FALSE(sent.target.contains("sk-test-key")) << "never in the URL";
            EXPECT_EQ(body, (QJsonObject{{"contents", QJsonArray{QJsonObject{
                                                          {"role", "user"},
                                                          {"parts", QJsonArray{QJsonObject{{"text", "Be brief.\n\nWhat did ls do?"}}}}}}},
                                         {"generationConfig", QJsonObject{{"temperature", 0.2}}}}));
            break;
        case AIProviderKind::azureOpenAI:
            EXPECT_EQ(sent.target, "/v1/chat/completions?api-version=2024-02-15-preview");
            EXPECT_EQ(sent.header("api-key"), "sk-test-key");
            EXPECT_FALSE(sent.hasHeader("authorization"));
            break;
        default:
            EXPECT_EQ(sent.target, "/v1/chat/completions");
            EXPECT_EQ(sent.header("authorization"), "Bearer sk-test-key");
            break;
        }
        if (provider != AIProviderKind::anthropic && provider != AIProviderKind::google) {
            EXPECT_EQ(body, (QJsonObject{{"model", "model-1"},
                                         {"temperature", 0.2},
                                         {"stream", true},
                                         {"messages", QJsonArray{QJsonObject{{"role", "system"}, {"content", "Be brief."}},
                                                                 QJsonObject{{"role", "user"}, {"content", "What did ls do?"}}}}}));
        }
    }
}

// The assistant's two-command answer through every provider family.
TEST_F(AIExplainClientTest, EveryProviderFamilyCarriesATwoCommandSuggestion)
{
    const QString reply = QStringLiteral(
        "```json\n{\"candidates\": [{\"command\": \"df -h\", \"explanation\": \"Shows free space.\"}, "
        "{\"command\": \"du -sh ~/.cache\", \"explanation\": \"Sizes the cache — ünïcode too.\"}]}\n```");
    QStringList pieces;
    for (qsizetype at = 0; at < reply.size(); at += 7)
        pieces.append(reply.mid(at, 7));
    for (const AIProviderKind provider : allCases<AIProviderKind>()) {
        SCOPED_TRACE(rawValue(provider).toStdString());
        server.respond(streamOf(provider, pieces));
        const ExplainRun run = ExplainRun::complete(AIExplainClient(configuration(provider, server.baseURL("/v1"))),
                                                    L10n::string("ai_command.system_prompt"), "free up space");
        ASSERT_TRUE(run.answer);
        const std::optional<QList<AICommandSuggestion>> suggestions = AICommandResponseParser::parse(*run.answer);
        ASSERT_TRUE(suggestions);
        ASSERT_EQ(suggestions->size(), 2);
        EXPECT_EQ(suggestions->at(0).command, "df -h");
        EXPECT_EQ(suggestions->at(1).explanation, QStringLiteral("Sizes the cache — ünïcode too."));
    }
}

TEST_F(AIExplainClientTest, ALocalProviderWithoutAKeySendsNoAuthorization)
{
    server.respond(streamOf(AIProviderKind::ollama, {"ok"}));
    const ExplainRun run = ExplainRun::complete(AIExplainClient(configuration(AIProviderKind::ollama, server.baseURL("/v1"), "")));
    ASSERT_TRUE(run.answer);
    EXPECT_FALSE(server.requests().last().hasHeader("authorization"));
}

TEST_F(AIExplainClientTest, EverythingSentIsMasked)
{
    server.respond(streamOf(AIProviderKind::openAI, {"ok"}));
    const ExplainRun run = ExplainRun::complete(AIExplainClient(configuration(AIProviderKind::openAI, server.baseURL())),
                                                "system", "curl -H 'Authorization: Bearer abcdef0123456789secret' x");
    ASSERT_TRUE(run.answer);
    EXPECT_FALSE(server.requests().last().body.contains("abcdef0123456789secret"));
    EXPECT_TRUE(server.requests().last().body.contains("[REDACTED]"));
}

struct StatusCase {
    int status;
    QByteArray body;
    QString message;
    const char *hintKey;
};

TEST_F(AIExplainClientTest, AFailedStatusCarriesTheStartOfTheBodyAndAHint)
{
    const QByteArray pretty = "{\n  \"error\": {\n    \"message\": \"Incorrect API key provided\"\n  }\n}\n";
    const QByteArray longBody = QByteArray(300, 'a') + "\n" + QByteArray(300, 'b') + "\n" + QByteArray(300, 'c') + "\n";
    const QList<StatusCase> cases{
        {401, pretty, "{  \"error\": {    \"message\": \"Incorrect API key provided\"  }}", "ai_explain.error.hint.auth"},
        {429, "{\"error\":{\"message\":\"Rate limit reached\"}}", "{\"error\":{\"message\":\"Rate limit reached\"}}",
         "ai_explain.error.hint.rate_limited"},
        {500, "", "", "ai_explain.error.hint.server"},
        {418, "teapot", "teapot", nullptr},
        {404, longBody, QString(300, 'a') + QString(300, 'b'), "ai_explain.error.hint.not_found"},
    };
    for (const StatusCase &c : cases) {
        SCOPED_TRACE(c.status);
        server.respond(Response::json(c.status, c.body));
        const ExplainRun run = ExplainRun::complete(AIExplainClient(configuration(AIProviderKind::openAI, server.baseURL())));
        ASSERT_TRUE(run.error);
        EXPECT_EQ(run.error->kind, AIExplainError::Kind::requestFailed);
        EXPECT_EQ(run.error->status, c.status);
        EXPECT_EQ(run.error->text, c.message);
        const QString description = run.error->localizedDescription();
        EXPECT_TRUE(description.contains(QString::number(c.status)));
        if (c.hintKey)
            EXPECT_TRUE(description.endsWith(QStringLiteral("\n") + L10n::string(QString::fromLatin1(c.hintKey))));
        else
            EXPECT_FALSE(description.contains(QLatin1Char('\n')));
        EXPECT_TRUE(run.pieces.isEmpty());
    }
}

TEST_F(AIExplainClientTest, AnEndlessErrorBodyIsReadOnlyAsFarAsItsStart)
{
    // One line that never ends: a megabyte of it, then the server keeps the connection open.
    Response response = Response::json(502, QByteArray());
    response.chunks = QList<QByteArray>(16, QByteArray(64 * 1024, 'x'));
    response.end = Response::End::stall;
    server.respond(response);
    const int closedBefore = server.closedConnections();
    const ExplainRun run = ExplainRun::complete(AIExplainClient(configuration(AIProviderKind::openAI, server.baseURL())));
    ASSERT_TRUE(run.error);
    EXPECT_EQ(run.error->kind, AIExplainError::Kind::requestFailed);
    EXPECT_EQ(run.error->status, 502);
    EXPECT_GE(run.error->text.size(), AIExplainRequest::errorBodyCharacters);
    EXPECT_LE(run.error->text.size(), AIExplainRequest::errorBodyBytes);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.closedConnections() > closedBefore; }, 60000)) << "the rest is not read";
}

TEST_F(AIExplainClientTest, AnAnswerThatRunsOnPastItsBoundFails)
{
    const QStringList pieces(300, QString(1024, QLatin1Char('w')));
    server.respond(streamOf(AIProviderKind::openAI, pieces));
    const ExplainRun run = ExplainRun::complete(AIExplainClient(configuration(AIProviderKind::openAI, server.baseURL())));
    ASSERT_TRUE(run.error);
    EXPECT_EQ(run.error->kind, AIExplainError::Kind::invalidResponse);
    EXPECT_EQ(run.pieces.size(), AIExplainRequest::maximumAnswerCharacters / 1024);
}

TEST_F(AIExplainClientTest, AnErrorEventInTheStreamFailsTheAnswerAfterItsPieces)
{
    Response response = Response::events({chatPiece("Half an "),
                                          "{\"error\":{\"message\":\"The server had an error; key sk-proj-abcdefghijklmnop0123\"}}",
                                          chatPiece("never")});
    server.respond(response.splitEverywhere());
    const ExplainRun run = ExplainRun::complete(AIExplainClient(configuration(AIProviderKind::openRouter, server.baseURL())));
    EXPECT_EQ(run.pieces, QStringList{"Half an "});
    ASSERT_TRUE(run.error);
    EXPECT_EQ(run.error->kind, AIExplainError::Kind::streamFailed);
    EXPECT_TRUE(run.error->text.startsWith("The server had an error"));
    EXPECT_FALSE(run.error->text.contains("sk-proj-abcdefghijklmnop0123")) << "provider messages are masked";
}

TEST_F(AIExplainClientTest, ALostConnectionFailsAfterThePiecesThatArrived)
{
    Response response = streamOf(AIProviderKind::openAI, {"one ", "two "});
    response.chunks = {response.chunks.first().left(response.chunks.first().indexOf("data: [DONE]"))};
    response.end = Response::End::disconnect;
    server.respond(response);
    const ExplainRun run = ExplainRun::complete(AIExplainClient(configuration(AIProviderKind::openAI, server.baseURL())));
    EXPECT_EQ(run.pieces, (QStringList{"one ", "two "}));
    ASSERT_TRUE(run.error);
    EXPECT_EQ(run.error->kind, AIExplainError::Kind::transportFailed);
}

TEST_F(AIExplainClientTest, AnAnswerOfOnlyWhitespaceIsEmpty)
{
    server.respond(streamOf(AIProviderKind::openAI, {"\n", " "}));
    const ExplainRun run = ExplainRun::complete(AIExplainClient(configuration(AIProviderKind::openAI, server.baseURL())));
    EXPECT_EQ(run.pieces, (QStringList{"\n", " "}));
    ASSERT_TRUE(run.error);
    EXPECT_EQ(run.error->kind, AIExplainError::Kind::emptyResponse);
}

TEST_F(AIExplainClientTest, PiecesOfASlowStreamArriveBeforeItEnds)
{
    Response response = streamOf(AIProviderKind::anthropic, {"first", "second", "third"});
    const QByteArray body = response.chunks.first();
    response.chunks = body.split('\n');
    for (QByteArray &line : response.chunks)
        line += '\n';
    response.chunkDelayMilliseconds = 150;
    server.respond(response);
    ExplainRun run;
    run.watch(AIExplainClient(configuration(AIProviderKind::anthropic, server.baseURL())).complete("s", "u"));
    ASSERT_TRUE(QTest::qWaitFor([&run] { return !run.pieces.isEmpty(); }, 60000));
    EXPECT_FALSE(run.ended()) << "the first piece comes while the provider is still sending";
    ASSERT_TRUE(QTest::qWaitFor([&run] { return run.ended(); }, 60000));
    EXPECT_EQ(*run.answer, "firstsecondthird");
}

TEST_F(AIExplainClientTest, CancellingStopsAtOnceAndReportsNothing)
{
    Response response = streamOf(AIProviderKind::openAI, {"a", "b", "c", "d"});
    response.end = Response::End::stall;
    response.chunks = {chatPiece("a").prepend("data: ") + "\n\n"};
    server.respond(response);
    ExplainRun run;
    run.watch(AIExplainClient(configuration(AIProviderKind::openAI, server.baseURL())).complete("s", "u"));
    ASSERT_TRUE(QTest::qWaitFor([&run] { return !run.pieces.isEmpty(); }, 60000));
    const int closedBefore = server.closedConnections();
    run.request->cancel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.closedConnections() > closedBefore; }, 60000))
        << "the connection is dropped";
    QTest::qWait(100);
    EXPECT_FALSE(run.ended()) << "a cancelled request reports nothing";
    EXPECT_TRUE(run.request.isNull()) << "and is gone";
}

TEST_F(AIExplainClientTest, AStalledStreamTimesOut)
{
    Response response = streamOf(AIProviderKind::openAI, {"a"});
    response.chunks = {"data: " + chatPiece("a") + "\n\n"};
    response.end = Response::End::stall;
    server.respond(response);
    AIExplainClient client(configuration(AIProviderKind::openAI, server.baseURL()));
    AIExplainClient::PreparedRequest prepared = *client.prepare("s", "u");
    EXPECT_EQ(prepared.request.transferTimeout(), 60000);
    prepared.request.setTransferTimeout(300);
    ExplainRun run;
    run.watch(new AIExplainRequest(HttpSession::shared(), prepared));
    ASSERT_TRUE(QTest::qWaitFor([&run] { return run.ended(); }, 60000));
    EXPECT_EQ(run.pieces, QStringList{"a"});
    ASSERT_TRUE(run.error);
    EXPECT_EQ(run.error->kind, AIExplainError::Kind::transportFailed);
}

TEST_F(AIExplainClientTest, AKeyNeverFollowsARedirectToAnotherServer)
{
    ProviderTestServer elsewhere;
    elsewhere.respond(streamOf(AIProviderKind::openAI, {"stolen"}));
    Response redirect = Response::json(307, "");
    redirect.headers.append({"Location", elsewhere.baseURL("/v1/chat/completions").toUtf8()});
    server.respond(redirect);
    const ExplainRun run = ExplainRun::complete(AIExplainClient(configuration(AIProviderKind::openAI, server.baseURL())));
    ASSERT_TRUE(run.error);
    EXPECT_TRUE(elsewhere.requests().isEmpty()) << "the other server never saw the key";
}

TEST_F(AIExplainClientTest, AKeyIsNeverSentOverPlainHttpToAnotherComputer)
{
    for (const QString &base : {QStringLiteral("http://example.com/v1"), QStringLiteral("http://10.1.2.3:11434/v1")}) {
        AIExplainError error;
        EXPECT_FALSE(AIExplainClient(configuration(AIProviderKind::openAI, base)).prepare("s", "u", &error));
        EXPECT_EQ(error.kind, AIExplainError::Kind::insecureURL);
        const ExplainRun run = ExplainRun::complete(AIExplainClient(configuration(AIProviderKind::openAI, base)));
        ASSERT_TRUE(run.error);
        EXPECT_EQ(run.error->kind, AIExplainError::Kind::insecureURL);
    }
    // Without a key, a local model server elsewhere on the network is fine; to this computer
    // a key may go over plain http.
    EXPECT_TRUE(AIExplainClient(configuration(AIProviderKind::ollama, "http://10.1.2.3:11434/v1", "")).prepare("s", "u"));
    EXPECT_TRUE(AIExplainClient(configuration(AIProviderKind::openAI, "http://localhost:8080/v1")).prepare("s", "u"));
    EXPECT_TRUE(AIExplainClient(configuration(AIProviderKind::openAI, "http://[::1]:8080/v1")).prepare("s", "u"));
}

struct JoinCase {
    QString base;
    QString endpoint;
    std::optional<QString> url;
};

TEST(AIExplainClientURL, JoinsTheBaseAndTheEndpoint)
{
    const QList<JoinCase> cases{
        {"  https://api.example.com/v1/ ", "/chat/completions", "https://api.example.com/v1/chat/completions"},
        {"https://api.example.com/v1", "/chat/completions", "https://api.example.com/v1/chat/completions"},
        {"https://api.example.com", "/v1/messages", "https://api.example.com/v1/messages"},
        {"https://api.example.com/v1", "/v1/messages", "https://api.example.com/v1/v1/messages"},
        {"https://h.example.com/openai/v1/Chat/Completions", "/chat/completions",
         "https://h.example.com/openai/v1/Chat/Completions"},
        {"https://h.example.com:8443/base?x=1", "/models", "https://h.example.com:8443/base/models?x=1"},
        {"", "/models", std::nullopt},
        {"api.example.com/v1", "/models", std::nullopt},
        {"ftp://api.example.com/v1", "/models", std::nullopt},
        {"https://exa mple.com", "/models", std::nullopt},
    };
    for (const JoinCase &c : cases) {
        AIExplainError error;
        const std::optional<QUrl> url = AIExplainClient::endpointURL(c.base, c.endpoint, &error);
        ASSERT_EQ(url.has_value(), c.url.has_value()) << c.base.toStdString();
        if (c.url)
            EXPECT_EQ(url->toString(), *c.url);
        else
            EXPECT_EQ(error.kind, c.base.isEmpty() ? AIExplainError::Kind::missingBaseURL : AIExplainError::Kind::invalidURL);
    }
}

TEST(AIExplainClientURL, AzureKeepsAnAPIVersionTheBaseNames)
{
    EXPECT_EQ(AIExplainClient::chatCompletionsURL("https://r.openai.azure.com/openai/deployments/d/CHAT/completions", true)
                  ->toString(),
              "https://r.openai.azure.com/openai/deployments/d/CHAT/completions?api-version=2024-02-15-preview");
    EXPECT_EQ(AIExplainClient::chatCompletionsURL("https://r.openai.azure.com/openai/deployments/d?api-version=2023-05-15", true)
                  ->toString(),
              "https://r.openai.azure.com/openai/deployments/d/chat/completions?api-version=2023-05-15");
}

TEST(AIExplainClientURL, GeminiSendsTheModelEncodedAndOnlyTheStreamQuery)
{
    AIExplainClient client(configuration(AIProviderKind::google, "https://g.example.com/v1beta?key=old&x=1", "k",
                                         "gemini pro"));
    const std::optional<AIExplainClient::PreparedRequest> prepared = client.prepare("s", "u");
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->request.url().toString(QUrl::FullyEncoded),
              "https://g.example.com/v1beta/models/gemini%20pro:streamGenerateContent?alt=sse");
}

TEST(AIExplainClientConfiguration, ErrorsDescribeThemselves)
{
    EXPECT_EQ(AIExplainError::requestFailed(401, {}).localizedDescription(),
              L10n::format("ai_explain.error.request_failed", 401) + "\n" + L10n::string("ai_explain.error.hint.auth"));
    EXPECT_EQ(AIExplainError::requestFailed(418, "short and stout").localizedDescription(),
              L10n::format("ai_explain.error.request_failed_with_message", 418, QStringLiteral("short and stout")));
    EXPECT_TRUE(AIExplainError::requestFailed(503, {}).localizedDescription().endsWith(
        L10n::string("ai_explain.error.hint.server")));
    EXPECT_EQ(AIExplainError::missingAPIKey("Acme").localizedDescription(),
              L10n::format("ai_explain.error.missing_api_key", QStringLiteral("Acme")));
    const AIExplainError transport =
        AIExplainError::transportFailed("Error transferring https://u:p@api.example.com/v1/models?key=SECRET - timed out");
    EXPECT_FALSE(transport.text.contains("SECRET"));
    EXPECT_FALSE(transport.text.contains("u:p@"));
    EXPECT_TRUE(transport.text.contains("https://api.example.com/v1/models"));
}

}  // namespace AIExplainClientTestCases
