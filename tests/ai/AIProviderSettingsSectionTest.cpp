#include "LoopbackOnlyNetwork.h"
#include "ProviderTestServer.h"
#include "TestKeyring.h"

#include "ai/AIProviderSettingsModel.h"
#include "ai/views/AIProviderChoiceView.h"
#include "ai/views/AIProviderSettingsSection.h"
#include "platform/Keychain.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "preferences/TerminalProfileStore.h"
#include "settings/SettingsNavigation.h"
#include "settings/SettingsWindowSession.h"
#include "settings/views/SettingsView.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using Response = ProviderTestServer::Response;

// The AI page of the settings window, edited with real clicks and keys; keys in the real
// Secret Service, a loopback provider and account service.
class AIProviderSettingsSectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestKeyring::isRunning());
        UserDefaults::standard().setString(HalvonBrowserLoginConnector::originKey, account.baseURL());
        defaults = std::make_unique<UserDefaults>(folder.filePath("defaults.json"));
        preferences = std::make_unique<TerminalPreferences>(*defaults);
        profiles = std::make_unique<TerminalProfileStore>(*defaults);
        preferences->setAiProvider(AIProviderKind::llamaServer);
        preferences->setAiBaseURL(provider.baseURL("/v1"));
        provider.respond(Response::json(200, R"({"data":[{"id":"qwen"},{"id":"llama"}]})"));
        view = std::make_unique<SettingsView>(*preferences, *profiles, session);
        view->setFixedSize(SettingsView::contentSize);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->navigation().setSelectedTab(SettingsTab::ai);
        section = qobject_cast<AIProviderSettingsSection *>(view->currentPage());
        ASSERT_TRUE(section);
        section->model().setNetwork(&network);
        section->model().setBrowserOpener([](const QUrl &) { return true; });
    }

    void TearDown() override
    {
        view.reset();
        for (const AIProviderKind kind : allCases<AIProviderKind>())
            Keychain::remove(TerminalPreferences::aiCredentialService(), TerminalPreferences::aiCredentialAccount(kind));
    }

    AIProviderChoiceView *tile(AIProviderKind kind) const
    {
        for (AIProviderChoiceView *tile : section->providerTiles())
            if (tile->provider() == kind)
                return tile;
        return nullptr;
    }

    QTemporaryDir folder;
    ProviderTestServer provider;
    ProviderTestServer account;
    LoopbackOnlyNetwork network;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<TerminalPreferences> preferences;
    std::unique_ptr<TerminalProfileStore> profiles;
    SettingsWindowSession session;
    std::unique_ptr<SettingsView> view;
    AIProviderSettingsSection *section = nullptr;
};

TEST_F(AIProviderSettingsSectionTest, ShowsEveryProviderAndTheModelsOfTheChosenOne)
{
    ASSERT_EQ(section->providerTiles().size(), 9);
    EXPECT_TRUE(tile(AIProviderKind::llamaServer)->isSelected());
    EXPECT_FALSE(tile(AIProviderKind::openAI)->isSelected());
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->modelChips().size() == 2; }, 60000));
    EXPECT_EQ(section->modelChips().at(0)->text(), "llama");
    QTest::mouseClick(section->modelChips().at(1), Qt::LeftButton);
    EXPECT_EQ(preferences->aiModel(), "qwen");
    EXPECT_EQ(section->statusLabel()->text(), L10n::format("settings.ai.models.selected", QStringLiteral("qwen")));
    EXPECT_EQ(section->modelField()->text(), "qwen");
    EXPECT_FALSE(section->customNameField()->isVisibleTo(section));
    EXPECT_TRUE(section->presetButtons().isEmpty() || !section->presetButtons().first()->isVisibleTo(section));
}

