#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "ssh/SSHConnectionStore.h"

#include "SSHTestPrinters.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <utility>

namespace SSHConnectionStoreTestCases {

const QString key = QStringLiteral("ssh.connectionProfiles.v1");

SSHConnectionProfile profile(const QString &name, const QString &host, const QString &user = {})
{
    SSHConnectionProfile profile;
    profile.name = name;
    profile.host = host;
    profile.user = user;
    return profile;
}

// A store on a real defaults file in a temporary folder; `open` starts over on the same file.
class SSHConnectionStoreTest : public ::testing::Test
{
protected:
    QString path() const { return m_folder.filePath(QStringLiteral("defaults.json")); }

    // More profiles than the store writes while the window waits.
    static QList<SSHConnectionProfile> longList()
    {
        QList<SSHConnectionProfile> many;
        for (int i = 0; i < SSHConnectionStore::backgroundWriteThreshold + 200; ++i)
            many.append(profile(QStringLiteral("h%1").arg(i), QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256)));
        return many;
    }

    SSHConnectionStore &open()
    {
        m_store.reset();
        m_defaults = std::make_unique<UserDefaults>(path());
        m_store = std::make_unique<SSHConnectionStore>(*m_defaults);
        m_writes = std::make_unique<QSignalSpy>(m_defaults.get(), &UserDefaults::valueChanged);
        return *m_store;
    }

    void seed(const QJsonValue &value) { UserDefaults(path()).setValue(key, value); }

    static QString text(const QList<QJsonObject> &objects)
    {
        QJsonArray array;
        for (const QJsonObject &object : objects)
            array.append(object);
        return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    }

    QStringList names() const
    {
        QStringList names;
        for (const SSHConnectionProfile &stored : m_store->profiles())
            names.append(stored.displayName());
        return names;
    }

    QStringList backupKeys() const
    {
        QStringList keys;
        for (const QString &stored : m_defaults->values().keys()) {
            if (stored.startsWith(key + ".unreadable-"))
                keys.append(stored);
        }
        return keys;
    }

    QByteArray fileBytes() const
    {
        UserDefaults::waitUntilWritten();
        return TestFiles::read(path());
    }

    int writes() const { return static_cast<int>(m_writes->count()); }

    QTemporaryDir m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SSHConnectionStore> m_store;
    std::unique_ptr<QSignalSpy> m_writes;
};

struct LoadCase {
    const char *description;
    QJsonValue stored;
    QStringList names;
    bool unreadable;
};

void PrintTo(const LoadCase &row, std::ostream *out) { *out << row.description; }

class SSHConnectionStoreLoad : public SSHConnectionStoreTest, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P(SSHConnectionStoreLoad, KeepsEveryReadableProfileAndBacksUpTheRestBeforeWriting)
{
    const LoadCase &row = GetParam();
    if (!row.stored.isUndefined())
        seed(row.stored);
    const QByteArray before = fileBytes();
    open();
    EXPECT_EQ(names(), row.names);
    EXPECT_EQ(fileBytes(), before) << "loading writes nothing";

    m_store->upsert(profile("zz-new", "new.example"));
    const QStringList backups = backupKeys();
    if (row.unreadable) {
        ASSERT_EQ(backups.size(), 1);
        EXPECT_EQ(m_defaults->value(backups.first()), row.stored);
    } else {
        EXPECT_TRUE(backups.isEmpty());
    }
    // The rewritten value reads whole.
    bool unreadable = true;
    EXPECT_EQ(SSHConnectionStore::loadProfiles(*m_defaults, &unreadable).size(), row.names.size() + 1);
    EXPECT_FALSE(unreadable);
    m_store->upsert(profile("zz-other", "other.example"));
    EXPECT_EQ(backupKeys(), backups) << "only the first write keeps a copy";
}

const char *jumpWithoutKeys = R"({"host":"b1","jumpHosts":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","host":"j"}]})";

