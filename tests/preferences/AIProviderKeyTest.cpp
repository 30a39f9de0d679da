/*
 * Saves, reads, migrates and deletes API keys through TerminalPreferences and checks the outcome
 * in the real keyring. Every test gets fresh settings in a temporary folder, but the keyring
 * outlives the tests, so TearDown empties it. Both keyring items of a key, current and legacy, are
 * filed under the account of the selected provider, so switching the provider changes which key
 * the preferences see.
 */
#include "platform/Keychain.h"
#include "platform/TidewellKeychain.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"

#include "TestKeyring.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// The provider keys against the real Secret Service of the private test session.
class AIProviderKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failure here skips the test body, though TearDown still runs.
        ASSERT_TRUE(TestKeyring::isRunning()) << "no Secret Service on the session bus";
        m_defaults = std::make_unique<UserDefaults>(m_folder.filePath("defaults.json"));
        m_preferences = std::make_unique<TerminalPreferences>(*m_defaults);
        m_preferences->setAiProvider(AIProviderKind::openAI);
    }

    void TearDown() override
    {
        // A test that stops while the keyring is locked must not leave it locked for the removals
        // below or for the next test.
        TestKeyring::unlock();
        // Goes through all providers, because account() follows whichever one the test selected
        // last.
        for (const AIProviderKind provider : allCases<AIProviderKind>()) {
            Keychain::remove(TerminalPreferences::aiCredentialService(), TerminalPreferences::aiCredentialAccount(provider));
            TidewellKeychain::deleteLegacyCredential(TerminalPreferences::aiCredentialAccount(provider));
        }
    }

    QString account() const { return TerminalPreferences::aiCredentialAccount(m_preferences->aiProvider()); }
    QByteArray stored(const QString &service) const { return Keychain::read(service, account()).data; }

    // Members are destroyed from the bottom up: the preferences go before the defaults they were
    // built on, and the folder goes last.
    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<TerminalPreferences> m_preferences;
};

TEST_F(AIProviderKeyTest, KeysBelongToTheirProviderAndNeverReachTheDefaults)
{
    // Stored keys are found by these exact names; changing either string would orphan the keys
    // people already have.
    EXPECT_EQ(TerminalPreferences::aiCredentialService(), "app.tidewell.Tidewell.ai-credentials");
    EXPECT_EQ(account(), "ai-provider/openAI/api-key");
    QSignalSpy changed(m_preferences.get(), &TerminalPreferences::aiAPIKeyChanged);
    EXPECT_TRUE(m_preferences->saveAIAPIKey("  sk-openai-1\n"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m_preferences->aiAPIKey(), "sk-openai-1");

    m_preferences->setAiProvider(AIProviderKind::anthropic);
    EXPECT_FALSE(m_preferences->hasAIAPIKey());
    m_preferences->setAiProvider(AIProviderKind::openAI);
    EXPECT_EQ(m_preferences->aiAPIKey(), "sk-openai-1");

    // The file may lag behind the settings; without the wait the search could pass on an old file.
    UserDefaults::waitUntilWritten();
    QFile file(m_defaults->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("sk-openai-1"));
}

TEST_F(AIProviderKeyTest, ALegacyKeyMovesToTheCurrentItemOnFirstRead)
{
    ASSERT_TRUE(TidewellKeychain::saveLegacyCredential("sk-legacy", account()));
    EXPECT_EQ(m_preferences->aiAPIKey(), "sk-legacy");
    EXPECT_EQ(stored(TerminalPreferences::aiCredentialService()), "sk-legacy");
    EXPECT_EQ(stored(TidewellKeychain::legacyCredentialService()), "");
    // The legacy item is gone by now, so this read is served by the current item.
    EXPECT_EQ(m_preferences->aiAPIKey(), "sk-legacy");
}

TEST_F(AIProviderKeyTest, ABlankSaveRemovesTheLegacyKeyAsWell)
{
    ASSERT_TRUE(TidewellKeychain::saveLegacyCredential("sk-legacy", account()));
    // False here means that no key is stored, not that the removal failed.
    EXPECT_FALSE(m_preferences->saveAIAPIKey("   "));
    EXPECT_FALSE(m_preferences->hasAIAPIKey()) << "a cleared key must not come back from the legacy item";
    EXPECT_EQ(stored(TidewellKeychain::legacyCredentialService()), "");
}

TEST_F(AIProviderKeyTest, AFailedSaveKeepsTheOldKey)
{
    ASSERT_TRUE(m_preferences->saveAIAPIKey("sk-old"));
    ASSERT_TRUE(TestKeyring::lock());
    EXPECT_FALSE(m_preferences->saveAIAPIKey("sk-new"));
    ASSERT_TRUE(TestKeyring::unlock());
    EXPECT_EQ(m_preferences->aiAPIKey(), "sk-old");
}

TEST_F(AIProviderKeyTest, DeleteRemovesTheCurrentAndTheLegacyItem)
{
    ASSERT_TRUE(m_preferences->saveAIAPIKey("sk-current"));
    ASSERT_TRUE(TidewellKeychain::saveLegacyCredential("sk-legacy", account()));
    // The spy starts after the save, which emits the signal too; removing two items must still
    // emit it once.
    QSignalSpy changed(m_preferences.get(), &TerminalPreferences::aiAPIKeyChanged);
    m_preferences->deleteAIAPIKey();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(m_preferences->aiAPIKey(), "");
    EXPECT_EQ(stored(TidewellKeychain::legacyCredentialService()), "");
}

TEST_F(AIProviderKeyTest, DisplayNamePrefersATrimmedCustomName)
{
    m_preferences->setAiCustomProviderName("  Lab Gateway \n");
    EXPECT_EQ(m_preferences->aiProviderDisplayName(), localizedName(AIProviderKind::openAI));
    m_preferences->setAiProvider(AIProviderKind::custom);
    EXPECT_EQ(m_preferences->aiProviderDisplayName(), "Lab Gateway");
    m_preferences->setAiCustomProviderName(" ");
    EXPECT_EQ(m_preferences->aiProviderDisplayName(), localizedName(AIProviderKind::custom));
}

}  // namespace
