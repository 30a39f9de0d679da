/*
 * Checks how learned commands and the blacklist are kept on disk: where the files lie, how saves
 * are queued, how the list is cut to 240 records and what becomes of a file that cannot be read
 * whole. Record saves run on a queue, so a test has to wait for it to fall idle before it looks at
 * the file. Damaged files take one path: load logs a line and returns what it can, and the next
 * save first copies the old bytes to a file beside it. Most tests use a temporary folder; the last
 * two use the standard one because a second process takes part.
 */
#include "intelligence/LearnedCommandStore.h"

#include "IntelligenceTestPrinters.h"
#include "LearnedCommandFixtures.h"
#include "LogCapture.h"
#include "StoreProbe.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "intelligence/StoreFile.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <numeric>

#include <sys/stat.h>

namespace {

using namespace LearnedCommandFixtures;

// Returns bare file names, not paths, so callers join them with the folder before reading. A
// missing folder gives an empty list.
QStringList backupsOf(const QString &path)
{
    const QFileInfo info(path);
    return QDir(info.absolutePath()).entryList({info.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files);
}

// Record i is called "cmd i" and was last seen i seconds after noon, so a record's index is also
// its rank by age. The trim tests read their expected numbers straight from that.
QList<LearnedCommandRecord> manyRecords(int count)
{
    QList<LearnedCommandRecord> records;
    for (int i = 0; i < count; ++i)
        records.append(record(QStringLiteral("cmd %1").arg(i), 2, 1, noon.addSecs(i)));
    return records;
}

// The indexes of the `count` least recently seen records.
QList<int> oldest(int count)
{
    // std::iota fills existing elements, so the list is created at its full size first; oldest(3)
    // gives 0, 1, 2. These are the oldest because manyRecords gives lower indexes earlier times.
    QList<int> indexes(count);
    std::iota(indexes.begin(), indexes.end(), 0);
    return indexes;
}

// Each test gets its own store folder through the process-wide override.
class LearnedCommandStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its own folder.
        ASSERT_TRUE(m_dir.isValid());
        // Only the path is chosen here. The folder does not exist yet, which lets the first-start
        // test cover its creation.
        m_folder = m_dir.filePath(QStringLiteral("store"));
        LearnedCommandStore::setFolderURLOverride(m_folder);
    }
    // The override would otherwise outlive the temporary folder and also redirect the later tests
    // that need the standard folder.
    void TearDown() override { LearnedCommandStore::setFolderURLOverride(std::nullopt); }

    // save only queues the write. Without the wait, a test could read the file before it was
    // replaced, or miss a backup that is still to be made.
    void saveAndWait(const QList<LearnedCommandRecord> &records)
    {
        LearnedCommandStore::save(records);
        LearnedCommandStore::saveQueue().waitUntilIdle();
    }

    QTemporaryDir m_dir;
    QString m_folder;
};

TEST_F(LearnedCommandStoreTest, StandardFolderIsUnderApplicationSupport)
{
    // Undoes what SetUp did, since the standard location is used only while no override is set.
    LearnedCommandStore::setFolderURLOverride(std::nullopt);
    EXPECT_EQ(LearnedCommandStore::fileURL(),
              TestEnvironment::home() + QStringLiteral("/.local/share/Orvex/LearnedCommands/learned-commands.json"));
    EXPECT_EQ(LearnedCommandBlacklistStore::fileURL(),
              TestEnvironment::home() + QStringLiteral("/.local/share/Orvex/LearnedCommands/blacklisted-commands.json"));
    EXPECT_EQ(LearnedCommandStore::saveQueue().label(), QStringLiteral("app.tidewell.Tidewell.learned-commands.save"));
}

TEST_F(LearnedCommandStoreTest, FirstStartReadsNothingAndTheFirstSaveCreatesAPrivateFile)
{
    // A missing file is the normal first start and not a failure, so both loads must return
    // nothing and also log nothing.
    LogCapture log;
    EXPECT_TRUE(LearnedCommandStore::load().isEmpty());
    EXPECT_TRUE(LearnedCommandBlacklistStore::load().isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());

    LearnedCommandRecord pinned = record(QStringLiteral("make test"), 3, 0);
    pinned.isPinned = true;
    // Two flags tell a callback that never ran from one that reported a failed write.
    bool outcome = false;
    bool answered = false;
    LearnedCommandStore::save({pinned}, [&](bool ok) {
        outcome = ok;
        answered = true;
    });
    LearnedCommandStore::saveQueue().waitUntilIdle();
    // An idle queue shows that the write is over. Running the pending events also lets an answer
    // that comes through this thread's event loop arrive before the flags are checked; they are
    // captured by reference and must still be alive then.
    QCoreApplication::processEvents();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(outcome);

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(LearnedCommandStore::fileURL()).constData(), &info), 0);
    // The mask drops the file type bits from st_mode. 0600 lets the owner read and write and gives
    // group and others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const QByteArray text = TestFiles::read(LearnedCommandStore::fileURL());
    EXPECT_TRUE(text.contains("\n    {\n        \"category\""));  // pretty-printed, sorted keys
    EXPECT_EQ(LearnedCommandStore::load(), QList<LearnedCommandRecord>{pinned});
}

