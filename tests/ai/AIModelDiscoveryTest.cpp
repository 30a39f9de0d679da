#include "ProviderTestServer.h"

#include "ai/AIModelDiscovery.h"
#include "ai/AIModelDiscoveryRequest.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

using Response = ProviderTestServer::Response;

struct DiscoveryRun {
    std::optional<QStringList> models;
    std::optional<AIExplainError> error;
};

DiscoveryRun discover(const AIModelDiscovery &discovery)
{
    DiscoveryRun run;
    AIModelDiscoveryRequest *request = discovery.fetchModels();
    QObject::connect(request, &AIModelDiscoveryRequest::finished, [&run](const QStringList &m) { run.models = m; });
    QObject::connect(request, &AIModelDiscoveryRequest::failed, [&run](const AIExplainError &e) { run.error = e; });
    EXPECT_TRUE(QTest::qWaitFor([&run] { return run.models || run.error; }, 60000));
    return run;
}

class AIModelDiscoveryTest : public ::testing::Test
{
protected:
    ProviderTestServer server;
};

TEST_F(AIModelDiscoveryTest, EachFamilyAsksItsOwnWayAndGetsCleanIDs)
{
    server.setHandler([](const ProviderTestServer::Request &request) {
        if (request.path() == "/v1/models" && request.hasHeader("x-api-key"))
            return Response::json(200, R"({"data":[{"id":"claude-b","type":"model"},{"id":" claude-a "}]})");
        if (request.path() == "/v1beta/models")
            return Response::json(200, R"({"models":[
                {"name":"models/gemini-a","supportedGenerationMethods":["generateContent","countTokens"]},
                {"name":"models/embed-x","supportedGenerationMethods":["embedContent"]},
                {"name":"models/gemini-b"}]})");
        if (request.path() == "/v1/models")
            return Response::json(200, R"({"object":"list","data":[{"id":" b"},{"id":"a"},{"id":"b"},{"id":""},{"id":"B"}]})");
        return Response::json(404, "{}");
    });

    DiscoveryRun anthropic = discover({AIProviderKind::anthropic, server.baseURL(), " sk-ant "});
    ASSERT_TRUE(anthropic.models);
    EXPECT_EQ(*anthropic.models, (QStringList{"claude-a", "claude-b"}));
    const ProviderTestServer::Request sentToAnthropic = server.requests().last();
    EXPECT_EQ(sentToAnthropic.method, "GET");
    EXPECT_EQ(sentToAnthropic.header("x-api-key"), "sk-ant");
    EXPECT_EQ(sentToAnthropic.header("anthropic-version"), "2023-06-01");
    EXPECT_FALSE(sentToAnthropic.hasHeader("content-type"));

    DiscoveryRun gemini = discover({AIProviderKind::google, server.baseURL("/v1beta?key=old"), "g-key"});
    ASSERT_TRUE(gemini.models);
    EXPECT_EQ(*gemini.models, (QStringList{"gemini-a", "gemini-b"}));
    EXPECT_EQ(server.requests().last().target, "/v1beta/models") << "no query: the key travels in a header";
    EXPECT_EQ(server.requests().last().header("x-goog-api-key"), "g-key");

    DiscoveryRun openAI = discover({AIProviderKind::openRouter, server.baseURL("/v1"), "or-key"});
    ASSERT_TRUE(openAI.models);
    EXPECT_EQ(*openAI.models, (QStringList{"B", "a", "b"}));
    EXPECT_EQ(server.requests().last().header("authorization"), "Bearer or-key");

    DiscoveryRun local = discover({AIProviderKind::llamaServer, server.baseURL("/v1"), "  "});
    ASSERT_TRUE(local.models);
    EXPECT_FALSE(server.requests().last().hasHeader("authorization")) << "a blank key is not sent";
}