INSTANTIATE_TEST_SUITE_P(
    StoredValues, SSHConnectionStoreLoad,
    ::testing::Values(
        LoadCase{"nothing stored", QJsonValue(QJsonValue::Undefined), {}, false}, LoadCase{"empty list", "[]", {}, false},
        LoadCase{"only a host", R"([{"host":" db1 "}])", {"db1"}, false},
        LoadCase{"blank host dropped", R"([{"host":"  "},{"host":"a"}])", {"a"}, false},
        LoadCase{"Host is not a key", R"([{"Host":"x"},{"host":"a"}])", {"a"}, false},
        LoadCase{"store order",
                 R"([{"name":"beta","host":"b"},{"name":"Alpha","host":"a"},{"user":"ops","host":"cache"}])",
                 {"Alpha", "beta", "ops@cache"}, false},
        LoadCase{"unknown environment", R"([{"host":"a","environment":"prod"},{"name":"ok","host":"b"}])", {"ok"}, true},
        LoadCase{"jump host without its keys", QString("[") + jumpWithoutKeys + R"(,{"host":"c"}])", {"c"}, true},
        LoadCase{"not JSON", "[{\"host\":", {}, true}, LoadCase{"not a list", R"({"host":"a"})", {}, true},
        LoadCase{"not text", QJsonArray{QJsonObject{{"host", "a"}}}, {}, true},
        LoadCase{"not an object", R"([3,{"host":"a"}])", {"a"}, true}));

