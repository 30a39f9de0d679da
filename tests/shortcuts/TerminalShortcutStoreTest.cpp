/*
 * Checks what the store writes, reads back and refuses, together with the vault file that holds
 * the sealed passwords. Saving seals transient passwords under an account, writes the shortcuts
 * with a reference to it, and drops vault entries that are no longer needed. Loading brings back
 * references without the secrets, which have to be resolved through the vault. The tests often
 * read the files directly, so they see what is on disk and not what load() makes of it.
 */
#include "platform/TidewellKeychain.h"
#include "shortcuts/TerminalShortcutProtectedVault.h"
#include "shortcuts/TerminalShortcutStore.h"

#include "ShortcutTestSupport.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QDateTime base = QDateTime::fromString(QStringLiteral("2026-03-01T09:30:00Z"), Qt::ISODate);

class ShortcutStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { TidewellKeychain::installInMemoryStore(); }
    void TearDown() override { TidewellKeychain::uninstallInMemoryStore(); }

    // Goes around load(), so sorting, limits and repairs done while loading cannot hide what the
    // file holds. Text that does not parse as an array gives an empty one.
    QJsonArray storedArray() const { return QJsonDocument::fromJson(TestFiles::read(TerminalShortcutStore::filePath())).array(); }
    // The keys are the accounts that steps refer to, and the values are the sealed inputs.
    QJsonObject vaultEntries() const
    {
        return QJsonDocument::fromJson(TestFiles::read(folder.file("protected-vault.json"))).object().value("entries").toObject();
    }

    ShortcutFolder folder;
    LogCapture log;
};

