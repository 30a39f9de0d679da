/*
 * Checks the list of hidden commands and paths that the settings show against the two stores on
 * disk. A test puts entries into the stores, calls reload() and compares what the list shows;
 * removals are then checked in the list, in the store and in the notification posted to the
 * application.
 */
#include "intelligence/LearnedCommandStore.h"
#include "intelligence/TerminalQuickPathStore.h"
#include "platform/AppNotifications.h"
#include "settings/RecommendationBlacklist.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

namespace {

// The real stores, on the test's temporary home.
class RecommendationBlacklistTest : public ::testing::Test
{
protected:
    // The stores are files that outlive a test, so both are removed here; otherwise the test for
    // missing stores could find entries left by another.
    void TearDown() override
    {
        QFile::remove(TerminalQuickPathBlacklistStore::fileURL());
        QFile::remove(LearnedCommandBlacklistStore::fileURL());
    }

    // Reads the JSON array straight from disk, not through the store, so a test sees the exact
    // spelling saved. A file that cannot be opened gives an empty list.
    static QStringList fileEntries(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList entries;
        for (const QJsonValue value : QJsonDocument::fromJson(file.readAll()).array())
            entries << value.toString();
        return entries;
    }
};

TEST_F(RecommendationBlacklistTest, MissingStoresShowEmptyLists)
{
    RecommendationBlacklist blacklist;
    blacklist.reload();
    EXPECT_TRUE(blacklist.paths().isEmpty());
    EXPECT_TRUE(blacklist.commands().isEmpty());
}

TEST_F(RecommendationBlacklistTest, ShowsEntriesInCodePointOrderWithTildesExpanded)
{
    ASSERT_TRUE(LearnedCommandBlacklistStore::save({"make", "Make", "ls -la", "échelle"}));
    // Opening a file for writing does not create its folder, so the folder is made first.
    QDir().mkpath(QFileInfo(TerminalQuickPathBlacklistStore::fileURL()).path());
    QFile file(TerminalQuickPathBlacklistStore::fileURL());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonArray{"~/src", "/tmp/a"}).toJson());
    file.close();

    RecommendationBlacklist blacklist;
    blacklist.reload();
    // Capitals sort before small letters and accented letters after both: M is U+004D, l is
    // U+006C, m is U+006D and é is U+00E9.
    EXPECT_EQ(blacklist.commands(), (QStringList{"Make", "ls -la", "make", "échelle"}));
    EXPECT_EQ(blacklist.paths(), (QStringList{"/tmp/a", QDir::homePath() + "/src"}));
}

TEST_F(RecommendationBlacklistTest, RemovingReadsTheStoreAfreshSavesItAndTellsTheApplication)
{
    ASSERT_TRUE(LearnedCommandBlacklistStore::save({"git push -f", "rm -rf build"}));
    ASSERT_TRUE(TerminalQuickPathBlacklistStore::save({"/srv/one", "~/two"}));
    RecommendationBlacklist blacklist;
    blacklist.reload();
    QSignalSpy posted(&AppNotifications::shared(), &AppNotifications::posted);

    // Another part of the application hid one more command meanwhile.
    ASSERT_TRUE(LearnedCommandBlacklistStore::save({"git push -f", "rm -rf build", "sudo reboot"}));
    blacklist.removeCommand("rm -rf build");
    EXPECT_EQ(LearnedCommandBlacklistStore::load(), (QSet<QString>{"git push -f", "sudo reboot"}));
    EXPECT_EQ(blacklist.commands(), (QStringList{"git push -f", "sudo reboot"}));
    // The direct save above ran with the spy attached, so a count of one means the notification
    // came from the removal.
    ASSERT_EQ(posted.count(), 1);
    EXPECT_EQ(posted.first().first().toString(), AppNotifications::recommendationBlacklistChanged);

    // Removing a path saves every remaining path expanded.
    blacklist.removePath("/srv/one");
    EXPECT_EQ(fileEntries(TerminalQuickPathBlacklistStore::fileURL()), QStringList{QDir::homePath() + "/two"});

    // An entry already gone is no error: the store is saved and the application told.
    blacklist.removeCommand("not there");
    // Two command removals and one path removal make three.
    EXPECT_EQ(posted.count(), 3);
    EXPECT_EQ(blacklist.commands().size(), 2);
}

}  // namespace
