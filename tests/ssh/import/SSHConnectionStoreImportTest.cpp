/*
 * Checks how hosts from an ssh configuration end up among the saved connection profiles. Most
 * tests save profiles, write a config file into the .ssh folder of the test's home, import it and
 * compare the returned summary with the store's list; others hand profiles straight to the merge.
 * The store sits on a UserDefaults file, so a test can also watch for writes or open the file
 * again to see what was kept. The last test takes the import apart into begin, merge and finish,
 * and changes the store or its defaults between the first two steps.
 */
#include "platform/AppPaths.h"
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "ssh/SSHConnectionStore.h"

#include "TestFiles.h"

#include "../SSHTestPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Sets the four fields the matching rules compare and leaves the rest at the profile's defaults,
// so a test about kept settings has to fill those in itself.
SSHConnectionProfile profile(const QString &name, const QString &host, const QString &user = {}, qint64 port = 22)
{
    SSHConnectionProfile profile;
    profile.name = name;
    profile.host = host;
    profile.user = user;
    profile.port = port;
    return profile;
}

// A store on a real defaults file, and the user's ~/.ssh/config in the test's home folder.
class StoreImport : public ::testing::Test
{
protected:
    // Runs before each test and each table row, so all of them start with an empty store on a
    // defaults file of their own.
    void SetUp() override
    {
        // The .ssh folder lies under the home folder and not in m_folder, so it outlives a single
        // test. A config left by an earlier test would otherwise be found where a missing one is
        // expected.
        QDir(sshFolder()).removeRecursively();
        m_defaults = std::make_unique<UserDefaults>(m_folder.filePath(QStringLiteral("defaults.json")));
        // The store works on the defaults object it is given, so that object has to exist first.
        m_store = std::make_unique<SSHConnectionStore>(*m_defaults);
    }

    static QString sshFolder() { return AppPaths::home() + QStringLiteral("/.ssh"); }

    // The path is relative to .ssh, which lets a test also place the files that an Include line
    // reaches, such as conf.d/broken.
    static void writeConfig(const QString &relative, const QByteArray &text)
    {
        TestFiles::write(sshFolder() + QLatin1Char('/') + relative, text);
    }

    // Compares names exactly, case included, and gives null when none is equal. The result points
    // into the store's list, so look it up after the import and do not hold it across a later
    // change.
    const SSHConnectionProfile *find(const QString &name) const
    {
        for (const SSHConnectionProfile &stored : m_store->profiles()) {
            if (stored.name == name)
                return &stored;
        }
        return nullptr;
    }

    // Members are destroyed from the last to the first: the store goes before the defaults it
    // uses, and the folder with the file goes last.
    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SSHConnectionStore> m_store;
};