TEST_F(SSHConnectionStoreTest, LoadCleansEveryProfile)
{
    seed(R"([{"host":"db1","port":70000,"tags":["#a","A"]}])");
    open();
    ASSERT_EQ(m_store->profiles().size(), 1);
    EXPECT_EQ(m_store->profiles().first().port, 65535);
    EXPECT_EQ(m_store->profiles().first().tags, QStringList{"a"});
}

TEST_F(SSHConnectionStoreTest, UpsertKeepsOneEntryPerIdInItsSortedPlace)
{
    SSHConnectionStore &store = open();
    QSignalSpy changes(&store, &SSHConnectionStore::profilesChanged);
    store.upsert(profile("  ", " \t"));
    EXPECT_EQ(writes(), 0);
    EXPECT_FALSE(m_defaults->contains(key));

    SSHConnectionProfile web = profile("web", "w1");
    store.upsert(web);
    store.upsert(profile("", "cache", "ops"));
    store.upsert(profile("Web", "w2"));
    store.upsert(profile("api", "a1"));
    EXPECT_EQ(names(), (QStringList{"api", "ops@cache", "web", "Web"}));
    EXPECT_EQ(changes.count(), 4);

    web.name = "zeta";
    web.host = " w1-new ";
    store.upsert(web);
    EXPECT_EQ(names(), (QStringList{"api", "ops@cache", "Web", "zeta"}));
    EXPECT_EQ(store.profiles().last().host, "w1-new");

    // A saved profile comes after the ones its name ties with.
    web.name = "web";
    store.upsert(web);
    EXPECT_EQ(names(), (QStringList{"api", "ops@cache", "Web", "web"}));

    open();
    EXPECT_EQ(names(), (QStringList{"api", "ops@cache", "Web", "web"}));
    EXPECT_EQ(m_store->profiles().at(3).id, web.id);
}

// Saving puts the profile in its place in the list and in the order the sidebar lists by, as
// adding it and sorting everything anew would: after the names it ties with in either case,
// equal names ordered on by destination, names that move, a profile saved again unchanged.
TEST_F(SSHConnectionStoreTest, SavingKeepsBothOrdersAsAFreshSortWould)
{
    SSHConnectionStore &store = open();
    QList<SSHConnectionProfile> expected;
    const auto save = [&](const SSHConnectionProfile &saved) {
        store.upsert(saved);
        expected.removeIf([&saved](const SSHConnectionProfile &one) { return one.id == saved.id; });
        expected.append(saved.normalized());
        SSHConnectionStore::sortProfiles(expected);
    };
    QList<SSHConnectionProfile> saved;
    for (const auto &[name, host] : std::initializer_list<std::pair<const char *, const char *>>{
             {"db", "d2"}, {"DB", "d1"}, {"app", "z"}, {"db", "d0"}, {"", "db"}, {"b", "b"}, {"Db", "d1"}, {"a", "a"}}) {
        saved.append(profile(name, host));
        save(saved.last());
    }
    saved[2].name = "db";
    save(saved[2]);
    saved[0].name = "aa";
    save(saved[0]);
    save(saved[5]);
    save(profile("db", "d1"));

    const auto ids = [](const QList<SSHConnectionProfile> &profiles) {
        QStringList made;
        for (const SSHConnectionProfile &one : profiles)
            made.append(one.name + QLatin1Char(' ') + one.id.toString());
        return made;
    };
    EXPECT_EQ(ids(store.profiles()), ids(expected));
    EXPECT_EQ(store.listOrder(), SSHConnectionStore::nameOrder(store.profiles()));
    const QStringList listed = ids(store.profiles());
    EXPECT_EQ(ids(open().profiles()), listed) << "the file keeps the order";
}

TEST_F(SSHConnectionStoreTest, StoredTextIsCompactWithUpperCaseIdsAndReferenceSeconds)
{
    SSHConnectionStore &store = open();
    SSHConnectionProfile p = profile("db", "db1");
    p.id = QUuid("6f9619ff-8b86-d011-b42d-00c04fc964ff");
    store.upsert(p);
    store.recordConnection(p, QDateTime(QDate(2001, 1, 2), QTime(0, 0), Qt::UTC));
    const QString stored = m_defaults->stringValue(key).value_or(QString());
    EXPECT_FALSE(stored.contains('\n'));
    EXPECT_TRUE(stored.contains(R"("id":"6F9619FF-8B86-D011-B42D-00C04FC964FF")")) << stored.toStdString();
    EXPECT_TRUE(stored.contains(R"("lastConnectedAt":86400)")) << stored.toStdString();
}

TEST_F(SSHConnectionStoreTest, RecordingConnectionsCountsWithoutResorting)
{
    SSHConnectionStore &store = open();
    store.upsert(profile("a", "h1"));
    store.upsert(profile("b", "h2"));
    SSHConnectionProfile b = store.profiles().at(1);
    const QDateTime when(QDate(2024, 6, 1), QTime(8, 0), Qt::UTC);

    const SSHConnectionProfile recorded = store.recordConnection(b, when);
    EXPECT_EQ(recorded.connectionOpenCount, 1);
    EXPECT_EQ(recorded.lastConnectedAt, when);
    EXPECT_EQ(store.profiles().at(1), recorded);
    EXPECT_EQ(store.recordConnection(b, when).connectionOpenCount, 2);

    open();
    EXPECT_EQ(m_store->profiles().at(1).connectionOpenCount, 2);
    EXPECT_EQ(m_store->profiles().at(1).lastConnectedAt, when);

    m_store->clearRecent(b.id);
    EXPECT_EQ(m_store->profiles().at(1).connectionOpenCount, 0);
    EXPECT_FALSE(m_store->profiles().at(1).lastConnectedAt);

    // A profile deleted meanwhile comes back cleaned and unchanged, and nothing is stored.
    m_store->deleteProfile(b.id);
    const int before = writes();
    b.name = " b ";
    const SSHConnectionProfile gone = m_store->recordConnection(b, when);
    EXPECT_EQ(gone, b.normalized());
    EXPECT_EQ(writes(), before);
    EXPECT_EQ(names(), QStringList{"a"});
}

TEST_F(SSHConnectionStoreTest, TheLargestCountStaysWhereItIs)
{
    SSHConnectionStore &store = open();
    SSHConnectionProfile p = profile("a", "h1");
    p.connectionOpenCount = std::numeric_limits<qint64>::max();
    store.upsert(p);
    EXPECT_EQ(store.recordConnection(p, QDateTime::currentDateTimeUtc()).connectionOpenCount,
              std::numeric_limits<qint64>::max());
    open();
    EXPECT_EQ(m_store->profiles().first().connectionOpenCount, std::numeric_limits<qint64>::max());
}

TEST_F(SSHConnectionStoreTest, FavouritesAndDeletes)
{
    SSHConnectionStore &store = open();
    store.upsert(profile("a", "h1"));
    store.upsert(profile("b", "h2"));
    const SSHConnectionProfile stale = store.profiles().first();

    // Toggling twice from the same stale copy sets the same value twice.
    store.toggleFavorite(stale);
    store.toggleFavorite(stale);
    EXPECT_TRUE(store.profiles().first().isFavorite);
    store.setFavorite(stale.id, false);
    EXPECT_FALSE(store.profiles().first().isFavorite);
    const int before = writes();
    store.setFavorite(QUuid::createUuid(), true);
    EXPECT_EQ(writes(), before);

    store.deleteProfile(QUuid::createUuid());
    EXPECT_EQ(writes(), before + 1) << "delete persists even when nothing was removed";
    store.deleteProfile(stale.id);
    EXPECT_EQ(names(), QStringList{"b"});
    open();
    EXPECT_EQ(names(), QStringList{"b"});
}

// A list longer than a frame's work is written on the save queue: a change returns at once
// and the file follows; changes made meanwhile are written after it, and a store that ends
// before the queue answered writes its last list itself.
TEST_F(SSHConnectionStoreTest, ALongListIsWrittenAwayFromTheWindowAndNothingIsLost)
{
    SSHConnectionStore &store = open();
    const QList<SSHConnectionProfile> many = longList();
    store.mergeImportedProfiles(many);
    const auto storedFavourites = [this] {
        QStringList names;
        for (const SSHConnectionProfile &stored : SSHConnectionStore::loadProfiles(UserDefaults(path())))
            if (stored.isFavorite)
                names.append(stored.name);
        return names;
    };
    const auto storedCount = [this] { return SSHConnectionStore::loadProfiles(UserDefaults(path())).size(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedCount() == many.size(); }));

    // The queue is held: the changes return without it.
    QSemaphore held;
    SSHConnectionStore::saveQueue().async([&held] { held.acquire(); });
    const QList<SSHConnectionProfile> listed = store.profiles();
    store.toggleFavorite(listed.at(0));
    store.toggleFavorite(listed.at(1));
    EXPECT_TRUE(store.profiles().at(0).isFavorite && store.profiles().at(1).isFavorite) << "the list changes at once";
    EXPECT_TRUE(storedFavourites().isEmpty()) << "the list was written while the window waited";
    held.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedFavourites().size() == 2; })) << "both changes reach the file";
    // The defaults take the list when the queue's answer comes, just after the file did.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_defaults->stringValue(key) == UserDefaults(path()).stringValue(key); }))
        << "the defaults hold what was written";

    store.toggleFavorite(store.profiles().at(2));
    m_store.reset();
    EXPECT_EQ(storedFavourites(), (QStringList{listed.at(0).name, listed.at(1).name, listed.at(2).name}));
}

