/*
 * Checks how stored preferences become the explain client's configuration and what that
 * configuration then sends. Settings live in a temporary file, while API keys go through the
 * session's Secret Service, so teardown has to remove them. One test repairs a broken setup step
 * by step to show the order of the checks; the other follows a saved key into the request that a
 * local server receives.
 */
#include "ExplainRun.h"
#include "ProviderTestServer.h"
#include "TestKeyring.h"

#include "platform/Keychain.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// The explain client's settings read from real preferences, with keys in the real Secret
// Service.
class AIExplainConfigurationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, though TearDown() still runs.
        ASSERT_TRUE(TestKeyring::isRunning()) << "no Secret Service on the session bus";
        defaults = std::make_unique<UserDefaults>(folder.filePath("defaults.json"));
        preferences = std::make_unique<TerminalPreferences>(*defaults);
    }

    void TearDown() override
    {
        // Keys outlive the temporary folder, so the account of each provider kind is cleared,
        // whichever kind a test has used.
        for (const AIProviderKind kind : allCases<AIProviderKind>())
            Keychain::remove(TerminalPreferences::aiCredentialService(), TerminalPreferences::aiCredentialAccount(kind));
    }

    // Empty when a configuration could be built; the error is handed back just on failure, when
    // fromPreferences() has filled it in.
    std::optional<AIExplainError> errorOf() const
    {
        AIExplainError error;
        if (AIExplainClient::Configuration::fromPreferences(*preferences, &error))
            return std::nullopt;
        return error;
    }

    // Declared first and so destroyed last, after the defaults that use a file inside it.
    QTemporaryDir folder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<TerminalPreferences> preferences;
};

TEST_F(AIExplainConfigurationTest, ChecksTheModelThenTheAddressThenTheKey)
{
    // Model, address and key are all wanting at the start, so each repair uncovers the next check.
    preferences->setAiProvider(AIProviderKind::custom);
    preferences->setAiModel("   ");
    preferences->setAiBaseURL("");
    EXPECT_EQ(errorOf()->kind, AIExplainError::Kind::missingModel);
    preferences->setAiModel("m");
    EXPECT_EQ(errorOf()->kind, AIExplainError::Kind::missingBaseURL);
    preferences->setAiBaseURL("https://llm.example.com/v1");
    // The surrounding spaces are trimmed before the name goes into the error.
    preferences->setAiCustomProviderName("  Team LLM ");
    EXPECT_EQ(*errorOf(), AIExplainError::missingAPIKey("Team LLM"));
    preferences->setAiProvider(AIProviderKind::ollama);
    EXPECT_FALSE(errorOf()) << "a local provider needs no key";
    preferences->setAiProvider(AIProviderKind::azureOpenAI);
    preferences->setAiModel("deployment");
    preferences->setAiBaseURL("https://r.openai.azure.com/openai/deployments/d");
    EXPECT_EQ(*errorOf(), AIExplainError::missingAPIKey(localizedName(AIProviderKind::azureOpenAI)));
}

TEST_F(AIExplainConfigurationTest, TheStoredKeyGoesToTheConfiguredServerOnly)
{
    ProviderTestServer server;
    server.respond(ProviderTestServer::Response::events(
        {R"({"choices":[{"delta":{"content":"It printed the date."}}]})"}));
    preferences->setAiProvider(AIProviderKind::openAI);
    preferences->setAiModel(" gpt-test ");
    preferences->setAiBaseURL(server.baseURL("/v1"));
    // The call takes no provider, so the provider is chosen before the key is saved.
    ASSERT_TRUE(preferences->saveAIAPIKey("sk-keyring-held"));

    const std::optional<AIExplainClient::Configuration> configuration =
        AIExplainClient::Configuration::fromPreferences(*preferences);
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->model, "gpt-test");
    EXPECT_EQ(configuration->apiKey, "sk-keyring-held");
    // A configuration is a snapshot.
    preferences->setAiModel("other");
    ExplainRun run;
    run.watch(AIExplainClient(*configuration).explain("Command: date"));
    ASSERT_TRUE(QTest::qWaitFor([&run] { return run.ended(); }, 60000));
    ASSERT_TRUE(run.answer);
    const ProviderTestServer::Request &sent = server.requests().last();
    EXPECT_EQ(sent.header("authorization"), "Bearer sk-keyring-held");
    const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
    EXPECT_EQ(body.value("model").toString(), "gpt-test");
    const QJsonArray messages = body.value("messages").toArray();
    EXPECT_EQ(messages.at(0).toObject().value("content").toString(), L10n::string("ai_explain.system_prompt"));
    EXPECT_EQ(messages.at(1).toObject().value("content").toString(),
              L10n::string("ai_explain.prompt_header") + "\n\nCommand: date");

    // Switching the provider sends its own key, never to the address typed for the old one.
    preferences->setAiProvider(AIProviderKind::anthropic);
    // The local address was set while openAI was chosen. Addresses are kept per provider, so the
    // newly chosen one starts from its own default.
    EXPECT_EQ(preferences->aiBaseURL(), defaultBaseURL(AIProviderKind::anthropic));
}

}  // namespace