// The stored "Web" and the configured "web" differ only in case and count as one host, while
// "fresh" has no counterpart and is added. Two hosts thus leave two profiles, not three.
TEST_F(StoreImport, UpdatesAMatchedProfileInPlaceKeepingWhatOnlyTheAppKnows)
{
    SSHConnectionProfile stored = profile(QStringLiteral("Web"), QStringLiteral("old.example"), QStringLiteral("old"));
    stored.isFavorite = true;
    stored.lastConnectedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    stored.connectionOpenCount = 7;
    stored.startupCommands = {QStringLiteral("cd /srv")};
    stored.automaticReconnectEnabled = false;
    stored.remoteShellIntegrationEnabled = false;
    stored.environment = TerminalEnvironmentKind::production;
    stored.safetyPolicy = SSHSafetyConfirmationPolicy::forceConfirm;
    stored.groupName = QStringLiteral("Prod");
    stored.tags = {QStringLiteral("edge")};
    // Does not survive the import, unlike the settings above: the extra options are replaced by
    // those the configuration leads to.
    stored.extraOptions = {QStringLiteral("Compression yes")};
    m_store->upsert(stored);

    // The Match block names the same host with another user. That the user ends up as "ops" shows
    // that the block was passed over and not merged into the host.
    writeConfig(QStringLiteral("config"), "Host web\n  HostName new.example\n  User ops\n  Port 2200\n"
                                          "  IdentityFile ~/.ssh/web\n  ProxyJump gw\n  ServerAliveInterval 0\n"
                                          "Host fresh\n  HostName fresh.example\n"
                                          "Match host web\n  User never\n");
    // Attached after the upsert, so it counts the import alone: one signal for the whole import,
    // not one for each host.
    QSignalSpy changes(m_store.get(), &SSHConnectionStore::profilesChanged);
    SSHConfigImportError error;
    const std::optional<SSHConfigImportSummary> summary = m_store->importDefaultSSHConfig(&error);
    ASSERT_TRUE(summary) << error.localizedDescription().toStdString();
    // Counts updated and added hosts together, here web and fresh; only the updated one is listed
    // by name below.
    EXPECT_EQ(summary->importedCount, 2);
    EXPECT_EQ(summary->skippedMatchBlocks, 1);
    EXPECT_EQ(summary->updatedProfiles, QStringList{"web"});
    // One line for each kind of news, in a fixed order: the total, the updated names, the skipped
    // blocks.
    EXPECT_EQ(summary->localizedDescription(),
              QStringList({L10n::format("ssh.import.success", 2), L10n::format("ssh.import.updated_profiles", "web"),
                           L10n::format("ssh.import.skipped_match_blocks", 1)})
                  .join('\n'));
    EXPECT_EQ(changes.count(), 1);
    ASSERT_EQ(m_store->profiles().size(), 2);

    // The lookup respects case, so finding "web" also proves that the spelling of the
    // configuration replaced "Web".
    const SSHConnectionProfile *web = find(QStringLiteral("web"));
    ASSERT_TRUE(web);
    // The same id shows an update in place; removing the profile and adding a new one would lose
    // whatever refers to it by id.
    EXPECT_EQ(web->id, stored.id);
    // From the configuration.
    EXPECT_EQ(web->host, "new.example");
    EXPECT_EQ(web->user, "ops");
    EXPECT_EQ(web->port, 2200);
    EXPECT_EQ(web->identityFiles, QStringList{"~/.ssh/web"});
    ASSERT_EQ(web->jumpHosts.size(), 1);
    EXPECT_EQ(web->jumpHosts.first().host, "gw");
    // An interval of 0 in the configuration turns keep-alive off; it is not read as a missing
    // value.
    EXPECT_FALSE(web->keepAliveEnabled);
    // The configuration lets ssh offer the agent's keys too.
    EXPECT_EQ(web->extraOptions, QStringList{"IdentitiesOnly no"});
    // Kept from the stored profile.
    EXPECT_TRUE(web->isFavorite);
    EXPECT_EQ(web->lastConnectedAt, stored.lastConnectedAt);
    EXPECT_EQ(web->connectionOpenCount, 7);
    EXPECT_EQ(web->startupCommands, stored.startupCommands);
    EXPECT_FALSE(web->automaticReconnectEnabled);
    EXPECT_FALSE(web->remoteShellIntegrationEnabled);
    EXPECT_EQ(web->environment, TerminalEnvironmentKind::production);
    EXPECT_EQ(web->safetyPolicy, SSHSafetyConfirmationPolicy::forceConfirm);
    EXPECT_EQ(web->groupName, "Prod");
    EXPECT_EQ(web->tags, stored.tags);

    // The merge was written: a store opened afresh sees it.
    SSHConnectionStore reopened(*m_defaults);
    ASSERT_EQ(reopened.profiles().size(), 2);
    EXPECT_EQ(reopened.profiles(), m_store->profiles());
}

// One saved and one imported profile. With updatesStored the list stays at one entry, otherwise
// the import becomes a second one.
struct MergeCase {
    const char *description;
    SSHConnectionProfile stored;
    SSHConnectionProfile imported;
    bool updatesStored;
};

// GoogleTest finds this function through the type's namespace and shows the description for a
// failing row instead of the raw bytes of the struct.
void PrintTo(const MergeCase &row, std::ostream *out) { *out << row.description; }

class MergeMatching : public StoreImport, public ::testing::WithParamInterface<MergeCase>
{
};

