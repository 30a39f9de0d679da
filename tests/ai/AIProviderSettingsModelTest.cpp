#include "LoopbackOnlyNetwork.h"
#include "ProviderTestServer.h"
#include "TestKeyring.h"

#include "ai/AIProviderSettingsModel.h"
#include "platform/Keychain.h"
#include "platform/L10n.h"
#include "platform/TidewellKeychain.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "settings/SettingsWindowSession.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

using Response = ProviderTestServer::Response;
using namespace HalvonBrowserLoginConnector;

// The AI page's model over real preferences, keys in the real Secret Service, a loopback
// provider and a loopback account service.
class AIProviderSettingsModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestKeyring::isRunning()) << "no Secret Service on the session bus";
        defaults = std::make_unique<UserDefaults>(folder.filePath("defaults.json"));
        defaults->setString(originKey, account.baseURL());
        preferences = std::make_unique<TerminalPreferences>(*defaults);
        preferences->setAiProvider(AIProviderKind::openAI);
        preferences->setAiBaseURL(provider.baseURL("/v1"));
        model = std::make_unique<AIProviderSettingsModel>(*preferences, *defaults);
        model->setNetwork(&network);
        model->setSaveAPIKeyHandler([this] {
            session.setAiAPIKeyDraft(model->apiKeyDraft());
            const bool stored = session.commitAPIKeyDraft(*preferences);
            model->setAPIKeyDraft(session.aiAPIKeyDraft());
            model->setStatusMessage(session.aiStatusMessage());
            return stored;
        });
        model->setBrowserOpener([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
        provider.setHandler([](const ProviderTestServer::Request &request) {
            if (request.path().endsWith("/models"))
                return Response::json(200, R"({"data":[{"id":"gpt-b"},{"id":"gpt-a"}]})");
            return Response::json(404, "{}");
        });
    }

    void TearDown() override
    {
        model.reset();
        for (const AIProviderKind kind : allCases<AIProviderKind>()) {
            Keychain::remove(TerminalPreferences::aiCredentialService(), TerminalPreferences::aiCredentialAccount(kind));
            TidewellKeychain::deleteLegacyCredential(TerminalPreferences::aiCredentialAccount(kind));
        }
    }

    bool waitForLoaded()
    {
        return QTest::qWaitFor([this] { return !model->isLoadingModels(); }, 60000);
    }

    QTemporaryDir folder;
    ProviderTestServer provider;
    ProviderTestServer account;
    LoopbackOnlyNetwork network;
    SettingsWindowSession session;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<TerminalPreferences> preferences;
    std::unique_ptr<AIProviderSettingsModel> model;
    QList<QUrl> opened;
};

TEST_F(AIProviderSettingsModelTest, ShowingThePageListsTheModelsWithTheStoredKey)
{
    model->pageShown();
    EXPECT_TRUE(provider.requests().isEmpty()) << "no key, no discovery";
    EXPECT_TRUE(model->modelDiscoveryMessage().isEmpty()) << "a silent refresh says nothing";

    ASSERT_TRUE(preferences->saveAIAPIKey("sk-stored"));
    model->pageShown();
    EXPECT_TRUE(model->isLoadingModels());
    ASSERT_TRUE(waitForLoaded());
    EXPECT_EQ(model->modelCandidates(), (QStringList{"gpt-a", "gpt-b"}));
    EXPECT_EQ(provider.requests().size(), 1);
    EXPECT_EQ(provider.requests().last().header("authorization"), "Bearer sk-stored");

    model->selectModel("gpt-a");
    EXPECT_EQ(preferences->aiModel(), "gpt-a");
    EXPECT_EQ(model->statusMessage(), L10n::format("settings.ai.models.selected", QStringLiteral("gpt-a")));
}

