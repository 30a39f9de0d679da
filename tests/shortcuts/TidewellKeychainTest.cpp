/*
 * Exercises the text wrapper over the desktop keyring against a running Secret Service; only the
 * last test switches to the in-memory store. Tests save through TidewellKeychain and then look
 * through Keychain directly where it matters what is really stored. A missing item, one that is
 * not UTF-8 and a locked one all read as empty text, so a test that must tell them apart needs the
 * Keychain status. TearDown clears both accounts under all services used, because the keyring
 * outlives the test.
 */
#include "platform/TidewellKeychain.h"

#include "platform/Keychain.h"

#include "TestKeyring.h"

#include <gtest/gtest.h>

namespace TidewellKeychainTestCases {

const QString account = QStringLiteral("ai-provider/openAI/api-key");

class TidewellKeychainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These tests run against the real keyring; without one they must fail, not skip.
        ASSERT_TRUE(TestKeyring::isRunning()) << "no Secret Service on the session bus";
        m_service = TestKeyring::serviceForCurrentTest();
    }

    void TearDown() override
    {
        // A test that stopped early may leave the in-memory store installed or the keyring locked.
        // Both are undone first, so the removals below reach their items.
        TidewellKeychain::uninstallInMemoryStore();
        TestKeyring::unlock();
        // Three services with two accounts each make six removals. Most tests create only some of
        // these items, so removing an absent one has to be harmless.
        for (const QString &service : {m_service, otherService(), TidewellKeychain::legacyCredentialService()}) {
            Keychain::remove(service, account);
            Keychain::remove(service, otherAccount());
        }
    }

    // Derived from the test's own service name, so TearDown can find these items without keeping a
    // list.
    QString otherService() const { return m_service + QStringLiteral(".other"); }
    static QString otherAccount() { return QStringLiteral("ai-provider/anthropic/api-key"); }
    // What the keyring itself holds, bypassing the wrapper.
    QByteArray stored(const QString &service, const QString &name = account) const
    {
        return Keychain::read(service, name).data;
    }

    QString m_service;
};

struct TrimCase {
    const char *given;
    const char *kept;
};

TEST_F(TidewellKeychainTest, SavesTheTrimmedTextAndReadsItBack)
{
    // Trimming covers Unicode blanks as well, here U+00A0 in front and U+2003 behind, but keeps
    // the double blank inside a key. The rows share one account, so each save also has to replace
    // the value before it.
    const TrimCase cases[] = {
        {"  sk-live-123\n", "sk-live-123"},
        {"\t key with  inner blanks \r\n", "key with  inner blanks"},
        {"\u00a0ключ-✓-🔑\u2003", "ключ-✓-🔑"},
        {"replaced", "replaced"},
    };
    for (const TrimCase &row : cases) {
        ASSERT_TRUE(TidewellKeychain::save(QString::fromUtf8(row.given), account, m_service)) << row.given;
        EXPECT_EQ(TidewellKeychain::read(account, m_service), QString::fromUtf8(row.kept));
        // Compares the raw bytes, which shows that the text is stored as UTF-8 and already
        // trimmed, not trimmed on reading.
        EXPECT_EQ(stored(m_service), QByteArray(row.kept));
    }
}

TEST_F(TidewellKeychainTest, ABlankSaveDeletesTheItemAndItsLegacyItem)
{
    for (const char *blank : {"", "   ", "\n\t \r\n"}) {
        // Set up again for each blank, because the blank save of the round before has deleted
        // these items.
        ASSERT_TRUE(TidewellKeychain::save("current", account, m_service));
        ASSERT_TRUE(TidewellKeychain::saveLegacyCredential("legacy", account));
        ASSERT_TRUE(TidewellKeychain::save("kept", otherAccount(), m_service));

        // Clearing counts as a successful save and returns true.
        EXPECT_TRUE(TidewellKeychain::save(QString::fromUtf8(blank), account, m_service));
        EXPECT_EQ(TidewellKeychain::read(account, m_service), "");
        EXPECT_EQ(TidewellKeychain::readLegacyCredential(account), "");
        // Empty text from read() would also fit an item with an empty value. Only the NotFound
        // status proves that the item is gone.
        EXPECT_EQ(Keychain::read(m_service, account).status, Keychain::Status::NotFound);
        EXPECT_EQ(TidewellKeychain::read(otherAccount(), m_service), "kept");
    }
}