// Finds the saved profile again by its id, then expects it either to carry the imported name and
// destination or to be exactly as it was.
TEST_P(MergeMatching, NamesDecideWhenBothHaveOneElseTheDestination)
{
    const MergeCase &row = GetParam();
    m_store->upsert(row.stored);
    // Read back from the store and not taken from the row, so that the comparison starts from what
    // the store really keeps.
    const SSHConnectionProfile before = m_store->profiles().first();
    // One in either case, because an added host counts the same as an updated one.
    EXPECT_EQ(m_store->mergeImportedProfiles({row.imported}).importedCount, 1);
    EXPECT_EQ(m_store->profiles().size(), row.updatesStored ? 1 : 2);
    // The store holds cleaned-up values: the row with the host "db.example " is expected to be
    // stored without the trailing blank.
    const SSHConnectionProfile imported = row.imported.normalized();
    // Without this flag the loop would pass silently if the saved profile had vanished or had been
    // given a new id.
    bool storedStillThere = false;
    for (const SSHConnectionProfile &stored : m_store->profiles()) {
        if (stored.id != before.id)
            continue;
        storedStillThere = true;
        if (row.updatesStored) {
            // An import without a name leaves the stored name.
            EXPECT_EQ(stored.name, imported.name.isEmpty() ? before.name : imported.name);
            EXPECT_EQ(stored.host, imported.host);
            EXPECT_EQ(stored.user, imported.user);
        } else {
            EXPECT_EQ(stored, before);
        }
    }
    EXPECT_TRUE(storedStillThere);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MergeMatching,
    ::testing::Values(
        MergeCase{"same name in another case, other host", profile("Prod-DB", "10.0.0.1"), profile("prod-db", "10.0.0.9"), true},
        MergeCase{"other name, same destination", profile("db-a", "10.0.0.1", "ops"), profile("db-b", "10.0.0.1", "ops"), false},
        MergeCase{"unnamed stored, same destination ignoring case", profile("", "DB.example", "Ops", 2200),
                  profile("db", "db.example ", "ops", 2200), true},
        MergeCase{"unnamed stored, other port", profile("", "db.example", "ops", 2200), profile("db", "db.example", "ops", 22),
                  false},
        MergeCase{"unnamed import, named stored with the same destination", profile("db", "db.example", "ops"),
                  profile("", "db.example", "ops"), true},
        MergeCase{"unnamed both, other user", profile("", "db.example", "ops"), profile("", "db.example", "root"), false}));

// Several saved profiles matching one imported host used to all take its settings, leaving
// copies under one name; now only the first does and the summary says so.
TEST_F(StoreImport, AHostMatchingSeveralSavedProfilesUpdatesOnlyTheFirst)
{
    // The two names differ only in case, so each imported host matches both. The upserts keep them
    // as two profiles; only an import merges by name.
    SSHConnectionProfile first = profile(QStringLiteral("web"), QStringLiteral("a.example"), QStringLiteral("ops"));
    first.tags = {QStringLiteral("first")};
    SSHConnectionProfile second = profile(QStringLiteral("Web"), QStringLiteral("b.example"), QStringLiteral("deploy"));
    second.tags = {QStringLiteral("second")};
    m_store->upsert(first);
    m_store->upsert(second);
    const QList<SSHConnectionProfile> before = m_store->profiles();
    // The store keeps an order of its own, so the first profile is asked for and not assumed to be
    // the one saved first.
    const QUuid firstInStoreOrder = before.first().id;

    writeConfig(QStringLiteral("config"), "Host web\n  HostName new.example\n  User root\n"
                                          "Host WEB\n  HostName upper.example\n");
    const std::optional<SSHConfigImportSummary> summary = m_store->importDefaultSSHConfig();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->importedCount, 2);
    // Only "web" is ambiguous, with two candidates. When "WEB" is merged, one of them is already
    // taken and a single candidate is left.
    ASSERT_EQ(summary->ambiguousMatches.size(), 1);
    EXPECT_EQ(summary->ambiguousMatches.first(), (SSHConfigImportSummary::AmbiguousMatch{"web", 2}));
    EXPECT_TRUE(summary->localizedDescription().contains(L10n::format("ssh.import.ambiguous_match", "web", 2)))
        << summary->localizedDescription().toStdString();

    // Both saved profiles are still there; the first took "web", the second took "WEB"
    // (each saved profile takes one host), and nothing turned into a copy of another.
    ASSERT_EQ(m_store->profiles().size(), 2);
    QSet<QString> hosts;
    for (const SSHConnectionProfile &stored : m_store->profiles()) {
        hosts.insert(stored.host);
        if (stored.id == firstInStoreOrder) {
            EXPECT_EQ(stored.host, "new.example");
        }
    }
    EXPECT_EQ(hosts, (QSet<QString>{"new.example", "upper.example"}));
    // The tags tell the two profiles apart independently of name and host, so matching them by id
    // shows that neither took over the other's settings.
    for (const SSHConnectionProfile &old : before) {
        const auto kept = std::find_if(m_store->profiles().cbegin(), m_store->profiles().cend(),
                                       [&old](const SSHConnectionProfile &stored) { return stored.id == old.id; });
        ASSERT_NE(kept, m_store->profiles().cend());
        EXPECT_EQ(kept->tags, old.tags);
    }
}

