// The vault where no Secret Service runs (this suite has no session bus): the key lives in
// its file beside the vault.

#include "platform/TidewellKeychain.h"
#include "shortcuts/TerminalShortcutProtectedVault.h"
#include "shortcuts/TerminalShortcutVaultKey.h"

#include "ShortcutTestSupport.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString account = QStringLiteral("terminal-shortcut/0A0B0C0D-2222-4E5F-8A9B-ABCDEFABCDEF/6F1C1B0E-1111-4A3B-9C2D-0123456789AB");
// Same shortcut, different step part. The last part need not be a UUID for the vault to accept the
// account.
const QString otherAccount = QStringLiteral("terminal-shortcut/0A0B0C0D-2222-4E5F-8A9B-ABCDEFABCDEF/OTHER");

// The vault and its key are real files in the test's folder, while the legacy keychain is replaced
// by an in-memory store. Log output is captured so tests can check both what is reported and what
// must not leak.
class VaultFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With a Secret Service present the key would go there and the key file checks would mean
        // nothing. On failure GoogleTest skips the test body but still runs TearDown.
        ASSERT_FALSE(TerminalShortcutVaultKey::secretServiceAvailable());
        TidewellKeychain::installInMemoryStore();
    }
    void TearDown() override { TidewellKeychain::uninstallInMemoryStore(); }

    // Parses the file again on each call, so it shows what is on disk now. A file that does not
    // parse gives an empty object.
    QJsonObject entries() const
    {
        return QJsonDocument::fromJson(TestFiles::read(folder.file("protected-vault.json"))).object().value("entries").toObject();
    }
    // A restart: the next operation reads the key again.
    static void restart() { TerminalShortcutVaultKey::forget(); }

    ShortcutFolder folder;
    LogCapture log;
};

TEST_F(VaultFileTest, FirstWriteCreatesPrivateKeyAndVaultFiles)
{
    ASSERT_TRUE(TerminalShortcutProtectedVault::writeBytes("hunter2\r", account));
    // Owner-only access: 0700 on the folder and 0600 on both files.
    EXPECT_EQ(fileMode(folder.path()), 0700);
    EXPECT_EQ(fileMode(folder.file("protected-vault.key")), 0600);
    EXPECT_EQ(fileMode(folder.file("protected-vault.json")), 0600);
    // The file holds the 32 raw key bytes, not a text form of them as the keyring does.
    EXPECT_EQ(TestFiles::read(folder.file("protected-vault.key")).size(), 32);
    const QJsonObject vault = QJsonDocument::fromJson(TestFiles::read(folder.file("protected-vault.json"))).object();
    EXPECT_EQ(vault.value("version").toInt(), 1);
    EXPECT_EQ(entries().keys(), QStringList{account});
    EXPECT_TRUE(log.contains("no Secret Service")) << log.text().toStdString();

    const QString first = entries().value(account).toString();
    ASSERT_TRUE(TerminalShortcutProtectedVault::writeBytes("hunter2\r", account));
    EXPECT_NE(entries().value(account).toString(), first);  // a fresh nonce each time
    restart();
    // After the restart the key can only come from its file, so this proves that the saved key is
    // the one the entry was sealed with.
    EXPECT_EQ(TerminalShortcutProtectedVault::readBytes(account).bytes, QByteArray("hunter2\r"));
    // The plain password may appear neither in the files of the folder nor in the log.
    EXPECT_FALSE(folder.allBytes().contains("hunter2"));
    EXPECT_FALSE(log.contains("hunter2"));
}

TEST_F(VaultFileTest, RefusesAccountsOutsideItsNamespace)
{
    EXPECT_FALSE(TerminalShortcutProtectedVault::writeBytes("x", QStringLiteral("ai-provider/openAI/api-key")));
    // The bare prefix with nothing after it names no entry and is refused as well.
    EXPECT_FALSE(TerminalShortcutProtectedVault::storeProtectedText("x", QStringLiteral("terminal-shortcut/"), false));
    // Plants a legacy item under the foreign account, so the refusals below cannot be explained by
    // there being nothing to find.
    TidewellKeychain::saveLegacyCredential(QStringLiteral("c2VjcmV0"), QStringLiteral("ai-provider/openAI/api-key"));
    EXPECT_FALSE(TerminalShortcutProtectedVault::readBytes(QStringLiteral("ai-provider/openAI/api-key")).bytes);
    EXPECT_FALSE(TerminalShortcutProtectedVault::hasStoredInput(QStringLiteral("ai-provider/openAI/api-key")));
}