TEST_F(ShortcutStoreTest, LoadingWithoutFilesCreatesNothing)
{
    const TerminalShortcutStore::Loaded loaded = TerminalShortcutStore::load();
    EXPECT_TRUE(loaded.shortcuts.isEmpty());
    EXPECT_TRUE(loaded.problem.isEmpty());
    // Even the folder must not appear: loading is a pure read when there is nothing to load.
    EXPECT_FALSE(QDir(folder.path()).exists());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(ShortcutStoreTest, SavingSealsThePasswordAndKeepsItOutOfEveryFileAndLog)
{
    const TerminalShortcut recorded = recordedWithPassword("correct horse battery", base);
    ASSERT_TRUE(TerminalShortcutStore::save({recorded}));
    EXPECT_EQ(fileMode(folder.path()), 0700);
    EXPECT_EQ(fileMode(TerminalShortcutStore::filePath()), 0600);
    EXPECT_EQ(fileMode(folder.file("protected-vault.json")), 0600);

    // Step 0 is the plain "sudo true", so the password is at index 1.
    const QJsonObject step = storedArray().at(0).toObject().value("events").toArray().at(1).toObject();
    // The account is derived from the IDs of the macro and the step, so repeated saves of the same
    // recording reach the same vault entry.
    const QString account = TerminalShortcut::defaultAccount(recorded.id, recorded.events.at(1).id);
    EXPECT_EQ(step.value("requiresEchoOff").toBool(), true);
    EXPECT_EQ(step.value("bytes").toArray(), QJsonArray());
    EXPECT_FALSE(step.contains("text"));
    EXPECT_EQ(step.value("protectedBytesReference").toString(), account);
    EXPECT_EQ(vaultEntries().keys(), QStringList{account});
    // Part of the password is searched for, so a truncated copy would be found as well.
    EXPECT_FALSE(folder.allBytes().contains("correct horse"));
    EXPECT_FALSE(log.contains("correct horse"));

    const TerminalShortcutStore::Loaded loaded = TerminalShortcutStore::load();
    ASSERT_EQ(loaded.shortcuts.size(), 1);
    const TerminalShortcut &back = loaded.shortcuts.first();
    EXPECT_EQ(back.id, recorded.id);
    // Loading leaves the transient bytes empty; the secret comes back when it is resolved through
    // the reference.
    EXPECT_TRUE(back.events.at(1).transientProtectedBytes.isEmpty());
    QHash<QString, QByteArray> cache;
    EXPECT_EQ(TerminalShortcutProtectedVault::resolveProtectedBytes(back, back.events.at(1), cache).bytes,
              QByteArray("correct horse battery\r"));

    // Saving what was read back leaves the vault alone; saving the in-memory recording again
    // seals it anew under the same account.
    const QJsonObject sealed = vaultEntries();
    // Shortcuts that were read back carry a reference but no transient bytes, so there is nothing
    // to seal and the entries stay identical.
    TerminalShortcutStore::save(loaded.shortcuts);
    EXPECT_EQ(vaultEntries(), sealed);
    TerminalShortcutStore::save({recorded});
    EXPECT_EQ(vaultEntries().keys(), sealed.keys());
    // The same password sealed twice gives different values, so equal secrets cannot be recognized
    // by comparing entries.
    EXPECT_NE(vaultEntries(), sealed);
}

TEST_F(ShortcutStoreTest, KeepsTheTwentyFourNewestAndSaysHowManyWereLeftOut)
{
    QList<TerminalShortcut> thirty;
    // The times rise by one second, so s29 is the newest. Saving sorts newest first and keeps 24,
    // which are s29 down to s6.
    for (int i = 0; i < 30; ++i)
        thirty.append(plainShortcut(QStringLiteral("s%1").arg(i), base.addSecs(i)));
    TerminalShortcutStore::save(thirty);
    EXPECT_EQ(storedArray().size(), 24);
    EXPECT_EQ(storedArray().at(0).toObject().value("title").toString(), QStringLiteral("s29"));

    // A file of thirty written by hand loads as the newest 24 and stays as it is.
    QJsonArray all;
    for (const TerminalShortcut &shortcut : thirty)
        all.append(shortcut.toJson());
    const QByteArray handWritten = QJsonDocument(all).toJson();
    TestFiles::write(TerminalShortcutStore::filePath(), handWritten);
    const TerminalShortcutStore::Loaded loaded = TerminalShortcutStore::load();
    EXPECT_EQ(loaded.shortcuts.size(), 24);
    // 30 read minus 24 kept leaves 6 dropped, s5 down to s0. They are still in the file, because
    // loading does not rewrite it.
    EXPECT_EQ(loaded.droppedOverLimit, 6);
    EXPECT_EQ(loaded.shortcuts.last().title, QStringLiteral("s6"));
    EXPECT_EQ(TestFiles::read(TerminalShortcutStore::filePath()), handWritten);
}

TEST_F(ShortcutStoreTest, EqualTimesKeepTheirOrderAndEmptyMacrosAreDropped)
{
    // The third macro has a step, but the step holds no bytes, and that counts as empty.
    const TerminalShortcut a = plainShortcut("a", base), b = plainShortcut("b", base), empty = plainShortcut("e", base, "");
    const QList<TerminalShortcut> sorted = TerminalShortcutStore::sortedShortcuts({a, empty, b});
    ASSERT_EQ(sorted.size(), 2);
    // Sorting has to be stable: a and b have the same time, so their order in the input decides.
    EXPECT_EQ(sorted.at(0).title, "a");
    EXPECT_EQ(sorted.at(1).title, "b");
}

TEST_F(ShortcutStoreTest, UnreadableFileLosesOnlyWhatCannotBeReadAndIsKeptAside)
{
    const TerminalShortcut kept = recordedWithPassword("kept-pass", base);
    const TerminalShortcut broken = recordedWithPassword("broken-pass", base.addSecs(5));
    TerminalShortcutStore::save({kept, broken});
    // The user breaks one macro by hand.
    QJsonArray array = storedArray();
    // The broken macro is five seconds newer, so it was written first and is at index 0.
    QJsonObject damaged = array.at(0).toObject();
    damaged.insert("createdAt", "yesterday");
    array.replace(0, damaged);
    const QByteArray damagedFile = QJsonDocument(array).toJson();
    TestFiles::write(TerminalShortcutStore::filePath(), damagedFile);

    const TerminalShortcutStore::Loaded loaded = TerminalShortcutStore::load();
    ASSERT_EQ(loaded.shortcuts.size(), 1);
    EXPECT_EQ(loaded.shortcuts.first().id, kept.id);
    // The problem names the field that could not be read, so the user can find it in the file.
    EXPECT_TRUE(loaded.problem.contains("createdAt")) << loaded.problem.toStdString();
    EXPECT_TRUE(log.contains("Tidewell shortcut load failed at " + TerminalShortcutStore::filePath())) << log.text().toStdString();
    // Loading leaves the damaged file untouched; it is set aside by the save that would otherwise
    // overwrite it.
    EXPECT_EQ(TestFiles::read(TerminalShortcutStore::filePath()), damagedFile);

    // The next save keeps the damaged file aside, and the vault keeps the entry it names.
    TerminalShortcutStore::save(loaded.shortcuts);
    const QStringList copies = QDir(folder.path()).entryList({"shortcuts.json.unreadable-*"});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(TestFiles::read(folder.file(copies.first())), damagedFile);
    EXPECT_EQ(fileMode(folder.file(copies.first())), 0600);
    // A save normally sweeps entries that its macros do not refer to. This one stays because the
    // file set aside still names it, so the macro can be repaired without losing its password.
    EXPECT_TRUE(vaultEntries().contains(broken.accountOf(broken.events.at(1))));
}

TEST_F(ShortcutStoreTest, SavingSweepsVaultEntriesNoMacroRefersTo)
{
    const TerminalShortcut first = recordedWithPassword("first", base), second = recordedWithPassword("second", base);
    TerminalShortcutStore::save({first, second});
    EXPECT_EQ(vaultEntries().size(), 2);
    // The second macro is missing from this list, so its password is removed from the vault
    // together with it.
    TerminalShortcutStore::save({first});
    EXPECT_EQ(vaultEntries().keys(), QStringList{first.accountOf(first.events.at(1))});
}

TEST_F(ShortcutStoreTest, EditorTextHidesPasswordsAndListsProtectedInputs)
{
    TerminalShortcut shortcut = recordedWithPassword("editor-pass", base);
    // The added step moves the password from index 1 to index 2, which is the eventIndex expected
    // below.
    shortcut.events.insert(0, TerminalShortcutEvent(QUuid::createUuid(), 0, "cd /srv\r", false, std::nullopt, {}));
    const QString text = TerminalShortcutStore::encodeJSONText({shortcut});
    EXPECT_FALSE(text.contains("editor-pass"));
    // A Return appears in the editor as a readable backslash and r, and JSON escapes that
    // backslash once more, so the text holds two backslashes before the r.
    EXPECT_TRUE(text.contains("cd /srv\\\\r"));
    // Producing the editor text already seals the password, without a call to save.
    EXPECT_EQ(vaultEntries().size(), 1);

    QString error;
    const auto inputs = TerminalShortcutStore::protectedInputsInJSONText(text, &error);
    ASSERT_TRUE(inputs) << error.toStdString();
    ASSERT_EQ(inputs->size(), 1);
    EXPECT_EQ(inputs->first().eventIndex, 2);
    EXPECT_EQ(inputs->first().shortcutTitle, QStringLiteral("Elevate"));
    EXPECT_TRUE(inputs->first().usesDefaultAccount());

    // The top level has to be an array, so an object is refused even though it is valid JSON.
    EXPECT_FALSE(TerminalShortcutStore::decodeJSONText(QStringLiteral("{}"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(TerminalShortcutStore::decodeJSONText(QStringLiteral("[{\"id\": 1}]"), &error));
    // Messages count macros from one, so the entry at index 0 is called "shortcut 1".
    EXPECT_TRUE(error.startsWith("shortcut 1")) << error.toStdString();
}

// Without a folder override, a file of earlier releases moves to the current folder.
TEST(ShortcutStoreLegacyTest, MovesTheLegacyFileOnce)
{
    // This test does without the fixture, whose folder override would replace the current folder,
    // so it installs and removes the keychain in memory itself.
    TidewellKeychain::installInMemoryStore();
    const QString legacyFile = QDir(TerminalShortcutStore::legacyDirectoryPath()).filePath("shortcuts.json");
    QJsonArray legacy;
    for (int i = 0; i < 3; ++i)
        legacy.append(plainShortcut(QStringLiteral("old%1").arg(i), base.addSecs(i)).toJson());
    const QByteArray legacyBytes = QJsonDocument(legacy).toJson();
    TestFiles::write(legacyFile, legacyBytes);

    const TerminalShortcutStore::Loaded loaded = TerminalShortcutStore::load();
    ASSERT_EQ(loaded.shortcuts.size(), 3);
    // The legacy file lists the oldest first, and loading returns the newest first.
    EXPECT_EQ(loaded.shortcuts.first().title, "old2");
    EXPECT_EQ(QJsonDocument::fromJson(TestFiles::read(TerminalShortcutStore::filePath())).array().size(), 3);
    // The shortcuts are written to the current folder, while the legacy file stays where it is,
    // byte for byte.
    EXPECT_EQ(TestFiles::read(legacyFile), legacyBytes);
    EXPECT_EQ(fileMode(TerminalShortcutStore::directoryPath()), 0700);

    // No temporary folder cleans up here, so both places are emptied by hand; files left behind
    // would be loaded by a later run.
    QDir(TerminalShortcutStore::directoryPath()).removeRecursively();
    QFile::remove(legacyFile);
    TidewellKeychain::uninstallInMemoryStore();
}

}  // namespace