// An import that updates thousands of saved profiles reports a line the sidebar can lay out:
// the first names and ambiguous hosts, and how many more there were.
TEST_F(StoreImport, TheReportNamesTheFirstUpdatesAndAmbiguousHostsAndCountsTheRest)
{
    // Builds 25 hosts with one saved match each and 12 hosts with two. That makes 37 updates: ten
    // names are printed and 27 counted. Of the 12 ambiguous hosts ten get a line and 2 are
    // counted.
    QByteArray config;
    QStringList updated;
    for (int i = 0; i < 25; ++i) {
        const QString name = QStringLiteral("h%1").arg(i);
        m_store->upsert(profile(name, name + QStringLiteral(".example")));
        config += "Host " + name.toUtf8() + "\n  HostName " + name.toUtf8() + ".internal\n";
        // Holds only the h names, which is enough because the report follows the order of the
        // configuration and its first ten names are h0 to h9.
        updated.append(name);
    }
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("dup-%1").arg(i);
        // Two saved profiles under one name make the host ambiguous; one takes the new address and
        // the other keeps its own.
        m_store->upsert(profile(name, QStringLiteral("a.example")));
        m_store->upsert(profile(name, QStringLiteral("b.example")));
        config += "Host " + name.toUtf8() + "\n  HostName " + name.toUtf8() + ".internal\n";
    }
    writeConfig(QStringLiteral("config"), config);
    const std::optional<SSHConfigImportSummary> summary = m_store->importDefaultSSHConfig();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->updatedProfiles.size(), 37);
    EXPECT_EQ(summary->ambiguousMatches.size(), 12);

    QStringList expected{L10n::format("ssh.import.success", 37),
                         L10n::format("ssh.import.updated_profiles_more", updated.mid(0, 10).join(", "), 27)};
    for (int i = 0; i < 10; ++i)
        expected.append(L10n::format("ssh.import.ambiguous_match", QStringLiteral("dup-%1").arg(i), 2));
    expected.append(L10n::format("ssh.import.ambiguous_more", 2));
    EXPECT_EQ(summary->localizedDescription().split('\n'), expected);
    // The lines above are built from the same text keys as the report; this one pins the finished
    // English sentence.
    EXPECT_EQ(expected.at(1), "Updated in place: h0, h1, h2, h3, h4, h5, h6, h7, h8, h9 and 27 more.");
}

// "db" and "DB" both match the single saved profile. The first in the import takes it, and the
// second finds it taken and is added, so the later host does not overwrite the earlier one.
TEST_F(StoreImport, ASavedProfileTakesOnlyOneHostAndTheRestAreAdded)
{
    m_store->upsert(profile(QStringLiteral("db"), QStringLiteral("old.example")));
    const QUuid saved = m_store->profiles().first().id;
    const SSHConfigImportSummary summary =
        m_store->mergeImportedProfiles({profile("db", "one.example"), profile("DB", "two.example")});
    EXPECT_EQ(summary.importedCount, 2);
    EXPECT_EQ(summary.updatedProfiles, QStringList{"db"});
    // Two hosts competing for one profile are not ambiguous; that needs several saved profiles for
    // one host.
    EXPECT_TRUE(summary.ambiguousMatches.isEmpty());
    ASSERT_EQ(m_store->profiles().size(), 2);
    for (const SSHConnectionProfile &stored : m_store->profiles()) {
        EXPECT_EQ(stored.host, stored.id == saved ? "one.example" : "two.example");
    }
}

// A host of blanks counts as no host. A configuration with nothing but a pattern is read
// successfully, so the import returns a summary with a count of 0 and no error.
TEST_F(StoreImport, ImportsWithoutAHostAreNotCountedAndNothingIsWritten)
{
    QSignalSpy writes(m_defaults.get(), &UserDefaults::valueChanged);
    EXPECT_EQ(m_store->mergeImportedProfiles({profile("blank", "  "), profile("", "")}).importedCount, 0);
    EXPECT_EQ(writes.count(), 0);
    EXPECT_TRUE(m_store->profiles().isEmpty());

    writeConfig(QStringLiteral("config"), "Host *\n  User everyone\n");
    const auto summary = m_store->importDefaultSSHConfig();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->importedCount, 0);
    EXPECT_EQ(summary->localizedDescription(), L10n::string("ssh.import.none"));
    EXPECT_EQ(writes.count(), 0);
}

