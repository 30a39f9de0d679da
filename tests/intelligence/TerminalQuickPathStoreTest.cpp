/*
 * Tests how visited folders and the path blacklist are kept in JSON files. The first fixture
 * points the store at a temporary folder and checks location, file mode, filtering on load, backup
 * of unreadable content and the order of queued saves. The second uses the standard folder,
 * because a child process started through run() has to find the same files. Saves pass through one
 * serial queue, so a test that reads after save() first waits for that queue.
 */
#include "intelligence/TerminalQuickPathStore.h"

#include "IntelligenceTestPrinters.h"
#include "LogCapture.h"
#include "StoreProbe.h"
#include "TestEnvironment.h"
#include "TestFiles.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

namespace TerminalQuickPathStoreTestCases {

using Record = TerminalQuickPathRecord;
namespace Store = TerminalQuickPathStore;
using namespace StoreProbe;

// Whole seconds are needed here: a stored time with a fraction, such as 12:00:00.5Z, is refused on
// load.
const QDateTime noon = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate);

class QuickPathStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // The subfolder is not created here, so a save has to work when its folder does not exist
        // yet.
        Store::setDirectoryOverride(m_root.filePath(QStringLiteral("store")));
    }
    // The override is shared by the whole process; left in place, it would send later tests to a
    // deleted folder.
    void TearDown() override { Store::setDirectoryOverride(std::nullopt); }
    // Creates the folder as well, since load() drops records whose folder is missing.
    QString folder(const QString &name)
    {
        const QString path = m_root.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    QTemporaryDir m_root;
};

TEST_F(QuickPathStore, StandardFolderIsUnderApplicationSupport)
{
    // Undoes the override from SetUp so that the standard location becomes visible.
    Store::setDirectoryOverride(std::nullopt);
    EXPECT_EQ(Store::fileURL(), TestEnvironment::home() + QStringLiteral("/.local/share/Tidewell/QuickPaths/local-paths.json"));
    EXPECT_EQ(TerminalQuickPathBlacklistStore::fileURL(),
              TestEnvironment::home() + QStringLiteral("/.local/share/Tidewell/QuickPaths/blacklisted-paths.json"));
    EXPECT_EQ(Store::saveQueue().label(), QStringLiteral("app.tidewell.Tidewell.quick-paths.save"));
}

TEST_F(QuickPathStore, LoadDropsFoldersThatNoLongerExistAndExpandsTheTilde)
{
    const QString kept = folder(QStringLiteral("kept"));
    const QString removed = folder(QStringLiteral("removed"));
    QDir().mkpath(QDir::homePath() + QStringLiteral("/projects"));
    const QString homeProjects = QDir::homePath() + QStringLiteral("/projects");
    // The folder called removed still exists at this point, so its record does reach the file and
    // the dropping is left to load().
    ASSERT_TRUE(Store::saveSynchronously({{kept, noon, 3}, {removed, noon.addSecs(1), 1}, {QStringLiteral("~/projects"), noon.addSecs(-1), 2}}));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(Store::fileURL()).constData(), &info), 0);
    // Visited paths are private, so only the owner may read or write the file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_TRUE(QDir(removed).removeRecursively());

    LogCapture log;
    EXPECT_EQ(Store::load(), (QList<Record>{{kept, noon, 3}, {homeProjects, noon.addSecs(-1), 2}}));
    // A vanished folder is an ordinary event and is not logged, unlike an entry that cannot be
    // read.
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(QuickPathStore, ARecordThatCannotBeReadDoesNotTakeTheOthersWithIt)
{
    const QString kept = folder(QStringLiteral("kept"));
    // Only the first entry is readable: the second has no visitCount and the third has a time with
    // a fraction.
    const QJsonArray array{
        Record{kept, noon, 3}.toJson(),
        QJsonObject{{"path", folder(QStringLiteral("other"))}, {"lastVisitedAt", "2026-03-01T12:00:00Z"}},
        QJsonObject{{"path", kept}, {"lastVisitedAt", "2026-03-01T12:00:00.5Z"}, {"visitCount", 1}},
    };
    const QByteArray original = QJsonDocument(array).toJson();
    TestFiles::write(Store::fileURL(), original);

    LogCapture log;
    EXPECT_EQ(Store::load(), (QList<Record>{{kept, noon, 3}}));
    // Both bad entries share one log line, which gives their number and the total.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(QStringLiteral("Tidewell quick path load failed: 2 of 3 entries")));

    // This save replaces a file that was only partly understood, so the old bytes must first be
    // set aside or the two unread entries would be lost.
    Store::save({{kept, noon, 4}});
    Store::saveQueue().waitUntilIdle();
    const QStringList backups = QDir(Store::directoryURL()).entryList({QStringLiteral("local-paths.json.unreadable-*")});
    ASSERT_EQ(backups.size(), 1);
    QFile backup(QDir(Store::directoryURL()).filePath(backups.first()));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), original);
    EXPECT_EQ(Store::load(), (QList<Record>{{kept, noon, 4}}));
}

