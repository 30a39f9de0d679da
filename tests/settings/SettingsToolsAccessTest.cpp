// Pairing and revoking the command-line client on the tools page, against the real Secret
// Service of the test session.
#include "SettingsViewFixture.h"
#include "TestKeyring.h"

#include "automation/TerminalToolAccess.h"
#include "automation/TerminalToolPaths.h"
#include "automation/TidewellCLIInstaller.h"
#include "platform/L10n.h"
#include "platform/TidewellKeychain.h"
#include "settings/views/SettingsCodeBlock.h"
#include "settings/views/SettingsCodeRow.h"
#include "settings/views/SettingsSidebar.h"
#include "settings/views/SettingsTabRow.h"
#include "settings/views/SymbolLabel.h"
#include "settings/views/ToolsPage.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

namespace {

// These tests share one keyring entry, the token of the command-line client. It is revoked before
// and after each test, so each one starts unpaired and none leaves a token behind.
class SettingsToolsAccessTest : public SettingsViewFixture
{
protected:
    // The token is revoked before the base class sets up, so nothing made there can find a pairing
    // left by an earlier run that broke off.
    void SetUp() override
    {
        ASSERT_TRUE(TestKeyring::isRunning()) << "no Secret Service on the session bus";
        TerminalToolAccess::revoke(TerminalToolAccess::cliClientID());
        SettingsViewFixture::SetUp();
    }
    void TearDown() override
    {
        SettingsViewFixture::TearDown();
        TerminalToolAccess::revoke(TerminalToolAccess::cliClientID());
    }