// Another setting changed while a long list is made and written, both writers held, and the
// application quit (the store, then the defaults, go away) before either answered: the next
// launch finds the setting and the list's change.
TEST_F(SSHConnectionStoreTest, ASettingChangedWhileALongListIsWrittenIsKeptWithItAtQuit)
{
    SSHConnectionStore &store = open();
    const QList<SSHConnectionProfile> many = longList();
    store.mergeImportedProfiles(many);
    SSHConnectionStore::saveQueue().waitUntilIdle();
    QCoreApplication::processEvents();

    QSemaphore listHeld, fileHeld;
    SSHConnectionStore::saveQueue().async([&listHeld] { listHeld.acquire(); });
    UserDefaults::writeQueue().async([&fileHeld] { fileHeld.acquire(); });
    const SSHConnectionProfile starred = store.profiles().at(7);
    store.toggleFavorite(starred);
    m_defaults->setInteger("terminal.fontSize", 15);
    listHeld.release();
    fileHeld.release();
    m_store.reset();
    m_defaults.reset();

    UserDefaults next(path());
    EXPECT_EQ(next.integerValue("terminal.fontSize"), 15);
    const QList<SSHConnectionProfile> stored = SSHConnectionStore::loadProfiles(next);
    ASSERT_EQ(stored.size(), many.size());
    EXPECT_TRUE(stored.at(7).isFavorite && stored.at(7).id == starred.id);
}

