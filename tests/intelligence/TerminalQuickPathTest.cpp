/*
 * Tests the rules that work on lists of quick path records without saving them: cleaning,
 * recording a visit, ranking and the short display title. Each function takes a list and returns a
 * new one, so a test compares whole lists or, through pathsOf, just their order. Times are offsets
 * from one fixed moment, which makes recency and ties exact.
 */
#include "intelligence/TerminalQuickPathStore.h"

#include "IntelligenceTestPrinters.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace TerminalQuickPathTestCases {

using Record = TerminalQuickPathRecord;
namespace Store = TerminalQuickPathStore;

const QDateTime noon = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate);

QStringList pathsOf(const QList<Record> &records)
{
    QStringList paths;
    for (const Record &record : records)
        paths << record.path;
    return paths;
}

// Real folders under a temporary root: existing-directory rules look at the file system.
class QuickPaths : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_root.isValid()); }
    // recordVisit accepts only folders that exist, so the visited ones are really created.
    QString folder(const QString &name)
    {
        const QString path = m_root.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    QTemporaryDir m_root;
};

TEST_F(QuickPaths, CleaningKeepsTheFirstOfAPathRaisesCountsAndOrdersByRecency)
{
    const QString home = QDir::homePath();
    // With false as the last argument, made-up paths such as /a/b stay in the list without
    // existing on disk.
    const QList<Record> cleaned = Store::normalizedRecords(
        {
            {QStringLiteral("  /a/b \n"), noon, 0},
            {QStringLiteral("/a/b"), noon.addSecs(60), 9},  // a later duplicate is dropped, not merged
            {QStringLiteral("~/work"), noon.addSecs(-5), -3},
            {QStringLiteral("   "), noon.addSecs(99), 4},
            {QStringLiteral("/x/item10"), noon.addSecs(30), 2},
            {QStringLiteral("/x/Item9"), noon.addSecs(30), 2},
        },
        false);
    // The first /a/b wins with its own time and its count raised from 0 to 1, although the dropped
    // duplicate is newer and has 9 visits. The count of -3 also becomes 1, and the blank path
    // disappears. The two items tie on time and count, so the name decides: case is ignored and
    // digits compare as numbers, which puts Item9 before item10.
    EXPECT_EQ(cleaned, (QList<Record>{{QStringLiteral("/x/Item9"), noon.addSecs(30), 2},
                                      {QStringLiteral("/x/item10"), noon.addSecs(30), 2},
                                      {QStringLiteral("/a/b"), noon, 1},
                                      {home + QStringLiteral("/work"), noon.addSecs(-5), 1}}));
}

TEST_F(QuickPaths, CleaningKeepsThe80MostRecentAndDropsTheLastNameOfATie)
{
    QList<Record> records;
    // These 79 records plus the two below make 81, one more than the limit. The last two are the
    // oldest and share the same time, so the name decides which of them goes: file2 sorts before
    // File10 and stays.
    for (int i = 0; i < 79; ++i)
        records.append({QStringLiteral("/p/%1").arg(i), noon.addSecs(i + 10), 1});
    records.append({QStringLiteral("/q/file2"), noon, 1});
    records.append({QStringLiteral("/q/File10"), noon, 1});
    const QList<Record> cleaned = Store::normalizedRecords(records, false);
    ASSERT_EQ(cleaned.size(), 80);
    EXPECT_EQ(cleaned.last().path, QStringLiteral("/q/file2"));
    // The newest record has i = 78, at noon plus 88 seconds.
    EXPECT_EQ(cleaned.first().path, QStringLiteral("/p/78"));
}