// Every kind of damage is reported for what it is, and nothing that was stored is lost.
TEST_F(VaultFileTest, TamperingIsDetectedWithoutLosingEntries)
{
    ASSERT_TRUE(TerminalShortcutProtectedVault::writeBytes("hunter2\r", account));
    ASSERT_TRUE(TerminalShortcutProtectedVault::writeBytes("other\r", otherAccount));
    const QByteArray goodKey = TestFiles::read(folder.file("protected-vault.key"));
    const QByteArray goodVault = TestFiles::read(folder.file("protected-vault.json"));

    // The reported text is a fragment of the expected error. It also decides below whether the
    // vault file has to stay unchanged.
    struct Damage {
        const char *name;
        std::function<void()> apply;
        const char *reported;
    };
    const Damage damages[] = {
        {"flipped ciphertext byte",
         [&] {
             QJsonObject vault = QJsonDocument::fromJson(goodVault).object();
             QJsonObject members = vault.value("entries").toObject();
             QByteArray box = QByteArray::fromBase64(members.value(account).toString().toLatin1());
             // Flips the lowest bit of one byte. Length and base64 stay valid, so only the
             // authentication check can notice it.
             box[14] = char(box.at(14) ^ 0x01);
             members.insert(account, QString::fromLatin1(box.toBase64()));
             vault.insert("entries", members);
             TestFiles::write(folder.file("protected-vault.json"), QJsonDocument(vault).toJson());
         },
         "does not authenticate"},
        {"entry moved to another account",
         [&] {
             QJsonObject vault = QJsonDocument::fromJson(goodVault).object();
             QJsonObject members = vault.value("entries").toObject();
             // The moved entry is intact and sealed with the right key. It must still fail, so the
             // account has to be part of what is authenticated.
             members.insert(account, members.value(otherAccount));
             vault.insert("entries", members);
             TestFiles::write(folder.file("protected-vault.json"), QJsonDocument(vault).toJson());
         },
         "does not authenticate"},
        {"short key file", [&] { TestFiles::write(folder.file("protected-vault.key"), goodKey.left(31)); }, "holds 31 bytes"},
        {"missing key file", [&] { QFile::remove(folder.file("protected-vault.key")); }, "is missing"},
        {"other key", [&] { TestFiles::write(folder.file("protected-vault.key"), QByteArray(32, 'k')); }, "does not authenticate"},
    };
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.name);
        damage.apply();
        // Without this the key already in memory would be used and damage to the key file would go
        // unseen.
        restart();
        // Taken after the damage, because the point is that the damaged state itself is left
        // alone. A key created to stand in for the missing one would show up as a difference.
        const QByteArray keyBefore = TestFiles::read(folder.file("protected-vault.key"));
        const QByteArray vaultBefore = TestFiles::read(folder.file("protected-vault.json"));
        const TerminalShortcutProtectedVault::Lookup lookup = TerminalShortcutProtectedVault::readBytes(account);
        // Failure and absence are separate results: the entry exists but cannot be opened, so the
        // lookup fails and gives no bytes.
        EXPECT_TRUE(lookup.failed);
        EXPECT_FALSE(lookup.bytes);
        EXPECT_TRUE(lookup.error.contains(damage.reported)) << lookup.error.toStdString();
        EXPECT_TRUE(log.contains("Tidewell protected shortcut load failed: ")) << log.text().toStdString();

        // Playback gets the reason; nothing is deleted or replaced, not even by a write.
        QHash<QString, QByteArray> cache;
        TerminalShortcut shortcut;
        TerminalShortcutEvent event(QUuid::createUuid(), 0, {}, true, account, {});
        const auto resolution = TerminalShortcutProtectedVault::resolveProtectedBytes(shortcut, event, cache);
        EXPECT_FALSE(resolution.bytes);
        EXPECT_FALSE(resolution.error.isEmpty());
        // The result is not checked because it may differ by case: where the key file still holds
        // 32 bytes, a new entry can be sealed and added. What matters is that the old entry and
        // the key file survive.
        TerminalShortcutProtectedVault::writeBytes("new", QStringLiteral("terminal-shortcut/new/entry"));
        EXPECT_TRUE(TerminalShortcutProtectedVault::hasStoredInput(account));
        EXPECT_EQ(TestFiles::read(folder.file("protected-vault.key")), keyBefore);
        // Wrapped in QByteArray to compare the text, since two plain char pointers would be
        // compared by address. In the two remaining cases, a short or missing key file, the vault
        // file must not change at all.
        if (QByteArray(damage.reported) != "does not authenticate") {
            EXPECT_EQ(TestFiles::read(folder.file("protected-vault.json")), vaultBefore);
        }

        // Repaired, everything opens again.
        TestFiles::write(folder.file("protected-vault.key"), goodKey);
        // Also removes the extra entry a write may have added, so the next damage starts from the
        // same good pair of files.
        TestFiles::write(folder.file("protected-vault.json"), goodVault);
        restart();
        EXPECT_EQ(TerminalShortcutProtectedVault::readBytes(account).bytes, QByteArray("hunter2\r"));
        EXPECT_EQ(TerminalShortcutProtectedVault::readBytes(otherAccount).bytes, QByteArray("other\r"));
    }
}