TEST_F(TidewellKeychainTest, MissingEmptyAndNonUtf8ItemsReadAsEmptyText)
{
    EXPECT_EQ(TidewellKeychain::read(account, m_service), "");
    ASSERT_TRUE(Keychain::write(m_service, account, QByteArray()).ok());
    EXPECT_EQ(TidewellKeychain::read(account, m_service), "");
    // 0xC3 opens a two-byte sequence, but 0x28 cannot continue it. The whole value is then
    // rejected, rather than returned with a replacement character in it.
    ASSERT_TRUE(Keychain::write(m_service, account, QByteArrayLiteral("sk-\xc3\x28-broken")).ok());
    EXPECT_EQ(TidewellKeychain::read(account, m_service), "");
}

TEST_F(TidewellKeychainTest, ServicesAndAccountsAreIndependentItems)
{
    // Three items, where each of the other two shares either the account or the service with the
    // first. Deleting the first must match on both.
    ASSERT_TRUE(TidewellKeychain::save("one", account, m_service));
    ASSERT_TRUE(TidewellKeychain::save("two", account, otherService()));
    ASSERT_TRUE(TidewellKeychain::save("three", otherAccount(), m_service));

    TidewellKeychain::deleteItem(account, m_service);
    EXPECT_EQ(TidewellKeychain::read(account, m_service), "");
    EXPECT_EQ(TidewellKeychain::read(account, otherService()), "two");
    EXPECT_EQ(TidewellKeychain::read(otherAccount(), m_service), "three");

    // Deleting what is already gone changes nothing.
    TidewellKeychain::deleteItem(account, m_service);
    EXPECT_EQ(TidewellKeychain::read(account, otherService()), "two");
}

TEST_F(TidewellKeychainTest, AFailedSaveKeepsTheOldValue)
{
    ASSERT_TRUE(TidewellKeychain::save("old-key", account, m_service));
    ASSERT_TRUE(TestKeyring::lock());

    // The wrapper has to report the failure, since the caller would otherwise believe the new key
    // is stored.
    EXPECT_FALSE(TidewellKeychain::save("new-key", account, m_service));
    EXPECT_EQ(TidewellKeychain::read(account, m_service), "");  // locked: nothing can be read

    ASSERT_TRUE(TestKeyring::unlock());
    // Shows that a save does not delete the old item before the new one is in place.
    EXPECT_EQ(TidewellKeychain::read(account, m_service), "old-key");
}

TEST_F(TidewellKeychainTest, LegacyCredentialsLiveUnderTheLegacyService)
{
    // If the two services were the same, the last read before the deletion would find the legacy
    // item.
    EXPECT_NE(TidewellKeychain::legacyCredentialService(), m_service);
    ASSERT_TRUE(TidewellKeychain::saveLegacyCredential(" legacy-key\n", account));
    // Legacy saves trim the text in the same way as ordinary ones.
    EXPECT_EQ(stored(TidewellKeychain::legacyCredentialService()), "legacy-key");
    EXPECT_EQ(TidewellKeychain::readLegacyCredential(account), "legacy-key");
    // A plain read does not fall back to the legacy item; callers have to ask for it by its own
    // method.
    EXPECT_EQ(TidewellKeychain::read(account, m_service), "");

    TidewellKeychain::deleteLegacyCredential(account);
    EXPECT_EQ(TidewellKeychain::readLegacyCredential(account), "");
}

TEST_F(TidewellKeychainTest, TheInMemoryStoreStandsInForTheKeyring)
{
    // Puts a value in the real keyring first. The empty read that follows then proves that the
    // in-memory store hides the keyring instead of falling through to it.
    ASSERT_TRUE(Keychain::write(m_service, account, "in-keyring").ok());
    TidewellKeychain::installInMemoryStore();

    EXPECT_EQ(TidewellKeychain::read(account, m_service), "");
    // The store follows the same rules as the keyring: text is trimmed and services are kept
    // apart.
    EXPECT_TRUE(TidewellKeychain::save("  in-memory \n", account, m_service));
    EXPECT_EQ(TidewellKeychain::read(account, m_service), "in-memory");
    EXPECT_EQ(TidewellKeychain::read(account, otherService()), "");
    TidewellKeychain::deleteItem(account, m_service);
    EXPECT_EQ(TidewellKeychain::read(account, m_service), "");
    EXPECT_TRUE(TidewellKeychain::save("again", account, m_service));

    // Installing again starts with an empty store, so the value "again" saved just before is gone.
    TidewellKeychain::installInMemoryStore();
    EXPECT_EQ(TidewellKeychain::read(account, m_service), "");

    // Reads past the wrapper while the store is still installed: none of the saves and deletes
    // above reached the keyring.
    EXPECT_EQ(stored(m_service), "in-keyring");
    TidewellKeychain::uninstallInMemoryStore();
    EXPECT_EQ(TidewellKeychain::read(account, m_service), "in-keyring");
}

}  // namespace TidewellKeychainTestCases