TEST_F(QuickPaths, RecordingAVisit)
{
    const QString app = folder(QStringLiteral("app"));
    const QString web = folder(QStringLiteral("web"));
    QFile file(m_root.filePath(QStringLiteral("file.txt")));
    // Creates the file, so its row tests a path that exists but is not a folder.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The count of 0 is raised to 1 by cleaning before a visit is added, so one visit to app gives
    // 2.
    const QList<Record> start{{app, noon, 0}, {web, noon.addSecs(10), 4}};

    struct Case {
        const char *name;
        QString visited;
        QList<Record> expected;
    };
    const QDateTime later = noon.addSecs(100);
    // The blank, file and missing rows record no visit but still return a cleaned list: web comes
    // first as the more recent, and app has count 1.
    const Case cases[] = {
        {"KnownFolderMovesUp", QStringLiteral(" ") + app + QStringLiteral("\n"), {{app, later, 2}, {web, noon.addSecs(10), 4}}},
        {"KnownFolderCounts", web, {{web, later, 5}, {app, noon, 1}}},
        {"NewFolderEntersFirst", folder(QStringLiteral("new")),
         {{m_root.filePath(QStringLiteral("new")), later, 1}, {web, noon.addSecs(10), 4}, {app, noon, 1}}},
        {"Blank", QStringLiteral("   "), {{web, noon.addSecs(10), 4}, {app, noon, 1}}},
        {"File", file.fileName(), {{web, noon.addSecs(10), 4}, {app, noon, 1}}},
        {"Missing", m_root.filePath(QStringLiteral("gone")), {{web, noon.addSecs(10), 4}, {app, noon, 1}}},
    };
    for (const Case &row : cases)
        EXPECT_EQ(Store::recordVisit(row.visited, start, later), row.expected) << row.name;

    // The list is already at its limit of 80 and /p/0 is the oldest. A new folder enters at the
    // front and pushes that one out, while the other made-up paths stay although they do not
    // exist.
    QList<Record> full;
    for (int i = 0; i < 80; ++i)
        full.append({QStringLiteral("/p/%1").arg(i), noon.addSecs(i), 1});
    const QList<Record> afterVisit = Store::recordVisit(app, full, later);
    EXPECT_EQ(afterVisit.size(), 80);
    EXPECT_EQ(afterVisit.first().path, app);
    EXPECT_FALSE(pathsOf(afterVisit).contains(QStringLiteral("/p/0")));
}

TEST_F(QuickPaths, RecentAndFrequentRankings)
{
    const QList<Record> records{
        {QStringLiteral("/rare"), noon.addSecs(50), 4},    {QStringLiteral("/seven-old"), noon, 7},
        {QStringLiteral("/seven-new"), noon.addSecs(5), 7}, {QStringLiteral("/nine"), noon.addSecs(1), 9},
        {QStringLiteral("/Five"), noon, 5},                 {QStringLiteral("/five"), noon, 5},
        {QStringLiteral("/hidden"), noon.addSecs(9), 20},
    };
    // Recency alone decides here: plus 50, plus 9 and plus 5 seconds, whatever the visit counts.
    EXPECT_EQ(pathsOf(Store::ranked(records, 3)), (QStringList{"/rare", "/hidden", "/seven-new"}));
    // A limit above the number of records returns what there is.
    EXPECT_EQ(Store::ranked(records.mid(0, 2), 3).size(), 2);
    EXPECT_TRUE(Store::ranked(records, 0).isEmpty());
    EXPECT_TRUE(Store::ranked(records, -1).isEmpty());

    // Ordered by visits, then by recency, then by name. /rare is missing although the limit of 10
    // leaves room: its 4 visits are too few, while 5 are enough.
    EXPECT_EQ(pathsOf(Store::rankedExcluding(records, 10, {QStringLiteral("/hidden")})),
              (QStringList{"/nine", "/seven-new", "/seven-old", "/Five", "/five"}));
    // Nothing is excluded, so /hidden leads with 20 visits although others are more recent.
    EXPECT_EQ(pathsOf(Store::rankedExcluding(records, 2, {})), (QStringList{"/hidden", "/nine"}));
    EXPECT_TRUE(Store::rankedExcluding(records, 0, {}).isEmpty());
}

TEST(QuickPathTitle, ShortNamesWithTheParentForWellKnownFolders)
{
    const QString homeName = QDir(QDir::homePath()).dirName();
    // Downloads, Desktop and Documents say little alone, so the parent's name goes in front; the
    // match ignores case but keeps the spelling, as with DOCUMENTS. Double slashes, "." and ".."
    // are resolved first, so /srv/app/../web gives web. Empty, blank and root paths come back
    // unchanged, so the title of a non-empty path is not empty.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/Users/ana/Downloads"), QStringLiteral("ana / Downloads")},
        {QStringLiteral("/Users/ana/src/app"), QStringLiteral("app")},
        {QStringLiteral("/Library"), QStringLiteral("Library")},
        {QString(), QString()},
        {QStringLiteral("   "), QStringLiteral("   ")},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QStringLiteral("~/Desktop"), homeName + QStringLiteral(" / Desktop")},
        {QStringLiteral("/srv//data/./DOCUMENTS/"), QStringLiteral("data / DOCUMENTS")},
        {QStringLiteral("/srv/app/../web"), QStringLiteral("web")},
    };
    for (const auto &[path, title] : cases)
        EXPECT_EQ((Record{path, noon, 1}.displayName()), title) << path.toStdString();
}

}  // namespace TerminalQuickPathTestCases