TEST_F(QuickPathStore, ASynchronousSaveLandsAfterEarlierQueuedSaves)
{
    const QString a = folder(QStringLiteral("a"));
    const QString b = folder(QStringLiteral("b"));
    // Hold the queue so the asynchronous saves are certainly still waiting.
    std::atomic<bool> release = false;
    // The block holds release by reference, so it has to finish before this test returns; the
    // synchronous save below sees to that by waiting behind it.
    Store::saveQueue().async([&] {
        while (!release)
            QThread::msleep(1);
    });
    Store::save({{a, noon, 1}});
    Store::save({{a, noon, 2}});
    // The release must come from another thread, because saveSynchronously blocks this one until
    // the queue moves on.
    QThread *releaser = QThread::create([&] {
        QThread::msleep(20);
        release = true;
    });
    releaser->start();
    EXPECT_TRUE(Store::saveSynchronously({{b, noon, 7}}));
    releaser->wait();
    delete releaser;
    // Each save replaces the whole file. Had the synchronous one overtaken the queue, a later
    // write would have left folder a with count 2 here.
    EXPECT_EQ(Store::load(), (QList<Record>{{b, noon, 7}}));
}

TEST_F(QuickPathStore, BlacklistIsSortedAndTildesAreExpandedOnLoad)
{
    ASSERT_TRUE(TerminalQuickPathBlacklistStore::save({QStringLiteral("/b"), QStringLiteral("/a"), QStringLiteral("~/c")}));
    QFile file(TerminalQuickPathBlacklistStore::fileURL());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file keeps the tilde as given; it is expanded only on load, so the entry follows the
    // home folder.
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).array(), (QJsonArray{"/a", "/b", "~/c"}));
    EXPECT_EQ(TerminalQuickPathBlacklistStore::load(),
              (QSet<QString>{QStringLiteral("/a"), QStringLiteral("/b"), QDir::homePath() + QStringLiteral("/c")}));
}

// The standard folder, shared with a second process through the inherited environment.
class QuickPathStoreAcrossProcesses : public ::testing::Test
{
protected:
    // Clears what earlier runs left behind. This is the standard folder only while no directory
    // override is set, which the other fixture's TearDown ensures.
    void SetUp() override { QDir(Store::directoryURL()).removeRecursively(); }
    void TearDown() override { QDir(Store::directoryURL()).removeRecursively(); }
};

TEST_F(QuickPathStoreAcrossProcesses, ANewProcessReadsWhatWasSaved)
{
    const QString home = QDir::homePath();
    QDir().mkpath(home + QStringLiteral("/one"));
    QDir().mkpath(home + QStringLiteral("/two"));
    // Listed newest first, the order load() returns, so the same list serves as the expected
    // result.
    const QList<Record> saved{{home + QStringLiteral("/two"), noon, 6}, {home + QStringLiteral("/one"), noon.addSecs(-9), 1}};
    ASSERT_TRUE(Store::saveSynchronously(saved));
    QJsonArray expected;
    for (const Record &record : saved)
        expected.append(record.toJson());
    EXPECT_EQ(QJsonDocument::fromJson(run({QStringLiteral("quick-paths-load")})).array(), expected);
}

TEST_F(QuickPathStoreAcrossProcesses, FoldersVisitedJustBeforeQuitAreInTheFile)
{
    const QString home = QDir::homePath();
    QDir().mkpath(home + QStringLiteral("/alpha"));
    QDir().mkpath(home + QStringLiteral("/beta"));
    // The child visits alpha, beta and alpha again, then quits. Alpha must end up first with count
    // 2, which fails if the last visits are still unsaved at exit.
    run({QStringLiteral("quick-paths-quit"), home + QStringLiteral("/alpha"), home + QStringLiteral("/beta"),
         home + QStringLiteral("/alpha")});
    const QList<Record> loaded = Store::load();
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded.first().path, home + QStringLiteral("/alpha"));
    EXPECT_EQ(loaded.first().visitCount, 2);
    EXPECT_EQ(loaded.last().path, home + QStringLiteral("/beta"));
}

}  // namespace TerminalQuickPathStoreTestCases