TEST_F(VaultFileTest, UnreadableVaultFileIsNeverWrittenOver)
{
    // Stands for a vault whose entries cannot be listed. Saving over it would lose whatever could
    // still be recovered from it.
    TestFiles::write(folder.file("protected-vault.json"), "{ not json");
    EXPECT_FALSE(TerminalShortcutProtectedVault::writeBytes("x", account));
    TerminalShortcutProtectedVault::removeEntry(account);
    // With nothing referenced, a sweep of a readable vault would have every entry to drop. Here it
    // must leave the file alone, like the write and the removal before it.
    TerminalShortcutProtectedVault::sweepUnreferenced({});
    EXPECT_EQ(TestFiles::read(folder.file("protected-vault.json")), QByteArray("{ not json"));
    EXPECT_TRUE(log.contains("Tidewell protected shortcut save failed: "));
    EXPECT_TRUE(log.contains("Tidewell protected shortcut delete failed: "));
}

TEST_F(VaultFileTest, LegacyKeychainItemsMoveIntoTheVaultOnFirstUse)
{
    // Legacy items hold the bytes as base64 text, so the carriage return survives a store that
    // keeps trimmed text.
    TidewellKeychain::saveLegacyCredential(QString::fromLatin1(QByteArray("old-pass\r").toBase64()), account);
    TerminalShortcut shortcut;
    const TerminalShortcutEvent event(QUuid::createUuid(), 0, {}, true, account, {});
    QHash<QString, QByteArray> cache;
    // The vault has no entry yet, so the bytes come from the legacy item, and resolving also
    // writes them to the vault.
    EXPECT_EQ(TerminalShortcutProtectedVault::resolveProtectedBytes(shortcut, event, cache).bytes, QByteArray("old-pass\r"));
    // Reads the vault directly, without the cache, to show that the bytes were really stored.
    EXPECT_EQ(TerminalShortcutProtectedVault::readBytes(account).bytes, QByteArray("old-pass\r"));
    // The move is a copy: the legacy item is still there afterwards.
    EXPECT_FALSE(TidewellKeychain::readLegacyCredential(account).isEmpty());

    // A reference with nothing anywhere resolves to nothing, with a reason.
    const TerminalShortcutEvent missing(QUuid::createUuid(), 0, {}, true, otherAccount, {});
    const auto resolution = TerminalShortcutProtectedVault::resolveProtectedBytes(shortcut, missing, cache);
    EXPECT_FALSE(resolution.bytes);
    EXPECT_TRUE(resolution.error.contains(otherAccount));
}

TEST_F(VaultFileTest, PasswordPanelStoresClearsAndAsks)
{
    EXPECT_FALSE(TerminalShortcutProtectedVault::hasStoredInput(account));
    // The last argument asks for a trailing carriage return, so "abc" is stored as "abc\r". With
    // false the text is stored exactly as typed.
    EXPECT_TRUE(TerminalShortcutProtectedVault::storeProtectedText(QStringLiteral("abc"), account, true));
    EXPECT_EQ(TerminalShortcutProtectedVault::readBytes(account).bytes, QByteArray("abc\r"));
    // Blanks are a valid password here and must not be trimmed or taken as a request to clear.
    // This also overwrites the earlier entry.
    EXPECT_TRUE(TerminalShortcutProtectedVault::storeProtectedText(QStringLiteral("  "), account, false));
    EXPECT_EQ(TerminalShortcutProtectedVault::readBytes(account).bytes, QByteArray("  "));
    EXPECT_TRUE(TerminalShortcutProtectedVault::hasStoredInput(account));
    // Puts a legacy item beside the vault entry. Deleting has to remove both, or the next playback
    // could bring the old password back from the keychain.
    TidewellKeychain::saveLegacyCredential(QStringLiteral("eA=="), account);
    TerminalShortcutProtectedVault::deleteStoredInput(account);
    EXPECT_FALSE(TerminalShortcutProtectedVault::hasStoredInput(account));
    EXPECT_TRUE(TidewellKeychain::readLegacyCredential(account).isEmpty());
}

TEST_F(VaultFileTest, DeletesOnlyTheInputsAnEditRemoved)
{
    TerminalShortcut first = recordedWithPassword("one");
    // Has no reference of its own, so accountOf() supplies its account. It becomes step 2, after
    // the recorded password at step 1.
    first.events.append(TerminalShortcutEvent(QUuid::createUuid(), 0, {}, true, std::nullopt, "two\r"));
    const TerminalShortcut second = recordedWithPassword("three");
    for (const TerminalShortcut &shortcut : {first, second}) {
        for (const TerminalShortcutEvent &event : shortcut.events) {
            if (event.requiresEchoOff)
                TerminalShortcutProtectedVault::writeBytes(event.transientProtectedBytes, shortcut.accountOf(event));
        }
    }
    TerminalShortcut edited = first;
    edited.events.removeLast();
    // Takes the shortcuts before and after an edit. Only the removed step is in the first list and
    // not in the second, so three entries become two, and the second shortcut, which is in both,
    // keeps its own.
    TerminalShortcutProtectedVault::deleteRemovedProtectedInputs({first, second}, {edited, second});
    EXPECT_EQ(entries().size(), 2);
    EXPECT_FALSE(entries().contains(first.accountOf(first.events.at(2))));

    // Deletes by shortcut this time, which leaves just the first shortcut's remaining password.
    TerminalShortcutProtectedVault::deleteProtectedInputs(second);
    EXPECT_EQ(entries().keys(), QStringList{first.accountOf(first.events.at(1))});
}

}  // namespace
