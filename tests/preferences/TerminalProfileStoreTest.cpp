/*
 * Exercises the profile store against a real defaults file, covering loading, repair, ordering and
 * every kind of change. A test usually seeds raw text under the storage key, opens a store on the
 * same file, changes profiles and then compares three things: the list in memory, the stored value
 * and the number of writes. Seeding has to come before opening, because the store reads its list
 * when it is created. Loading leaves the file untouched; sorting and the repair of default flags
 * reach it with the first change that writes.
 */
#include "platform/L10n.h"
#include "platform/PlainCoder.h"
#include "platform/UserDefaults.h"
#include "preferences/TerminalProfileStore.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// Has to match the key the store itself uses, since tests plant and inspect the raw value under
// it.
const QString key = QStringLiteral("terminal.localProfiles.v1");

// Builds an otherwise plain profile. Tests that look a profile up later keep the returned object
// for its id, as names may repeat or be trimmed.
TerminalProfile named(const char *name, qint64 sortIndex = 0, bool isDefault = false, bool isFavorite = false)
{
    TerminalProfile profile;
    profile.name = QString::fromUtf8(name);
    profile.sortIndex = sortIndex;
    profile.isDefault = isDefault;
    profile.isFavorite = isFavorite;
    return profile;
}

// Produces the storage format: one string holding a compact JSON array, not a JSON array value.
// The list order is kept, so a test can seed any order it likes.
QString storedText(const QList<TerminalProfile> &profiles)
{
    QJsonArray array;
    for (const TerminalProfile &profile : profiles)
        array.append(profile.toJson());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// A store on a real defaults file in a temporary folder; `reopen` starts over on the same file.
class ProfileStoreTest : public ::testing::Test
{
protected:
    QString path() const { return m_folder.filePath(QStringLiteral("defaults.json")); }

    TerminalProfileStore &open()
    {
        // The old store goes first because it was built on the defaults object replaced in the
        // next line. The spy is attached last, so writes() starts from zero at each open() and
        // counts only what happens once the store exists.
        m_store.reset();
        m_defaults = std::make_unique<UserDefaults>(path());
        m_store = std::make_unique<TerminalProfileStore>(*m_defaults);
        m_writes = std::make_unique<QSignalSpy>(m_defaults.get(), &UserDefaults::valueChanged);
        return *m_store;
    }

    void seed(const QJsonValue &value)
    {
        // The temporary object is destroyed at the end of this statement, so the value has to be
        // in the file by then for a following open() to find it.
        UserDefaults(path()).setValue(key, value);
    }

    // Counts value changes of any key since the last open(), so a backup entry would count too;
    // tests that need a difference take a reading beforehand.
    int writes() const { return static_cast<int>(m_writes->count()); }

    QStringList names() const
    {
        QStringList list;
        for (const TerminalProfile &profile : m_store->profiles())
            list << profile.name;
        return list;
    }

    // Counts flags directly instead of asking defaultProfile(), which returns one profile even
    // when several are flagged.
    int defaultCount() const
    {
        return static_cast<int>(std::count_if(m_store->profiles().cbegin(), m_store->profiles().cend(),
                                              [](const TerminalProfile &p) { return p.isDefault; }));
    }

    // Members are destroyed in reverse order: spy, store, defaults, then folder. Keep this order
    // so that the store does not outlive the defaults it was built on.
    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<TerminalProfileStore> m_store;
    std::unique_ptr<QSignalSpy> m_writes;
};

TEST_F(ProfileStoreTest, StartsFromTheBuiltInDefaultWithoutWriting)
{
    TerminalProfileStore &store = open();
    ASSERT_EQ(store.profiles().size(), 1);
    const TerminalProfile &profile = store.profiles().first();
    EXPECT_EQ(profile.name, L10n::string("profile.default.name"));
    // If the string table lacked the entry and the lookup returned the key itself, the comparison
    // above would still pass; this one would not.
    EXPECT_NE(profile.name, "profile.default.name");
    EXPECT_TRUE(profile.isDefault);
    EXPECT_EQ(profile.shell, ProfileShellKind::login);
    EXPECT_EQ(profile.promptStyle, PromptStyle::system);
    EXPECT_EQ(profile.sortIndex, 0);
    EXPECT_FALSE(m_defaults->contains(key));
    EXPECT_EQ(store.defaultProfile().id, profile.id);
}

TEST_F(ProfileStoreTest, WritesCompactJsonWithUpperCaseIdsAndReadsItBackAfterARestart)
{
    TerminalProfile work = named("Work");
    // The line break in the value has to survive JSON escaping on the way to the file and back.
    work.environment = {{"A", "1\n2"}};
    work.startupCommands = {"ls"};
    open().upsertProfile(work);

    const QJsonValue stored = m_defaults->value(key);
    ASSERT_TRUE(stored.isString());
    const QByteArray text = stored.toString().toUtf8();
    // Parsing and writing again in compact form gives identical bytes only if the stored text was
    // already compact.
    EXPECT_EQ(QJsonDocument::fromJson(text).toJson(QJsonDocument::Compact), text) << "compact JSON text";
    EXPECT_TRUE(stored.toString().contains(PlainCoder::uuidText(work.id)));
    const QList<TerminalProfile> before = m_store->profiles();

    open();
    EXPECT_EQ(m_store->profiles(), before);
    EXPECT_EQ(writes(), 0);
}

TEST_F(ProfileStoreTest, AStoredListWithoutADefaultFlagsTheFirstInMemoryOnly)
{
    seed(storedText({named("b"), named("a")}));
    open();
    EXPECT_EQ(names(), (QStringList{"b", "a"})) << "creation keeps the stored order";
    EXPECT_TRUE(m_store->profiles().first().isDefault);
    EXPECT_EQ(writes(), 0);
    // Reads the stored text directly, past the store, to show that the flag set in memory was not
    // saved.
    EXPECT_FALSE(TerminalProfile::fromJson(
                     QJsonDocument::fromJson(m_defaults->value(key).toString().toUtf8()).array().first())
                     ->isDefault);
}

// One stored value that cannot be read in full. Empty readableNames means no profile could be
// recovered, so the built-in default is expected.
struct UnreadableCase {
    const char *label;
    QJsonValue stored;
    QStringList readableNames;
};

// Found by GoogleTest through argument lookup, so a failing case shows its label instead of raw
// bytes.
void PrintTo(const UnreadableCase &row, std::ostream *out) { *out << row.label; }

class UnreadableStoredValue : public ProfileStoreTest, public ::testing::WithParamInterface<UnreadableCase>
{
};

TEST_P(UnreadableStoredValue, KeepsReadableProfilesAndBacksUpTheRawValueBeforeTheFirstWrite)
{
    const UnreadableCase &row = GetParam();
    seed(row.stored);
    open();
    QStringList loaded = names();
    if (row.readableNames.isEmpty())
        EXPECT_EQ(loaded, QStringList{L10n::string("profile.default.name")});
    else
        EXPECT_EQ(loaded, row.readableNames);
    EXPECT_EQ(writes(), 0) << "nothing is written at creation";
    EXPECT_EQ(m_defaults->value(key), row.stored);

    // The first save replaces the damaged value, so the original has to be copied under a key with
    // the ".unreadable-" suffix before that, or the unreadable part would be lost.
    m_store->upsertProfile(named("new"));
    QStringList backups;
    for (const QString &stored : m_defaults->values().keys()) {
        if (stored.startsWith(key + QStringLiteral(".unreadable-")))
            backups << stored;
    }
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(m_defaults->value(backups.first()), row.stored);

    // By now the main key holds readable text, so a second backup would only preserve the store's
    // own output.
    m_store->upsertProfile(named("newer"));
    int backupCount = 0;
    for (const QString &stored : m_defaults->values().keys())
        backupCount += stored.startsWith(key + QStringLiteral(".unreadable-")) ? 1 : 0;
    EXPECT_EQ(backupCount, 1) << "only the first write keeps a backup";
}

QJsonValue withOneBadElement()
{
    // The middle element names an unknown shell, which makes fromJson refuse that one record; its
    // neighbours still load, in order.
    QJsonArray array{named("keep", 1).toJson(), QJsonObject{{"shell", "tcsh"}}, named("also", 2).toJson()};
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The cases fail at different depths: a single element, the JSON syntax, the top-level type ("{}"
// parses but is no array), and the stored value itself, which is an array where a string is
// expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableStoredValue,
    ::testing::Values(UnreadableCase{"one bad element", withOneBadElement(), {"keep", "also"}},
                      UnreadableCase{"not JSON", QStringLiteral("[{"), {}},
                      UnreadableCase{"not an array", QStringLiteral("{}"), {}},
                      UnreadableCase{"not a text", QJsonArray{1, 2}, {}}));

TEST_F(ProfileStoreTest, UpsertGivesNewProfilesTheNextSortIndexAndKeepsAnEditedOnesOwn)
{
    seed(storedText({named("zero", 0, true), named("five", 5)}));
    TerminalProfileStore &store = open();
    // The 99 is ignored because the id is new to the store: the highest index present is 5, so the
    // profile gets 5 + 1 = 6.
    TerminalProfile added = named("added", 99);
    store.upsertProfile(added);
    EXPECT_EQ(store.profileWithID(added.id)->sortIndex, 6);

    // The same id makes this an edit, so the index 2 is taken as given and the list is sorted
    // again: the default first, then 2 before 5.
    TerminalProfile edited = *store.profileWithID(added.id);
    edited.sortIndex = 2;
    edited.name = QStringLiteral("  edited  ");
    store.upsertProfile(edited);
    EXPECT_EQ(store.profileWithID(added.id)->sortIndex, 2);
    EXPECT_EQ(store.profileWithID(added.id)->name, "edited");
    EXPECT_EQ(names(), (QStringList{"zero", "edited", "five"}));
}

TEST_F(ProfileStoreTest, DefaultFlagFollowsTheRulesOfUpsertAndSetDefault)
{
    TerminalProfileStore &store = open();
    const QUuid builtIn = store.profiles().first().id;

    TerminalProfile other = named("other");
    store.upsertProfile(other);
    EXPECT_EQ(store.defaultProfile().id, builtIn) << "a non-default save keeps the current default";

    // Saving the current default without its flag would leave no default at all, so the store has
    // to restore one.
    TerminalProfile cleared = store.defaultProfile();
    cleared.isDefault = false;
    store.upsertProfile(cleared);
    EXPECT_EQ(store.defaultProfile().id, builtIn) << "the first profile gets the flag back";

    // Saving a flagged profile moves the flag: the built-in one loses it, and the new default
    // sorts to the front.
    other.isDefault = true;
    store.upsertProfile(other);
    EXPECT_EQ(store.profiles().first().id, other.id);
    EXPECT_EQ(defaultCount(), 1);

    const int before = writes();
    store.setDefaultProfile(QUuid::createUuid());
    EXPECT_EQ(writes(), before) << "an unknown id writes nothing";
    store.setDefaultProfile(builtIn);
    EXPECT_EQ(store.profiles().first().id, builtIn);
    EXPECT_EQ(defaultCount(), 1);
}

TEST_F(ProfileStoreTest, SeveralStoredDefaultsStayUntilTheNextUpsert)
{
    seed(storedText({named("one", 0, true), named("two", 0, true)}));
    TerminalProfileStore &store = open();
    EXPECT_EQ(store.defaultProfile().name, "one");
    EXPECT_EQ(defaultCount(), 2);
    // Any upsert repairs the list, even one for an unrelated profile. Of the two flagged entries
    // the first, "one", keeps the flag.
    store.upsertProfile(named("three"));
    EXPECT_EQ(defaultCount(), 1);
    EXPECT_EQ(store.defaultProfile().name, "one");
}

TEST_F(ProfileStoreTest, SortsDefaultThenFavouritesThenIndexThenNameIgnoringCase)
{
    // "home" leads despite index 50 and "fav" follows despite 9. Then comes index 0, and at index
    // 1 "alpha" precedes "Beta" only because case is ignored. The name of two spaces ends up
    // trimmed to empty.
    seed(storedText({named("Beta", 1), named("fav", 9, false, true), named("alpha", 1), named("  ", 3),
                     named("", 3), named("home", 50, true), named("early", 0)}));
    TerminalProfileStore &store = open();
    store.toggleFavorite(QUuid::createUuid());  // unknown: nothing happens
    EXPECT_EQ(writes(), 0);
    // Loading keeps the stored order, so this call serves to trigger the sort without altering the
    // set of profiles.
    store.deleteProfile(QUuid::createUuid());  // unknown: still sorts and writes
    EXPECT_EQ(writes(), 1);
    EXPECT_EQ(names(), (QStringList{"home", "fav", "early", "alpha", "Beta", "", ""}));
}

TEST_F(ProfileStoreTest, DeletingTheDefaultIsRefusedAndOthersGo)
{
    TerminalProfileStore &store = open();
    const TerminalProfile doomed = named("doomed");
    store.upsertProfile(doomed);
    const int before = writes();
    // The refusal comes before any sorting or saving, unlike the deletion of an unknown id, which
    // still writes.
    store.deleteProfile(store.defaultProfile().id);
    EXPECT_EQ(writes(), before);
    EXPECT_EQ(store.profiles().size(), 2);
    store.deleteProfile(doomed.id);
    EXPECT_FALSE(store.profileWithID(doomed.id));
    EXPECT_EQ(store.profiles().size(), 1);
}

TEST_F(ProfileStoreTest, ToggleFavouriteTwiceRestoresTheFlagAndWritesTwice)
{
    TerminalProfileStore &store = open();
    const TerminalProfile profile = named("p");
    store.upsertProfile(profile);
    QSignalSpy changes(&store, &TerminalProfileStore::profilesChanged);
    // Taken after the upsert, so only the two toggles are counted; each gives one write and one
    // profilesChanged signal.
    const int before = writes();
    store.toggleFavorite(profile.id);
    EXPECT_TRUE(store.profileWithID(profile.id)->isFavorite);
    store.toggleFavorite(profile.id);
    EXPECT_FALSE(store.profileWithID(profile.id)->isFavorite);
    EXPECT_EQ(writes() - before, 2);
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(ProfileStoreTest, TheLargestSortIndexDoesNotWrapRound)
{
    // The next index would be the maximum plus one, which overflows a signed 64-bit integer. The
    // store stays at the maximum instead, so both profiles share it and the name decides: "added"
    // before "top".
    seed(storedText({named("home", 0, true), named("top", std::numeric_limits<qint64>::max())}));
    TerminalProfileStore &store = open();
    const TerminalProfile added = named("added");
    store.upsertProfile(added);
    EXPECT_EQ(store.profileWithID(added.id)->sortIndex, std::numeric_limits<qint64>::max());
    EXPECT_EQ(names().last(), "top");
}

}  // namespace