// The window's store reads the stored list on a worker: the list fills by itself, and a
// change made before it is read returns at once and is made once it is read. A store that
// goes away first (a quit while the window starts) does not wait for the read: the change is
// made by the next store, so neither the stored profiles nor the change are lost.
TEST_F(SSHConnectionStoreTest, AListReadOnAWorkerFillsByItselfAndChangesMadeMeanwhileLoseNothing)
{
    SSHConnectionStore &seeding = open();
    for (const QString &name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        seeding.upsert(profile(name, name + QStringLiteral(".example")));
    const SSHConnectionProfile b = seeding.profiles().at(1);
    m_store.reset();
    const QJsonValue seeded = UserDefaults(path()).value(key);
    // A name, with "*" for a favourite and "@n" for n connections counted.
    const auto described = [](const QList<SSHConnectionProfile> &profiles) {
        QStringList lines;
        for (const SSHConnectionProfile &one : profiles)
            lines.append(one.name + (one.isFavorite ? QStringLiteral("*") : QString())
                         + (one.connectionOpenCount ? QStringLiteral("@%1").arg(one.connectionOpenCount) : QString()));
        return lines;
    };

    {
        UserDefaults defaults(path());
        QSemaphore held;
        SSHConnectionStore::loadQueue().async([&held] { held.acquire(); });
        SSHConnectionStore store(defaults, SSHConnectionStore::Reading::onWorker);
        QSignalSpy changed(&store, &SSHConnectionStore::profilesChanged);
        EXPECT_TRUE(store.isLoading());
        EXPECT_TRUE(store.profiles().isEmpty());
        held.release();
        ASSERT_TRUE(changed.wait(15000));
        EXPECT_FALSE(store.isLoading());
        EXPECT_EQ(described(store.profiles()), (QStringList{"a", "b", "c"}));
        EXPECT_EQ(store.listOrder(), (QList<qsizetype>{0, 1, 2}));
    }

    struct Change {
        const char *what;
        std::function<void(SSHConnectionStore &)> apply;
        QStringList expected;
    };
    const QList<Change> changes{
        {"a profile saved", [](SSHConnectionStore &store) { store.upsert(profile("d", "d.example")); }, {"a", "b", "c", "d"}},
        {"a profile deleted", [&b](SSHConnectionStore &store) { store.deleteProfile(b.id); }, {"a", "c"}},
        {"a favourite marked", [&b](SSHConnectionStore &store) { store.setFavorite(b.id, true); }, {"a", "b*", "c"}},
        {"a connection counted",
         [&b](SSHConnectionStore &store) { store.recordConnection(b, QDateTime::currentDateTimeUtc()); },
         {"a", "b@1", "c"}},
        {"the list written as it stands", [](SSHConnectionStore &store) { store.persist(); }, {"a", "b", "c"}},
    };
    const QString changesKey = QString::fromLatin1(SSHConnectionStore::changesKey);
    for (const Change &change : changes) {
        for (const bool quitBeforeRead : {false, true}) {
            SCOPED_TRACE(std::string(change.what) + (quitBeforeRead ? ", the store gone before the read ended" : ""));
            seed(seeded);
            {
                UserDefaults defaults(path());
                // The read is held until the store is gone; a store that waits for it gives up
                // waiting only after a long while, and then the read has already run.
                QSemaphore held;
                std::atomic<bool> readRan = false;
                SSHConnectionStore::loadQueue().async([&held, &readRan, quitBeforeRead] {
                    if (quitBeforeRead)
                        held.tryAcquire(1, 30000);
                    readRan = true;
                });
                {
                    SSHConnectionStore store(defaults, SSHConnectionStore::Reading::onWorker);
                    ASSERT_TRUE(store.isLoading());
                    change.apply(store);
                    // The change returns at once and is made once the list is read.
                    EXPECT_TRUE(store.isLoading()) << "the change waited for the read";
                    if (!quitBeforeRead) {
                        ASSERT_TRUE(QTest::qWaitFor([&] { return !store.isLoading(); }, 15000));
                        EXPECT_EQ(described(store.profiles()), change.expected);
                    }
                }
                EXPECT_TRUE(!quitBeforeRead || !readRan) << "the store waited for its read to end";
                held.release();
                SSHConnectionStore::loadQueue().waitUntilIdle();
            }
            UserDefaults::waitUntilWritten();
            // The next start shows the list changed, and writes it so.
            {
                UserDefaults defaults(path());
                SSHConnectionStore next(defaults, SSHConnectionStore::Reading::onWorker);
                ASSERT_TRUE(QTest::qWaitFor([&] { return !next.isLoading(); }, 15000));
                EXPECT_EQ(described(next.profiles()), change.expected);
            }
            SSHConnectionStore::saveQueue().waitUntilIdle();
            UserDefaults::waitUntilWritten();
            const UserDefaults written(path());
            EXPECT_EQ(described(SSHConnectionStore::loadProfiles(written)), change.expected);
            EXPECT_FALSE(written.contains(changesKey)) << "a change made to the list is still kept apart";
        }
    }

    // Changes made in runs that each ended before their read are made in the order they were
    // made, once a run reads the list.
    {
        seed(seeded);
        for (const std::function<void(SSHConnectionStore &)> &apply :
             std::initializer_list<std::function<void(SSHConnectionStore &)>>{
                 [&b](SSHConnectionStore &store) { store.setFavorite(b.id, true); },
                 [](SSHConnectionStore &store) { store.upsert(profile("d", "d.example")); },
                 [&b](SSHConnectionStore &store) { store.setFavorite(b.id, false); }}) {
            UserDefaults defaults(path());
            QSemaphore held;
            SSHConnectionStore::loadQueue().async([&held] { held.tryAcquire(1, 30000); });
            {
                SSHConnectionStore store(defaults, SSHConnectionStore::Reading::onWorker);
                apply(store);
            }
            held.release();
            SSHConnectionStore::loadQueue().waitUntilIdle();
            UserDefaults::waitUntilWritten();
        }
        UserDefaults defaults(path());
        const SSHConnectionStore next(defaults);
        EXPECT_EQ(described(next.profiles()), (QStringList{"a", "b", "c", "d"}));
    }

    // Hosts imported at once (not from the sidebar, which merges on a worker) wait for it.
    {
        seed(seeded);
        UserDefaults defaults(path());
        SSHConnectionStore store(defaults, SSHConnectionStore::Reading::onWorker);
        store.mergeImportedProfiles({profile("e", "e.example")});
        EXPECT_FALSE(store.isLoading());
        EXPECT_EQ(described(store.profiles()), (QStringList{"a", "b", "c", "e"}));
    }

    // Whatever waits for the whole list (a profile opened by name) runs once it is read, after
    // the changes made before it, and not when its caller is gone by then.
    seed(seeded);
    UserDefaults defaults(path());
    SSHConnectionStore store(defaults, SSHConnectionStore::Reading::onWorker);
    store.setFavorite(b.id, true);
    QStringList seen;
    store.whenLoaded(&store, [&] { seen = described(store.profiles()); });
    auto gone = std::make_unique<QObject>();
    bool ranForGone = false;
    store.whenLoaded(gone.get(), [&] { ranForGone = true; });
    gone.reset();
    EXPECT_TRUE(seen.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 15000));
    EXPECT_EQ(seen, (QStringList{"a", "b*", "c"}));
    EXPECT_FALSE(ranForGone);
    store.whenLoaded(&store, [&] { seen = {"at once"}; });
    EXPECT_EQ(seen, QStringList{"at once"});
}