TEST_F(AIProviderSettingsModelTest, ARefreshSaysWhatIsMissing)
{
    preferences->setAiBaseURL("  ");
    model->refreshModels(true, true);
    EXPECT_EQ(model->modelDiscoveryMessage(), L10n::string("settings.ai.models.needs_key")) << "the key is asked first";
    model->setAPIKeyDraft(" sk-typed ");
    model->refreshModels(true, true);
    EXPECT_EQ(model->modelDiscoveryMessage(), L10n::string("settings.ai.models.needs_base_url"));

    model->selectProvider(AIProviderKind::azureOpenAI);
    EXPECT_EQ(model->modelDiscoveryMessage(), L10n::string("settings.ai.models.azure_unavailable"));
    EXPECT_TRUE(provider.requests().isEmpty());

    // A local server needs no key.
    model->selectProvider(AIProviderKind::llamaServer);
    preferences->setAiBaseURL(provider.baseURL("/v1"));
    model->refreshModels(true, true);
    ASSERT_TRUE(waitForLoaded());
    EXPECT_EQ(model->modelCandidates().size(), 2);
    EXPECT_FALSE(provider.requests().last().hasHeader("authorization"));
}

TEST_F(AIProviderSettingsModelTest, ATypedKeyIsTriedFirstAndNeverReachesAnotherProvider)
{
    model->setAPIKeyDraft("sk-draft-for-openai");
    model->refreshModels(true, true);
    ASSERT_TRUE(waitForLoaded());
    EXPECT_EQ(provider.requests().last().header("authorization"), "Bearer sk-draft-for-openai");

    ProviderTestServer other;
    model->selectProvider(AIProviderKind::openRouter);
    EXPECT_TRUE(model->apiKeyDraft().isEmpty()) << "the draft belonged to the old provider";
    preferences->setAiBaseURL(other.baseURL("/api/v1"));
    model->refreshModels(true, true);
    EXPECT_EQ(model->modelDiscoveryMessage(), L10n::string("settings.ai.models.needs_key"));
    QTest::qWait(AIProviderSettingsModel::discoverySettleDelay.count() + 300);
    EXPECT_TRUE(other.requests().isEmpty());
}

TEST_F(AIProviderSettingsModelTest, TypingABaseURLAsksOnceItSettles)
{
    ASSERT_TRUE(preferences->saveAIAPIKey("sk-stored"));
    const QString target = provider.baseURL("/v1");
    QElapsedTimer typing;
    typing.start();
    for (qsizetype length = target.size() - 4; length <= target.size(); ++length) {
        preferences->setAiBaseURL(target.left(length));
        EXPECT_TRUE(model->modelCandidates().isEmpty());
        QTest::qWait(50);
    }
    EXPECT_TRUE(provider.requests().isEmpty()) << "nothing per keystroke";
    ASSERT_TRUE(QTest::qWaitFor([this] { return !provider.requests().isEmpty(); }, 60000));
    EXPECT_GE(typing.elapsed(), AIProviderSettingsModel::discoverySettleDelay.count());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->modelCandidates().isEmpty(); }, 60000));
    EXPECT_EQ(provider.requests().size(), 1);
}

TEST_F(AIProviderSettingsModelTest, SaveStoresTheKeyInTheKeyringAndClearRemovesIt)
{
    model->setAPIKeyDraft("  sk-saved \n");
    model->saveAPIKeyDraft();
    EXPECT_EQ(preferences->aiAPIKey(), "sk-saved");
    EXPECT_TRUE(model->apiKeyDraft().isEmpty());
    EXPECT_EQ(model->statusMessage(), L10n::string("settings.ai.api_key.save_success"));
    ASSERT_TRUE(waitForLoaded());
    EXPECT_EQ(provider.requests().last().header("authorization"), "Bearer sk-saved");

    model->clearAPIKey();
    EXPECT_FALSE(preferences->hasAIAPIKey());
    EXPECT_EQ(model->statusMessage(), L10n::string("settings.ai.api_key.clear_success"));
    EXPECT_TRUE(model->modelCandidates().isEmpty());
}