TEST_F(AIProviderSettingsSectionTest, TilesSwitchTheProviderAndItsFields)
{
    QTest::mouseClick(tile(AIProviderKind::azureOpenAI), Qt::LeftButton);
    EXPECT_EQ(preferences->aiProvider(), AIProviderKind::azureOpenAI);
    EXPECT_EQ(section->modelMessageLabel()->text(), L10n::string("settings.ai.models.azure_unavailable"));
    EXPECT_FALSE(section->refreshModelsButton()->isEnabled());

    QTest::mouseClick(tile(AIProviderKind::custom), Qt::LeftButton);
    EXPECT_TRUE(section->customNameField()->isVisibleTo(section));
    section->customNameField()->setFocus();
    QTest::keyClicks(section->customNameField(), "Team LLM");
    EXPECT_EQ(preferences->aiCustomProviderName(), "Team LLM");

    QTest::mouseClick(tile(AIProviderKind::halvon), Qt::LeftButton);
    ASSERT_EQ(section->presetButtons().size(), 2);
    EXPECT_TRUE(section->presetButtons().at(0)->isChecked());
    QTest::mouseClick(section->presetButtons().at(1), Qt::LeftButton);
    EXPECT_EQ(preferences->aiBaseURL(), baseURLPresets(AIProviderKind::halvon).at(1).url);
    EXPECT_EQ(section->baseURLField()->text(), preferences->aiBaseURL());
    section->baseURLField()->setFocus();
    QTest::keyClicks(section->baseURLField(), "/x");
    EXPECT_FALSE(section->presetButtons().at(0)->isChecked());
    EXPECT_FALSE(section->presetButtons().at(1)->isChecked()) << "no segment for a typed address";
}

TEST_F(AIProviderSettingsSectionTest, TheKeyIsSavedAndClearedThroughTheButtons)
{
    QTest::mouseClick(tile(AIProviderKind::openAI), Qt::LeftButton);
    preferences->setAiBaseURL(provider.baseURL("/v1"));
    EXPECT_FALSE(section->saveKeyButton()->isEnabled());
    EXPECT_FALSE(section->clearKeyButton()->isEnabled());
    section->apiKeyField()->setFocus();
    QTest::keyClicks(section->apiKeyField(), "sk-typed-in-the-page");
    EXPECT_EQ(section->apiKeyField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(session.aiAPIKeyDraft(), "sk-typed-in-the-page") << "the draft lives in the window's session";
    ASSERT_TRUE(section->saveKeyButton()->isEnabled());
    QTest::mouseClick(section->saveKeyButton(), Qt::LeftButton);
    EXPECT_EQ(preferences->aiAPIKey(), "sk-typed-in-the-page");
    EXPECT_TRUE(section->apiKeyField()->text().isEmpty());
    EXPECT_TRUE(session.aiAPIKeyDraft().isEmpty());
    EXPECT_EQ(section->statusLabel()->text(), L10n::string("settings.ai.api_key.save_success"));
    EXPECT_EQ(section->apiKeyField()->placeholderText(), L10n::string("settings.ai.api_key.placeholder.saved"));
    EXPECT_TRUE(section->clearKeyButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([this] { return section->modelChips().size() == 2; }, 60000));
    // The page's first, silent discovery (llama-server, no key) may reach the server last.
    QList<QByteArray> keys;
    for (const ProviderTestServer::Request &request : provider.requests())
        keys.append(request.header("authorization"));
    EXPECT_TRUE(keys.contains("Bearer sk-typed-in-the-page"));

    QTest::mouseClick(section->clearKeyButton(), Qt::LeftButton);
    EXPECT_FALSE(preferences->hasAIAPIKey());
    EXPECT_EQ(section->statusLabel()->text(), L10n::string("settings.ai.api_key.clear_success"));
    EXPECT_EQ(section->apiKeyField()->placeholderText(), L10n::string("settings.ai.api_key.placeholder"));
    EXPECT_FALSE(section->clearKeyButton()->isEnabled());
}

TEST_F(AIProviderSettingsSectionTest, TheAccountCardWaitsAfterConnectAndStopsWhenThePageHides)
{
    account.respond(Response::json(200, R"({"status":"pending"})"));
    EXPECT_EQ(section->connectButton()->text(), L10n::string("settings.ai.halvon.connect.open"));
    QTest::mouseClick(section->connectButton(), Qt::LeftButton);
    EXPECT_EQ(section->connectButton()->text(), L10n::string("settings.ai.halvon.connect.waiting"));
    EXPECT_EQ(section->loginMessageLabel()->text(), L10n::string("settings.ai.halvon.connect.waiting_detail"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !account.requests().isEmpty(); }, 60000));
    view->navigation().setSelectedTab(SettingsTab::tools);
    EXPECT_FALSE(section->model().isWatchingLogin()) << "leaving the page stops the link";
    view->navigation().setSelectedTab(SettingsTab::ai);
    EXPECT_EQ(section->connectButton()->text(), L10n::string("settings.ai.halvon.connect.open"));
    EXPECT_TRUE(section->loginMessageLabel()->text().isEmpty());
}

}  // namespace