TEST_F(LearnedCommandStoreTest, TrimKeepsTheNewestAndEveryPinnedRecord)
{
    struct TrimCase {
        const char *name;
        int count;
        QList<int> pinned;  // indexes; a higher index was seen later
        int kept;
        QList<int> mustKeep;
        QList<int> mustDrop;
    };
    // Pinned records take their places first and the newest unpinned ones fill the rest. In
    // OldPinnedSurvive, 0 and 5 use 2 of the 240 places, which leaves 238 for 62 to 299, so 61 is
    // the newest one to go. In ThreeHundred nothing is pinned, and 60 to 299 remain.
    const TrimCase cases[] = {
        {"AtTheLimit", 240, {}, 240, {0}, {}},
        {"OneOver", 241, {}, 240, {1, 240}, {0}},
        {"ThreeHundred", 300, {}, 240, {60, 299}, {0, 59}},
        {"OldPinnedSurvive", 300, {0, 5}, 240, {0, 5, 299, 62}, {1, 61}},
        // Pinned records that fill the store keep the unpinned ones it has (the user unpinned
        // them there: nothing new is learned into a full store).
        {"MorePinnedThanRoom", 250, oldest(245), 250, {0, 244, 245, 249}, {}},
    };
    for (const TrimCase &row : cases) {
        QList<LearnedCommandRecord> records = manyRecords(row.count);
        for (const int index : row.pinned)
            records[index].isPinned = true;
        const QList<LearnedCommandRecord> newest = LearnedCommandStore::newestRecords(records);
        EXPECT_EQ(newest.size(), row.kept) << row.name;
        // Collected as a set because these checks ask only whether a record is present; the order
        // is checked separately below.
        QSet<QString> commands;
        for (const LearnedCommandRecord &kept : newest)
            commands.insert(kept.command);
        for (const int index : row.mustKeep)
            EXPECT_TRUE(commands.contains(QStringLiteral("cmd %1").arg(index))) << row.name << " keeps " << index;
        for (const int index : row.mustDrop)
            EXPECT_FALSE(commands.contains(QStringLiteral("cmd %1").arg(index))) << row.name << " drops " << index;
        // Newest first holds for the whole result, pinned records included: they are not moved to
        // the front.
        EXPECT_TRUE(std::is_sorted(newest.cbegin(), newest.cend(), [](const auto &a, const auto &b) {
            return a.lastSeenAt > b.lastSeenAt;
        })) << row.name;
    }
}

TEST_F(LearnedCommandStoreTest, ThreeHundredStoredRecordsLoadAsTheNewest240)
{
    QJsonArray array;
    for (const LearnedCommandRecord &item : manyRecords(300))
        array.append(item.toJson());
    // Written past the store, since save would trim the list and load would never meet 300
    // records.
    TestFiles::write(LearnedCommandStore::fileURL(), QJsonDocument(array).toJson());
    const QList<LearnedCommandRecord> loaded = LearnedCommandStore::load();
    ASSERT_EQ(loaded.size(), 240);
    // The newest 240 of the indexes 0 to 299 are 60 to 299, returned newest first.
    EXPECT_EQ(loaded.first().command, QStringLiteral("cmd 299"));
    EXPECT_EQ(loaded.last().command, QStringLiteral("cmd 60"));

    // save trims as well. The file is parsed directly here because load would cut a longer list
    // itself and hide the difference.
    saveAndWait(manyRecords(300));
    EXPECT_EQ(QJsonDocument::fromJson(TestFiles::read(LearnedCommandStore::fileURL())).array().size(), 240);
}