// A thousand stars given while a long list is read are all made once it is read, and the list
// is shown anew once for them, not once for each (each would lay out every row of the list).
TEST_F(SSHConnectionStoreTest, StarsGivenWhileTheListIsReadAreMadeInOnePass)
{
    const QList<SSHConnectionProfile> many = longList();
    {
        SSHConnectionStore &seeding = open();
        seeding.mergeImportedProfiles(many);
    }
    m_store.reset();
    SSHConnectionStore::saveQueue().waitUntilIdle();
    UserDefaults::waitUntilWritten();
    const QList<SSHConnectionProfile> seeded = SSHConnectionStore::loadProfiles(UserDefaults(path()));
    ASSERT_EQ(seeded.size(), many.size());

    UserDefaults defaults(path());
    QSemaphore held;
    SSHConnectionStore::loadQueue().async([&held] { held.acquire(); });
    SSHConnectionStore store(defaults, SSHConnectionStore::Reading::onWorker);
    QSignalSpy changed(&store, &SSHConnectionStore::profilesChanged);
    QSignalSpy marked(&store, &SSHConnectionStore::profileMarked);
    constexpr int stars = 1000;
    for (int i = 0; i < stars; ++i)
        store.setFavorite(seeded.at(i).id, true);
    held.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store.isLoading(); }, 30000));
    const auto starred = [](const QList<SSHConnectionProfile> &profiles) {
        return std::count_if(profiles.cbegin(), profiles.cend(), [](const SSHConnectionProfile &p) { return p.isFavorite; });
    };
    EXPECT_EQ(starred(store.profiles()), stars);
    // The read, then the stars: twice.
    EXPECT_LE(changed.size(), 2);
    EXPECT_EQ(marked.size(), 0);
    SSHConnectionStore::saveQueue().waitUntilIdle();
    UserDefaults::waitUntilWritten();
    EXPECT_EQ(starred(SSHConnectionStore::loadProfiles(UserDefaults(path()))), stars);

    // A star given after the read is told for its profile alone, at once.
    store.setFavorite(seeded.at(stars).id, true);
    EXPECT_EQ(marked.size(), 1);
}

