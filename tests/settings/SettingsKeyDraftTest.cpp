// The AI key draft stored by Escape, against the real Secret Service of the test session.
#include "TestKeyring.h"

#include "platform/Keychain.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalPreferences.h"
#include "settings/SettingsWindowSession.h"
#include "settings/views/SettingsWindow.h"
#include "settings/views/SettingsWindowOpener.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

namespace {

// Each test gets its own preferences file in a temporary folder and opens the settings window on
// it. The window and session pointers come from the opener and are not owned here.
class SettingsKeyDraftTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestKeyring::isRunning()) << "no Secret Service on the session bus";
        m_defaults = std::make_unique<UserDefaults>(m_folder.filePath("defaults.json"));
        m_preferences = std::make_unique<TerminalPreferences>(*m_defaults);
        m_preferences->setAiProvider(AIProviderKind::openAI);
        SettingsWindowOpener::open(*m_preferences);
        m_window = SettingsWindowOpener::window();
        m_session = SettingsWindowOpener::session();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
    }
    void TearDown() override
    {
        // A test may end early with the keyring still locked, so it is unlocked before the key is
        // deleted. The keyring outlives the temporary folder, and a key left in it would break the
        // next test's expectation of an empty one.
        TestKeyring::unlock();
        m_preferences->deleteAIAPIKey();
        m_preferences.reset();
    }

    // Declared first and so destroyed last: the defaults file lives in this folder, and the
    // preferences are built on the defaults.
    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<TerminalPreferences> m_preferences;
    SettingsWindow *m_window = nullptr;
    SettingsWindowSession *m_session = nullptr;
};

TEST_F(SettingsKeyDraftTest, EscapeStoresTheTrimmedKeyThenCloses)
{
    m_session->setAiAPIKeyDraft("  sk-typed\n");
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->isHidden(); }));
    EXPECT_EQ(m_preferences->aiAPIKey(), "sk-typed");
    EXPECT_EQ(m_session->aiAPIKeyDraft(), "");
    EXPECT_EQ(m_session->aiStatusMessage(), L10n::string("settings.ai.api_key.save_success"));

    SettingsWindowOpener::open(*m_preferences);
    EXPECT_EQ(m_session->aiStatusMessage(), L10n::string("settings.ai.api_key.save_success"))
        << "the status line survives closing";
}

TEST_F(SettingsKeyDraftTest, EscapeKeepsTheWindowAndTheDraftWhenTheKeyCannotBeStored)
{
    ASSERT_TRUE(TestKeyring::lock());
    m_session->setAiAPIKeyDraft("sk-new");
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Escape);
    // The failure message is the sign that Escape was handled. The window is visible before the
    // key press too, so checking that alone would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] { return m_session->aiStatusMessage() == L10n::string("settings.ai.api_key.save_failed"); }));
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(m_session->aiAPIKeyDraft(), "sk-new");
    // The key is read with the keyring open, so an empty result means that nothing was stored, not
    // that it could not be read.
    ASSERT_TRUE(TestKeyring::unlock());
    EXPECT_EQ(m_preferences->aiAPIKey(), "");

    EXPECT_TRUE(m_session->commitAPIKeyDraft(*m_preferences)) << "the same commit works once the keyring opens";
    EXPECT_EQ(m_preferences->aiAPIKey(), "sk-new");
    EXPECT_TRUE(m_window->isVisible()) << "a commit by itself never closes the window";
}

}  // namespace