TEST_F(AIProviderSettingsModelTest, TheAccountLinkPollsOnlyAfterConnectAndStoresTheKey)
{
    int polls = 0;
    account.setHandler([&polls](const ProviderTestServer::Request &) {
        ++polls;
        if (polls == 1)
            return Response::json(200, R"({"data":{"status":"pending"}})");
        if (polls == 2)
            return Response::json(503, "busy");
        return Response::json(200, R"({"data":{"status":"connected","api_key":"hk-from-account"}})");
    });
    model->pageShown();
    ASSERT_TRUE(model->loginRequest());
    EXPECT_FALSE(model->isWatchingLogin());
    QTest::qWait(300);
    EXPECT_TRUE(account.requests().isEmpty()) << "nothing is asked before the user presses connect";

    const LoginRequest request = *model->loginRequest();
    model->openBrowserLogin();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), request.url);
    EXPECT_FALSE(opened.first().toString(QUrl::FullyEncoded).contains(request.pairToken));
    EXPECT_TRUE(model->isWatchingLogin());
    EXPECT_EQ(model->loginMessage(), L10n::string("settings.ai.halvon.connect.waiting_detail"));

    const QString failed =
        L10n::format("settings.ai.halvon.connect.failed", QStringLiteral("Halvon request failed with HTTP 503."));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->loginMessage() == failed; }, 60000))
        << "a failed poll is shown and the watch goes on";
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->isWatchingLogin(); }, 60000));
    model->pageHidden();

    EXPECT_EQ(model->loginMessage(), L10n::string("settings.ai.halvon.connect.connected"));
    EXPECT_EQ(preferences->aiProvider(), AIProviderKind::halvon);
    EXPECT_EQ(preferences->aiBaseURL(), defaultBaseURL(AIProviderKind::halvon));
    EXPECT_EQ(preferences->aiModel(), defaultModel(AIProviderKind::halvon));
    EXPECT_EQ(preferences->aiAPIKey(), "hk-from-account");
    EXPECT_EQ(model->statusMessage(), L10n::string("settings.ai.api_key.save_success"));
    EXPECT_FALSE(model->loginRequest());
    for (const ProviderTestServer::Request &poll : account.requests()) {
        EXPECT_EQ(poll.header("authorization"), "Bearer " + request.pairToken.toUtf8());
        EXPECT_FALSE(poll.target.contains(request.pairToken.toUtf8()));
    }
    EXPECT_EQ(account.requests().size(), 3);
}

TEST_F(AIProviderSettingsModelTest, TheLinkEndsWhenTheServiceSaysSoOrThePageGoes)
{
    account.respond(Response::json(200, R"({"status":"expired"})"));
    model->pageShown();
    model->openBrowserLogin();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->isWatchingLogin(); }, 60000));
    EXPECT_EQ(model->loginMessage(), L10n::string("settings.ai.halvon.connect.expired"));

    account.respond(Response::json(200, R"({"status":"connected"})"));
    model->openBrowserLogin();
    EXPECT_EQ(opened.size(), 2) << "a new sign-in after the last one ended";
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model->isWatchingLogin(); }, 60000));
    EXPECT_EQ(model->loginMessage(), L10n::string("settings.ai.halvon.connect.missing_credentials"));
    EXPECT_EQ(preferences->aiProvider(), AIProviderKind::openAI);

    account.respond(Response::json(200, R"({"status":"pending"})"));
    model->openBrowserLogin();
    ASSERT_TRUE(QTest::qWaitFor([this] { return account.requests().size() >= 3; }, 60000));
    model->pageHidden();
    EXPECT_FALSE(model->isWatchingLogin());
    const qsizetype after = account.requests().size();
    QTest::qWait(AIProviderSettingsModel::loginPollInterval.count() + 500);
    EXPECT_EQ(account.requests().size(), after) << "leaving the page stops the polls";
}

}  // namespace