// A long stored list is decoded from the defaults file by the window's store on its worker, not
// by the window, and fills whole; a setting changed meanwhile is kept beside it.
TEST_F(SSHConnectionStoreTest, ALongListFromTheFileFillsTheStoreReadOnAWorker)
{
    const QList<SSHConnectionProfile> many = longList();
    open().mergeImportedProfiles(many);
    m_store.reset();
    m_defaults.reset();

    QSemaphore held;
    SSHConnectionStore::loadQueue().async([&held] { held.acquire(); });
    UserDefaults defaults(path());
    SSHConnectionStore store(defaults, SSHConnectionStore::Reading::onWorker);
    QSignalSpy changed(&store, &SSHConnectionStore::profilesChanged);
    EXPECT_TRUE(store.isLoading());
    defaults.setInteger("terminal.fontSize", 15);
    held.release();
    ASSERT_TRUE(changed.wait(15000));
    ASSERT_EQ(store.profiles().size(), many.size());
    EXPECT_EQ(store.profiles().first().name, "h0");
    UserDefaults::waitUntilWritten();
    UserDefaults next(path());
    EXPECT_EQ(next.integerValue("terminal.fontSize"), 15);
    EXPECT_EQ(SSHConnectionStore::loadProfiles(next).size(), many.size());
}

}  // namespace SSHConnectionStoreTestCases