TEST_F(LearnedCommandStoreTest, DamagedFileKeepsReadableRecordsAndIsCopiedBeforeTheNextSave)
{
    const LearnedCommandRecord first = record(QStringLiteral("make"), 3, 0);
    const LearnedCommandRecord second = record(QStringLiteral("make test"), 2, 1, noon.addSecs(5));
    QJsonObject broken = first.toJson();
    broken.insert(QStringLiteral("category"), QStringLiteral("other"));
    QJsonObject fractional = first.toJson();
    fractional.insert(QStringLiteral("lastSeenAt"), QStringLiteral("2026-03-01T12:00:00.500Z"));
    // Five entries, of which three cannot be read: an unknown category, a bare number and a date
    // with a fraction. That is the "3 of 5" in the log line below, which is written once for the
    // file and not once per entry.
    const QByteArray original =
        QJsonDocument(QJsonArray{first.toJson(), broken, 7, second.toJson(), fractional}).toJson();
    TestFiles::write(LearnedCommandStore::fileURL(), original);

    LogCapture log;
    // The second record was seen 5 seconds later, so it comes first although it stands later in
    // the file.
    EXPECT_EQ(LearnedCommandStore::load(), (QList<LearnedCommandRecord>{second, first}));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("Orvex learned command load failed: 3 of 5 entries")));

    saveAndWait({second, first});
    const QStringList backups = backupsOf(LearnedCommandStore::fileURL());
    ASSERT_EQ(backups.size(), 1);
    // The copy must match byte for byte, so that the entries load had to skip are still there
    // after the save.
    EXPECT_EQ(TestFiles::read(QDir(m_folder).filePath(backups.first())), original);
    EXPECT_EQ(LearnedCommandStore::load().size(), 2);

    // The file now reads whole: later saves make no further copies.
    saveAndWait({second});
    EXPECT_EQ(backupsOf(LearnedCommandStore::fileURL()).size(), 1);
}

TEST_F(LearnedCommandStoreTest, FileThatIsNoListReadsEmptyAndIsKept)
{
    // Two ways to be no list: valid JSON with an object at the top, and an array that breaks off.
    // Neither yields any records, not even partly.
    for (const QByteArray &bytes : {QByteArray("{\"id\": 1}"), QByteArray("[{\"id\": \"x\"")}) {
        // The folder is emptied on each pass; otherwise the backup of the first shape would still
        // be there and the second pass would count two.
        QDir(m_folder).removeRecursively();
        TestFiles::write(LearnedCommandStore::fileURL(), bytes);
        LogCapture log;
        EXPECT_TRUE(LearnedCommandStore::load().isEmpty());
        EXPECT_EQ(log.linesContaining(QStringLiteral("Orvex learned command load failed: ")).size(), 1);
        saveAndWait({record(QStringLiteral("ls"), 1, 0)});
        const QStringList backups = backupsOf(LearnedCommandStore::fileURL());
        ASSERT_EQ(backups.size(), 1);
        EXPECT_EQ(TestFiles::read(QDir(m_folder).filePath(backups.first())), bytes);
    }
}

TEST_F(LearnedCommandStoreTest, AFileBeyondTheBoundIsRefusedUnreadAndKeptWholeBeforeTheNextSave)
{
    // Readable records with white space between them past the bound.
    const QByteArray original = "[" + QJsonDocument(record(QStringLiteral("make"), 3, 0).toJson()).toJson() + ","
                                + QByteArray(StoreFile::maximumFileBytes, ' ')
                                + QJsonDocument(record(QStringLiteral("make test"), 2, 1).toJson()).toJson() + "]";
    // The padding alone is as long as the limit, so with the records around it the file is over.
    // White space between values is valid JSON, so only the size can explain why nothing is
    // loaded.
    TestFiles::write(LearnedCommandStore::fileURL(), original);

    LogCapture log;
    EXPECT_TRUE(LearnedCommandStore::load().isEmpty());
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("Orvex learned command load failed: the file is larger than")))
        << log.lines().first().toStdString();

    saveAndWait({record(QStringLiteral("ls"), 1, 0)});
    const QStringList backups = backupsOf(LearnedCommandStore::fileURL());
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(TestFiles::read(QDir(m_folder).filePath(backups.first())), original);
    // The save replaced the oversized file with a small one, so loading works again and finds the
    // one new record.
    EXPECT_EQ(LearnedCommandStore::load().size(), 1);
}

TEST_F(LearnedCommandStoreTest, SavesRunInOrderAndAFailedWriteKeepsTheOldFile)
{
    const QList<LearnedCommandRecord> firstList{record(QStringLiteral("one"), 1, 0)};
    const QList<LearnedCommandRecord> secondList{record(QStringLiteral("two"), 1, 0)};
    // No wait between the two saves: the second list can be relied on to win only if the queue
    // runs them in the order they were made.
    LearnedCommandStore::save(firstList);
    LearnedCommandStore::save(secondList);
    LearnedCommandStore::saveQueue().waitUntilIdle();
    EXPECT_EQ(LearnedCommandStore::load(), secondList);

    // A folder where the file should be makes the write fail; the old file is not touched.
    const QString blockedFolder = m_dir.filePath(QStringLiteral("blocked"));
    // The path passed as the folder is a plain file, so nothing can be created beneath it and the
    // write has to fail.
    TestFiles::write(blockedFolder, "not a folder");
    LogCapture log;
    // write runs directly and returns its result, without the queue. It is given its own folder,
    // so the store's real file is not involved.
    EXPECT_FALSE(LearnedCommandStore::write(firstList, blockedFolder));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Orvex learned command save failed: ")).size(), 1);
    EXPECT_EQ(LearnedCommandStore::load(), secondList);
}