// Covers a config that is missing and one that fails halfway. Both return no summary, leave the
// list as it was and write nothing.
TEST_F(StoreImport, AFailedImportChangesNothing)
{
    m_store->upsert(profile(QStringLiteral("kept"), QStringLiteral("kept.example")));
    const QList<SSHConnectionProfile> before = m_store->profiles();
    QSignalSpy writes(m_defaults.get(), &UserDefaults::valueChanged);

    SSHConfigImportError error;
    EXPECT_FALSE(m_store->importDefaultSSHConfig(&error));
    EXPECT_EQ(error.kind, SSHConfigImportError::Kind::missingDefaultConfig);
    EXPECT_EQ(error.localizedDescription(), L10n::string("ssh.import.error.missing_config"));

    // The block for the saved host is valid and comes before the Include. The failure behind it
    // must still keep that block from being applied, so nothing may be merged until everything has
    // been read.
    writeConfig(QStringLiteral("config"), "Host kept\n  HostName changed.example\nInclude conf.d/*\n");
    // The byte c3 opens a two-byte UTF-8 character, but 28 is a plain parenthesis and cannot
    // continue it, so the included file is not valid text.
    writeConfig(QStringLiteral("conf.d/broken"), QByteArray("Host x\n  User \xc3\x28\n"));
    EXPECT_FALSE(m_store->importDefaultSSHConfig(&error));
    EXPECT_EQ(error.kind, SSHConfigImportError::Kind::unreadableFile);
    EXPECT_EQ(m_store->profiles(), before);
    EXPECT_EQ(writes.count(), 0);
}

// The import that merges on a worker: what it merged is written there and becomes the store's
// list only when nothing changed in between; a change of the list or of another setting sends
// the merge round again, and nothing of either is lost.
TEST(StoreBackgroundImport, AMergeAwayFromTheMainThreadIsTakenOnlyWhenNothingChangedMeanwhile)
{
    // Given as web, then db, while the lists below expect db first: the order comes from the store
    // and not from the import.
    const QList<SSHConnectionProfile> imported{profile("web", "web.internal"), profile("db", "db.internal")};
    // Each row makes one change between beginImport and mergeImport. The field taken tells whether
    // the first finishImport accepts the merge, and names is the list after a second round where
    // one was needed.
    const struct {
        const char *meanwhile;
        std::function<void(SSHConnectionStore &, UserDefaults &)> change;
        bool taken;
        QStringList names;
    } cases[] = {
        {"nothing", [](SSHConnectionStore &, UserDefaults &) {}, true, {"db", "web"}},
        {"a profile saved", [](SSHConnectionStore &store, UserDefaults &) { store.upsert(profile("api", "api.example")); },
         false, {"api", "db", "web"}},
        {"another setting", [](SSHConnectionStore &, UserDefaults &defaults) { defaults.setBool("terminal.other", true); },
         false, {"db", "web"}},
    };
    for (const auto &c : cases) {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("defaults.json"));
        UserDefaults defaults(file);
        SSHConnectionStore store(defaults);
        // All steps run on one thread here; the change on the next line stands in for what the
        // user does while a worker merges.
        SSHConnectionStore::ImportMerge merge = store.beginImport();
        c.change(store, defaults);
        // Taken after the change, as is the spy below, so that the change's own profile and signal
        // are not mistaken for an effect of the import.
        const QList<SSHConnectionProfile> before = store.profiles();
        QSignalSpy changes(&store, &SSHConnectionStore::profilesChanged);
        // A static function that works on the merge object alone. It does its work on outdated
        // data too, and only finishImport notices that the data is out of date.
        SSHConnectionStore::mergeImport(merge, imported);
        EXPECT_EQ(merge.summary.importedCount, 2) << c.meanwhile;
        EXPECT_EQ(store.finishImport(merge), c.taken) << c.meanwhile;
        if (!c.taken) {
            EXPECT_EQ(store.profiles(), before) << c.meanwhile << ": a merge out of date is not taken";
            EXPECT_EQ(changes.count(), 0) << c.meanwhile;
            // A refused merge is not repaired but started again from the current state, which is
            // how the profile saved in between gets into the result.
            merge = store.beginImport();
            SSHConnectionStore::mergeImport(merge, imported);
            EXPECT_TRUE(store.finishImport(merge)) << c.meanwhile;
        }
        // One signal in total, whether the import needed one round or two.
        EXPECT_EQ(changes.count(), 1) << c.meanwhile;
        QStringList names;
        for (const SSHConnectionProfile &made : store.profiles())
            names.append(made.name);
        EXPECT_EQ(names, c.names) << c.meanwhile;
        // A second object on the same file reads what is on disk, not what the first one holds in
        // memory.
        const UserDefaults reread(file);
        QStringList written;
        for (const SSHConnectionProfile &made : SSHConnectionStore::loadProfiles(reread))
            written.append(made.name);
        EXPECT_EQ(written, c.names) << c.meanwhile << ": the file holds what the store holds";
        // The other setting has to be in the file as well: writing the merged profiles must not
        // put back the state from before it was set.
        EXPECT_EQ(reread.boolValue(QStringLiteral("terminal.other")).has_value(),
                  QLatin1String(c.meanwhile) == QLatin1String("another setting"))
            << c.meanwhile;
    }
}

}  // namespace