TEST_F(AIModelDiscoveryTest, OllamaFallsBackToItsTagList)
{
    server.setHandler([](const ProviderTestServer::Request &request) {
        if (request.path() == "/api/tags")
            return Response::json(200, R"({"models":[{"name":"llama3.1:latest","size":1},{"name":"qwen2"}]})");
        return Response::json(404, "404 page not found");
    });
    DiscoveryRun ollama = discover({AIProviderKind::ollama, server.baseURL("/v1"), ""});
    ASSERT_TRUE(ollama.models);
    EXPECT_EQ(*ollama.models, (QStringList{"llama3.1:latest", "qwen2"}));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests().at(0).path(), "/v1/models");
    EXPECT_EQ(server.requests().at(1).path(), "/api/tags");

    // Only a final "/v1" is dropped; with a slash after it the tag list is looked for below it.
    DiscoveryRun slashed = discover({AIProviderKind::ollama, server.baseURL("/v1/"), ""});
    EXPECT_EQ(server.requests().last().path(), "/v1/api/tags");
    ASSERT_TRUE(slashed.error);
    EXPECT_EQ(slashed.error->status, 404) << "the tag request's own error";

    const qsizetype before = server.requests().size();
    DiscoveryRun llama = discover({AIProviderKind::llamaServer, server.baseURL("/v1"), ""});
    ASSERT_TRUE(llama.error);
    EXPECT_EQ(server.requests().size(), before + 1) << "llama-server has no tag list";
}

TEST_F(AIModelDiscoveryTest, FailuresSayWhatWentWrong)
{
    const QString longMessage(800, 'm');
    server.setHandler([longMessage](const ProviderTestServer::Request &request) {
        if (request.path() == "/long/models")
            return Response::json(401, QStringLiteral(R"({"error":{"message":"%1"}})").arg(longMessage).toUtf8());
        if (request.path() == "/plain/models")
            return Response::json(403, R"({"error":"forbidden"})");
        return Response::json(200, R"({"models":[]})");
    });
    DiscoveryRun longRun = discover({AIProviderKind::openAI, server.baseURL("/long"), "k"});
    ASSERT_TRUE(longRun.error);
    EXPECT_EQ(longRun.error->kind, AIExplainError::Kind::requestFailed);
    EXPECT_EQ(longRun.error->text, QString(500, 'm'));
    DiscoveryRun plain = discover({AIProviderKind::openAI, server.baseURL("/plain"), "k"});
    ASSERT_TRUE(plain.error);
    EXPECT_EQ(plain.error->status, 403);
    EXPECT_EQ(plain.error->text, "");
    DiscoveryRun wrongShape = discover({AIProviderKind::openAI, server.baseURL("/shape"), "k"});
    ASSERT_TRUE(wrongShape.error);
    EXPECT_EQ(wrongShape.error->kind, AIExplainError::Kind::decodeFailed);
}

TEST_F(AIModelDiscoveryTest, NothingIsSentWithoutWhatTheProviderNeeds)
{
    struct Case {
        AIModelDiscovery discovery;
        std::optional<AIExplainError::Kind> error;
    };
    const QList<Case> cases{
        {{AIProviderKind::azureOpenAI, server.baseURL(), "k"}, std::nullopt},
        {{AIProviderKind::azureOpenAI, server.baseURL(), ""}, AIExplainError::Kind::missingAPIKey},
        {{AIProviderKind::openAI, "  ", "k"}, AIExplainError::Kind::missingBaseURL},
        {{AIProviderKind::custom, server.baseURL(), "   "}, AIExplainError::Kind::missingAPIKey},
        {{AIProviderKind::openAI, "http://example.com/v1", "k"}, AIExplainError::Kind::insecureURL},
        {{AIProviderKind::openAI, "not a url", "k"}, AIExplainError::Kind::invalidURL},
    };
    for (const Case &c : cases) {
        const DiscoveryRun run = discover(c.discovery);
        if (c.error) {
            ASSERT_TRUE(run.error) << c.discovery.baseURL.toStdString();
            EXPECT_EQ(run.error->kind, *c.error);
        } else {
            ASSERT_TRUE(run.models);
            EXPECT_TRUE(run.models->isEmpty());
        }
    }
    EXPECT_TRUE(server.requests().isEmpty());
    const DiscoveryRun custom = discover({AIProviderKind::custom, server.baseURL(), ""});
    EXPECT_EQ(custom.error->text, localizedName(AIProviderKind::custom)) << "the provider's name, not a custom one";
}

}  // namespace