    // Reads the keyring directly, past the page, so that a test can compare what the page claims
    // with what is stored. After a revoke it gives an empty string.
    static QString storedToken()
    {
        return TidewellKeychain::read(TerminalToolAccess::cliClientID(), TerminalToolAccess::keychainService());
    }
};

// Follows one pairing from start to end. At each stage the state text, the one visible button, the
// message and the keyring entry have to tell the same story.
TEST_F(SettingsToolsAccessTest, PairingAndRevokingSwapTheButtonAndTheState)
{
    auto *page = qobject_cast<ToolsPage *>(show(SettingsTab::tools));
    ASSERT_NE(page, nullptr);
    auto *pair = page->findChild<QPushButton *>("pairClient");
    auto *revoke = page->findChild<QPushButton *>("revokeClient");
    ASSERT_TRUE(pair && revoke);
    // The state label is found by its symbol, a lock or a seal, and looked up anew on each call
    // because the symbol may change with the state. An empty string means that no such label
    // exists, and no expected text matches it.
    const auto stateText = [page] {
        for (SymbolLabel *label : page->findChildren<SymbolLabel *>()) {
            if (label->symbolName() == "lock.fill" || label->symbolName() == "checkmark.seal.fill")
                return label->text();
        }
        return QString();
    };
    EXPECT_EQ(stateText(), L10n::string("settings.tools.client_unpaired"));
    EXPECT_TRUE(pair->isVisible());
    EXPECT_FALSE(revoke->isVisible());
    EXPECT_TRUE(page->accessMessage().isEmpty());

    QTest::mouseClick(pair, Qt::LeftButton);
    EXPECT_TRUE(page->isClientPaired());
    EXPECT_EQ(stateText(), L10n::string("settings.tools.client_paired"));
    EXPECT_TRUE(revoke->isVisible());
    EXPECT_FALSE(pair->isVisible());
    EXPECT_EQ(page->accessMessage(), L10n::string("settings.tools.client_pair_success"));
    // The token went to the keyring and is never shown.
    const QString token = storedToken();
    // The length is asserted before the search through the labels, since every text contains an
    // empty string and the loop would then fail for the wrong reason.
    ASSERT_EQ(token.size(), 64);
    for (QLabel *label : page->findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains(token));
    EXPECT_TRUE(TerminalToolAccess::verify(TerminalToolAccess::cliClientID(), token));

    QTest::mouseClick(revoke, Qt::LeftButton);
    EXPECT_FALSE(page->isClientPaired());
    EXPECT_EQ(stateText(), L10n::string("settings.tools.client_unpaired"));
    EXPECT_EQ(page->accessMessage(), L10n::string("settings.tools.client_revoked"));
    EXPECT_TRUE(storedToken().isEmpty());
    // The old token is kept from before the revoke, so this shows that it is refused now, not just
    // that it was deleted.
    EXPECT_FALSE(TerminalToolAccess::verify(TerminalToolAccess::cliClientID(), token));
}

TEST_F(SettingsToolsAccessTest, AFailedPairingKeepsThePairButton)
{
    auto *page = qobject_cast<ToolsPage *>(show(SettingsTab::tools));
    ASSERT_NE(page, nullptr);
    // With the keyring locked the new token cannot be stored, which makes the pairing fail.
    ASSERT_TRUE(TestKeyring::lock());
    QTest::mouseClick(page->findChild<QPushButton *>("pairClient"), Qt::LeftButton);
    // Unlocked before the checks, so that the keyring is open again for the teardown and the next
    // tests whatever they find.
    TestKeyring::unlock();
    EXPECT_FALSE(page->isClientPaired());
    EXPECT_EQ(page->accessMessage(), L10n::string("settings.tools.client_pair_failed"));
    EXPECT_TRUE(page->findChild<QPushButton *>("pairClient")->isVisible());
}

// The expected paths come from the same functions that the tool code offers, so the test checks
// that they are shown and not where they lie.
TEST_F(SettingsToolsAccessTest, ThePageShowsWhereTheToolFilesAndTheAuditLogAre)
{
    QWidget *page = show(SettingsTab::tools);
    QStringList values;
    for (SettingsCodeRow *row : page->findChildren<SettingsCodeRow *>())
        values.append(row->valueLabel()->text());
    EXPECT_TRUE(values.contains(TerminalToolAccess::auditLogPath()));
    EXPECT_TRUE(values.contains(TerminalToolPaths::rootPath()));
}

// Takes the install button through a failure and then a success. The state label has to follow
// what is on disk, while the message tells how the last action went.
TEST_F(SettingsToolsAccessTest, TheClientIsInstalledAndItsPathCopiedFromThePage)
{
    // Removes the whole .local folder of the home directory the test runs with, so the client
    // starts out as not installed.
    QDir(QDir::homePath() + "/.local").removeRecursively();
    auto *page = qobject_cast<ToolsPage *>(show(SettingsTab::tools));
    ASSERT_NE(page, nullptr);
    auto *install = page->findChild<QPushButton *>("installClient");
    auto *copyPath = page->findChild<QPushButton *>("copyClientPath");
    auto *state = page->findChild<SymbolLabel *>("installState");
    ASSERT_TRUE(install && copyPath && state);
    EXPECT_EQ(state->text(), L10n::string("settings.tools.not_installed"));
    EXPECT_TRUE(page->cliInstallMessage().isEmpty());
    bool showsPath = false;
    for (SettingsCodeRow *row : page->findChildren<SettingsCodeRow *>())
        showsPath = showsPath || row->valueLabel()->text() == TidewellCLIInstaller::installPath();
    EXPECT_TRUE(showsPath);

    // A folder in the way: the failure is reported and nothing counts as installed.
    ASSERT_TRUE(QDir().mkpath(TidewellCLIInstaller::installPath()));
    QTest::mouseClick(install, Qt::LeftButton);
    // Formatting the message with an empty argument leaves its fixed beginning. Only that is
    // compared, because the reason that follows depends on the error.
    EXPECT_TRUE(page->cliInstallMessage().startsWith(L10n::format("settings.tools.install_failed", QString()))) << page->cliInstallMessage().toStdString();
    EXPECT_EQ(state->text(), L10n::string("settings.tools.not_installed"));
    // The folder has to go before the second attempt, which would otherwise fail in the same way.
    ASSERT_TRUE(QDir(TidewellCLIInstaller::installPath()).removeRecursively());

    QTest::mouseClick(install, Qt::LeftButton);
    EXPECT_EQ(page->cliInstallMessage(), L10n::format("settings.tools.install_success", TidewellCLIInstaller::installPath()));
    EXPECT_EQ(state->text(), L10n::string("settings.tools.installed"));
    EXPECT_TRUE(TidewellCLIInstaller::isInstalled());

    QTest::mouseClick(copyPath, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), TidewellCLIInstaller::installPath());
    // Copying uses the same message line as installing, so its text replaces the install result.
    EXPECT_EQ(page->cliInstallMessage(), L10n::format("settings.tools.copy_path_success", TidewellCLIInstaller::installPath()));