TEST_F(LearnedCommandStoreTest, BlacklistIsASortedSetThatSurvivesStrayEntries)
{
    LogCapture log;
    // This save returns its result at once, so no wait is needed. A QSet has no fixed order;
    // sorting on the way out gives the same set the same file each time.
    ASSERT_TRUE(LearnedCommandBlacklistStore::save({QStringLiteral("make"), QStringLiteral("ls -la"), QStringLiteral("cd /")}));
    EXPECT_EQ(QJsonDocument::fromJson(TestFiles::read(LearnedCommandBlacklistStore::fileURL())).array(),
              (QJsonArray{"cd /", "ls -la", "make"}));
    EXPECT_TRUE(log.lines().isEmpty());

    const QByteArray stray = R"(["make", "make", 4, "top"])";
    TestFiles::write(LearnedCommandBlacklistStore::fileURL(), stray);
    // The repeated entry merges in the set and the number is dropped, while the good entries
    // survive.
    EXPECT_EQ(LearnedCommandBlacklistStore::load(), (QSet<QString>{"make", "top"}));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Orvex learned command blacklist load failed: ")).size(), 1);
    // The blacklist follows the same rule as the records: after a load that met bad entries, the
    // next save keeps the old bytes aside first.
    ASSERT_TRUE(LearnedCommandBlacklistStore::save({QStringLiteral("make"), QStringLiteral("top")}));
    const QStringList backups = backupsOf(LearnedCommandBlacklistStore::fileURL());
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(TestFiles::read(QDir(m_folder).filePath(backups.first())), stray);
}

// The standard folder, shared with a second process through the inherited environment.
class LearnedCommandStoreAcrossProcesses : public ::testing::Test
{
protected:
    // Cleared before each test as well as after, because files left by a run that was cut short
    // would change the counts. This relies on no folder override being set.
    void SetUp() override { QDir(LearnedCommandStore::folderURL()).removeRecursively(); }
    void TearDown() override { QDir(LearnedCommandStore::folderURL()).removeRecursively(); }
};

TEST_F(LearnedCommandStoreAcrossProcesses, ANewProcessReadsWhatWasSaved)
{
    LearnedCommandRecord pinned = record(QStringLiteral("make test"), 5, 1);
    pinned.isPinned = true;
    pinned.lastFailureAt = noon.addSecs(-90);
    // Listed newest first, the order load returns, because the two JSON arrays are compared
    // element by element.
    const QList<LearnedCommandRecord> saved{pinned, record(QStringLiteral("git status"), 3, 0, noon.addSecs(-60))};
    LearnedCommandStore::save(saved);
    LearnedCommandStore::saveQueue().waitUntilIdle();

    QJsonArray expected;
    for (const LearnedCommandRecord &item : saved)
        expected.append(item.toJson());
    // The other process prints what it loaded, so equality covers each field that toJson writes,
    // including the pin and the failure time.
    EXPECT_EQ(QJsonDocument::fromJson(StoreProbe::run({QStringLiteral("learned-load")})).array(), expected);
}

TEST_F(LearnedCommandStoreAcrossProcesses, AChangeMadeJustBeforeQuitIsWritten)
{
    // The file is read as soon as the probe returns, so a write still pending when that process
    // quits must be finished before it ends.
    StoreProbe::run({QStringLiteral("learned-quit"), QStringLiteral("make test"), QStringLiteral("git status")});
    QStringList commands;
    for (const LearnedCommandRecord &item : LearnedCommandStore::load())
        commands << item.command;
    // Sorted so that the check does not depend on which of the two commands the probe saw last.
    commands.sort();
    EXPECT_EQ(commands, (QStringList{"git status", "make test"}));

    // A second session adds to what the first one left.
    StoreProbe::run({QStringLiteral("learned-quit"), QStringLiteral("make test")});
    QHash<QString, qint64> counts;
    for (const LearnedCommandRecord &item : LearnedCommandStore::load())
        counts.insert(item.command, item.observationCount);
    // "make test" goes from 1 to 2 and "git status" stays at 1, which shows that the second
    // session loaded the first one's records before it saved.
    EXPECT_EQ(counts, (QHash<QString, qint64>{{"make test", 2}, {"git status", 1}}));
}

}  // namespace
