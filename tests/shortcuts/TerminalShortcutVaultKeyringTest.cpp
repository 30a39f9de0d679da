// The vault key in the Secret Service of the test session.

#include "platform/Keychain.h"
#include "shortcuts/TerminalShortcutProtectedVault.h"
#include "shortcuts/TerminalShortcutStore.h"
#include "shortcuts/TerminalShortcutVaultKey.h"

#include "ShortcutTestSupport.h"
#include "TestFiles.h"
#include "TestKeyring.h"

#include <gtest/gtest.h>

namespace TerminalShortcutVaultKeyringTestCases {

const QString account = QStringLiteral("terminal-shortcut/0A0B0C0D-2222-4E5F-8A9B-ABCDEFABCDEF/6F1C1B0E-1111-4A3B-9C2D-0123456789AB");

// The tests share one keyring item for the key, so it is removed both before and after each of
// them. The vault file lives in the folder member, which is created anew for each test.
class VaultKeyringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestKeyring::isRunning()) << "no Secret Service on the session bus";
        ASSERT_TRUE(TerminalShortcutVaultKey::secretServiceAvailable());
        removeKey();
    }
    void TearDown() override
    {
        // Comes first because a test that stopped early may leave the keyring locked, and the key
        // could then not be removed.
        TestKeyring::unlock();
        removeKey();
        // Drops the key held in memory, which would otherwise outlive the item just removed and
        // reach the next test.
        TerminalShortcutVaultKey::forget();
    }

    static void removeKey() { Keychain::remove(TerminalShortcutVaultKey::keyringService(), TerminalShortcutVaultKey::keyringAccount()); }
    static Keychain::Result storedKey()
    {
        return Keychain::read(TerminalShortcutVaultKey::keyringService(), TerminalShortcutVaultKey::keyringAccount());
    }
    static void restart() { TerminalShortcutVaultKey::forget(); }

    ShortcutFolder folder;
    LogCapture log;
};

TEST_F(VaultKeyringTest, KeyLivesInTheKeyringAndNeverOnDisk)
{
    ASSERT_TRUE(TerminalShortcutProtectedVault::writeBytes("s3cr3t-pw\r", account));
    const Keychain::Result key = storedKey();
    ASSERT_TRUE(key.ok()) << key.errorText.toStdString();
    // The keyring holds the key as base64 text, which must decode to 32 bytes.
    EXPECT_EQ(QByteArray::fromBase64(key.data).size(), 32);
    EXPECT_FALSE(QFile::exists(TerminalShortcutVaultKey::keyFilePath()));
    EXPECT_EQ(fileMode(folder.file("protected-vault.json")), 0600);
    restart();
    EXPECT_EQ(TerminalShortcutProtectedVault::readBytes(account).bytes, QByteArray("s3cr3t-pw\r"));
    EXPECT_FALSE(folder.allBytes().contains("s3cr3t"));
    EXPECT_FALSE(log.contains("s3cr3t"));
    // The notice about a missing Secret Service belongs to the key file case and must not appear
    // here.
    EXPECT_FALSE(log.contains("no Secret Service"));
}

TEST_F(VaultKeyringTest, AMissingOrDamagedKeyIsReportedAndNeverReplacedWhileEntriesExist)
{
    ASSERT_TRUE(TerminalShortcutProtectedVault::writeBytes("s3cr3t-pw\r", account));
    // Kept in its stored base64 form, so it can be written back below without conversion.
    const QByteArray goodKey = storedKey().data;
    const QByteArray vault = TestFiles::read(folder.file("protected-vault.json"));

    // Pairs the expected error text with the damage. The damaged key is valid base64, but eight
    // characters with one pad give only five bytes instead of 32. The ASSERT in the last row
    // leaves only the lambda, so the loop goes on after it.
    const std::pair<const char *, std::function<void()>> damages[] = {
        {"missing from the keyring", [] { removeKey(); }},
        {"damaged", [] { Keychain::write(TerminalShortcutVaultKey::keyringService(), TerminalShortcutVaultKey::keyringAccount(), "c2hvcnQ="); }},
        {"keyring cannot be read", [] { ASSERT_TRUE(TestKeyring::lock()); }},
    };
    for (const auto &[reported, damage] : damages) {
        SCOPED_TRACE(reported);
        damage();
        restart();
        const TerminalShortcutProtectedVault::Lookup lookup = TerminalShortcutProtectedVault::readBytes(account);
        EXPECT_TRUE(lookup.failed);
        EXPECT_TRUE(lookup.error.contains(QLatin1String(reported))) << lookup.error.toStdString();
        // Even an unrelated account is refused: sealing it would take a new key, and the existing
        // entry could not be opened with that one.
        EXPECT_FALSE(TerminalShortcutProtectedVault::writeBytes("other", QStringLiteral("terminal-shortcut/x/y")));
        EXPECT_EQ(TestFiles::read(folder.file("protected-vault.json")), vault);
        // A keyring that is present but unusable must not lead to a key file on disk.
        EXPECT_FALSE(QFile::exists(TerminalShortcutVaultKey::keyFilePath()));

        // Needed before the key is written back, since the last case locks the keyring.
        TestKeyring::unlock();
        Keychain::write(TerminalShortcutVaultKey::keyringService(), TerminalShortcutVaultKey::keyringAccount(), goodKey);
        restart();
        EXPECT_EQ(TerminalShortcutProtectedVault::readBytes(account).bytes, QByteArray("s3cr3t-pw\r"));
    }
}

TEST_F(VaultKeyringTest, AKeyFileOfARunWithoutKeyringMovesIntoIt)
{
    // A recognisable key of the right length, so the check below can tell it from a newly made
    // one.
    const QByteArray key(32, 'q');
    TestFiles::write(TerminalShortcutVaultKey::keyFilePath(), key);
    restart();
    ASSERT_TRUE(TerminalShortcutProtectedVault::writeBytes("moved\r", account));
    // The same key has to arrive in the keyring, since entries sealed with it could not be opened
    // with another. Only then is the file no longer needed.
    EXPECT_EQ(QByteArray::fromBase64(storedKey().data), key);
    EXPECT_FALSE(QFile::exists(TerminalShortcutVaultKey::keyFilePath()));
}

}  // namespace TerminalShortcutVaultKeyringTestCases