    // The examples are shown verbatim, each with its own copy button.
    QStringList blocks;
    for (SettingsCodeBlock *block : page->findChildren<SettingsCodeBlock *>())
        blocks.append(block->text());
    // The whole list is compared, so the order of the three blocks counts and a fourth one would
    // fail.
    EXPECT_EQ(blocks, (QStringList{L10n::string("settings.tools.command_examples"), L10n::string("settings.tools.mcp_config"),
                                   L10n::string("settings.tools.applescript_examples")}));
}

// The client can be removed (or put back) outside the app: coming back to the page, by a click
// in the sidebar or by bringing the settings window forward, shows the state of that moment.
TEST_F(SettingsToolsAccessTest, ThePageReadsTheInstallStateEachTimeItShows)
{
    QDir(QDir::homePath() + "/.local").removeRecursively();
    // Finds a sidebar row by its page, so that this test can change pages with real clicks as a
    // person would.
    const auto rowOf = [this](SettingsTab tab) {
        for (SettingsTabRow *row : view().sidebar()->rows())
            if (row->tab() == tab)
                return row;
        // Both returns of the lambda need the same type for it to be deduced, so the null pointer
        // is cast.
        return static_cast<SettingsTabRow *>(nullptr);
    };
    QTest::mouseClick(rowOf(SettingsTab::tools), Qt::LeftButton);
    auto *page = qobject_cast<ToolsPage *>(view().currentPage());
    ASSERT_NE(page, nullptr);
    auto *state = page->findChild<SymbolLabel *>("installState");
    ASSERT_NE(state, nullptr);
    QTest::mouseClick(page->findChild<QPushButton *>("installClient"), Qt::LeftButton);
    ASSERT_EQ(state->text(), L10n::string("settings.tools.installed"));

    // Removed while another page shows: back on the page it reads "not installed".
    QTest::mouseClick(rowOf(SettingsTab::glass), Qt::LeftButton);
    // Deleted behind the page's back: the page gets no call about it and can only find out by
    // looking again.
    ASSERT_TRUE(QFile::remove(TidewellCLIInstaller::installPath()));
    QTest::mouseClick(rowOf(SettingsTab::tools), Qt::LeftButton);
    // It has to be the same page object as before. That shows the state was read again on an
    // existing page, not by building a new one, and it keeps the state pointer valid.
    ASSERT_EQ(view().currentPage(), page);
    EXPECT_EQ(state->text(), L10n::string("settings.tools.not_installed"));
    EXPECT_EQ(state->symbolName(), "exclamationmark.circle");

    // Put back while another window has the focus: the settings coming forward shows it.
    QWidget other;
    other.show();
    other.activateWindow();
    // The other window must really be active first; otherwise bringing the settings forward would
    // change nothing and the page would have no reason to look again.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QString error;
    // Installs through the installer and not the page's button, so the page isn't told of it.
    ASSERT_TRUE(TidewellCLIInstaller::install(&error)) << error.toStdString();
    view().activateWindow();
    // The check waits until the settings window is active, since that is the event that makes the
    // visible page read the state. No page change is involved this time.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view()));
    EXPECT_EQ(state->text(), L10n::string("settings.tools.installed"));
}

}  // namespace
