/*
 * Checks the store that keeps one day's command statistics in a JSON file: how many commands
 * finished, how many failed and the longest run. The tests set the clock, pass blocks to record
 * and compare today() with the file read back. The two may differ: after midnight today() starts
 * from zero, while the file keeps the last day that counted something. The IDs of counted blocks
 * are saved with the numbers, so the same blocks can be passed again, even after a restart,
 * without counting twice.
 */
#include "intelligence/PersistentCommandStatsStore.h"

#include "IntelligenceTestPrinters.h"
#include "StoreProbe.h"
#include "TestFiles.h"
#include "platform/PlainCoder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <sys/stat.h>

namespace {

using Snapshot = PersistentCommandStatsSnapshot;

// Local wall-clock times, so the day boundary is the user's midnight whatever the zone.
QDateTime at(int day, int hour, int minute, int second, int millisecond = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second, millisecond));
}

// The start is worked out backwards from the end, so a negative run time gives a block that starts
// after it ended. With no end the block is still running, and the start is based on noon of the
// first day.
TerminalCommandBlock block(std::optional<QDateTime> endedAt, std::optional<qint32> exitCode = 0, qint64 runMilliseconds = 1000)
{
    TerminalCommandBlock result;
    result.command = QStringLiteral("make");
    result.endedAt = endedAt;
    result.startedAt = endedAt.value_or(at(1, 12, 0, 0)).addMSecs(-runMilliseconds);
    result.exitCode = exitCode;
    return result;
}

QByteArray fileBytes() { return TestFiles::read(PersistentCommandStatsStore::fileURL()); }

// Parses the file anew instead of asking a store, so the checks see what was really written.
std::optional<Snapshot> stored()
{
    return Snapshot::fromJson(QJsonDocument::fromJson(fileBytes()).object());
}

// Goes past the store, to produce shapes that it would not write itself.
void putFile(const QJsonObject &object)
{
    TestFiles::write(PersistentCommandStatsStore::fileURL(), QJsonDocument(object).toJson());
}

class DailyStats : public ::testing::Test
{
protected:
    // Removes the whole folder and not just the file, so that backups from an earlier test are not
    // counted either.
    void SetUp() override { QDir(QFileInfo(PersistentCommandStatsStore::fileURL()).absolutePath()).removeRecursively(); }
    void TearDown() override { SetUp(); }

    // A store on the test's clock that counts its change notifications.
    std::unique_ptr<PersistentCommandStatsStore> makeStore()
    {
        // The clock reads m_now at each call, so a test can move time under a store that already
        // exists. Both lambdas capture the fixture, so a store must not outlive it.
        auto store = std::make_unique<PersistentCommandStatsStore>([this] { return m_now; });
        QObject::connect(store.get(), &PersistentCommandStatsStore::todayChanged, [this] { ++m_changes; });
        return store;
    }

    QDateTime m_now = at(1, 12, 0, 0);
    int m_changes = 0;
};

TEST_F(DailyStats, CountsFinishedBlocksOnceWithFailuresAndTheLongestRun)
{
    const auto store = makeStore();
    EXPECT_EQ(store->today(), Snapshot::fresh(QStringLiteral("2026-03-01")));

    struct Case {
        std::optional<QDateTime> endedAt;
        std::optional<qint32> exitCode;
        qint64 runMilliseconds;
        bool failure;
    };
    // A nonzero exit code is a failure, 130 and -1 included, but a missing one is not: the rows
    // hold 3 failures among 6 commands. The longest run is the 90000 ms one, so failed commands
    // count for it too.
    const Case cases[] = {
        {at(1, 11, 0, 0), 0, 1500, false},  {at(1, 11, 0, 1), 2, 200, true},   {at(1, 11, 0, 2), 130, 90000, true},
        {at(1, 11, 0, 3), -1, 10, true},    {at(1, 11, 0, 4), std::nullopt, 5, false},
        {at(1, 11, 0, 5), 0, -4000, false},  // ended before it started: a duration of 0
    };
    QList<TerminalCommandBlock> blocks;
    for (const Case &row : cases)
        blocks.append(block(row.endedAt, row.exitCode, row.runMilliseconds));
    // Without an end time the block is passed over and its ID is not noted, which is what lets it
    // count later.
    TerminalCommandBlock running = block(std::nullopt);
    blocks.append(running);
    store->record(blocks);

    const Snapshot &today = store->today();
    EXPECT_EQ(today.commandCount, 6);
    EXPECT_EQ(today.failureCount, 3);
    EXPECT_EQ(today.longestDurationMilliseconds, 90000);
    EXPECT_FALSE(today.countedCommandIDs.contains(PlainCoder::uuidText(running.id)));
    EXPECT_TRUE(today.countedCommandIDs.contains(PlainCoder::uuidText(blocks.first().id)));
    EXPECT_EQ(stored(), today);
    // Six blocks counted in one call give one notification.
    EXPECT_EQ(m_changes, 1);

    // The same blocks again, changed or not, count nothing and write nothing.
    QFile::remove(PersistentCommandStatsStore::fileURL());
    // Exit code 9 would turn a success into a failure if the block were looked at again. Blocks
    // are recognised by ID, so later changes to a counted one have no effect.
    blocks.first().exitCode = 9;
    blocks.first().endedAt = blocks.first().endedAt->addSecs(600);
    store->record(blocks);
    store->record({});
    EXPECT_EQ(store->today().commandCount, 6);
    EXPECT_FALSE(QFile::exists(PersistentCommandStatsStore::fileURL()));
    EXPECT_EQ(m_changes, 1);

    // Once the running block ends it is counted.
    running.endedAt = at(1, 11, 59, 0);
    running.exitCode = 1;
    store->record({running});
    EXPECT_EQ(store->today().commandCount, 7);
    EXPECT_EQ(store->today().failureCount, 4);
    EXPECT_EQ(m_changes, 2);
}

TEST_F(DailyStats, TheFirstBlockSetsTheLongestRunEvenWhenItIsZero)
{
    const auto store = makeStore();
    // The longest run is optional, and unset differs from 0: a first run of 0 ms has to set it, or
    // this comparison fails.
    store->record({block(at(1, 11, 0, 0), 0, 0)});
    EXPECT_EQ(store->today().longestDurationMilliseconds, 0);
}

// note: day-of-finish. A tab keeps its blocks past midnight; a command counts on the day it
// finished and is not counted again for the new day.
TEST_F(DailyStats, ACommandCountsOnTheDayItFinishedAcrossMidnight)
{
    const TerminalCommandBlock eveningCounted = block(at(1, 23, 59, 50));
    // Ends half a second before midnight but is first passed to the store after it, so it belongs
    // to a day that is already over.
    const TerminalCommandBlock eveningLate = block(at(1, 23, 59, 59, 500));
    const TerminalCommandBlock afterMidnight = block(at(2, 0, 0, 0, 400), 3);
    // It ran for 20 minutes and ended at 00:10, so it started at 23:50 the day before. The finish
    // decides, and it counts on the 2nd.
    const TerminalCommandBlock acrossMidnight = block(at(2, 0, 10, 0), 0, 20 * 60 * 1000);

    // The today fields describe the store in memory and the file fields what is on disk; the steps
    // after midnight are where they part.
    struct Step {
        const char *name;
        QDateTime now;
        QList<TerminalCommandBlock> blocks;
        QString todayKey;
        qint64 todayCount;
        QString fileKey;
        qint64 fileCount;
    };
    // Just after midnight the late block raises the file for the 1st from 1 to 2 while today()
    // shows 0 for the 2nd. The first block that finishes on the 2nd then replaces that file. On
    // the 4th both blocks are from earlier days, so the file stays at the 2nd with 2.
    const Step steps[] = {
        {"Evening", at(1, 23, 59, 55), {eveningCounted}, "2026-03-01", 1, "2026-03-01", 1},
        // The day rolls over even when nothing counts; the evening's late block goes to its own day.
        {"JustAfterMidnight", at(2, 0, 0, 1), {eveningCounted, eveningLate}, "2026-03-02", 0, "2026-03-01", 2},
        {"FirstOfTheNewDay", at(2, 0, 0, 2), {eveningCounted, eveningLate, afterMidnight}, "2026-03-02", 1, "2026-03-02", 1},
        {"RanAcrossMidnight", at(2, 0, 10, 1), {eveningCounted, eveningLate, afterMidnight, acrossMidnight}, "2026-03-02", 2,
         "2026-03-02", 2},
        {"TwoDaysLaterNothingOld", at(4, 9, 0, 0), {eveningCounted, afterMidnight}, "2026-03-04", 0, "2026-03-02", 2},
    };
    m_now = steps[0].now;
    const auto store = makeStore();
    for (const Step &step : steps) {
        m_now = step.now;
        store->record(step.blocks);
        EXPECT_EQ(store->today().dateKey, step.todayKey) << step.name;
        EXPECT_EQ(store->today().commandCount, step.todayCount) << step.name;
        ASSERT_TRUE(stored().has_value()) << step.name;
        EXPECT_EQ(stored()->dateKey, step.fileKey) << step.name;
        EXPECT_EQ(stored()->commandCount, step.fileCount) << step.name;
    }
    // The one failure, exit code 3, was counted on the 2nd and does not carry over to the 4th.
    EXPECT_EQ(store->today().failureCount, 0);
    // One notification per step, including the two where today() shows 0 commands: a new day is a
    // change in itself.
    EXPECT_EQ(m_changes, 5);
}

TEST_F(DailyStats, ARestartTheSameDayContinuesAndAnotherDaysFileIsReplaced)
{
    const TerminalCommandBlock first = block(at(1, 9, 0, 0));
    // The temporary store is gone at the end of this statement, so the next store can know the
    // block only from the file.
    makeStore()->record({first});

    m_now = at(1, 18, 0, 0);
    const auto sameDay = makeStore();
    EXPECT_EQ(sameDay->today().commandCount, 1);
    // The first block is passed again, as a tab that kept it would do. Its ID from the file stops
    // a second count, so the total is 1 + 1 = 2.
    sameDay->record({first, block(at(1, 17, 0, 0), 1)});
    EXPECT_EQ(sameDay->today().commandCount, 2);
    EXPECT_EQ(sameDay->today().failureCount, 1);

    m_now = at(2, 8, 0, 0);
    const auto nextDay = makeStore();
    EXPECT_EQ(nextDay->today(), Snapshot::fresh(QStringLiteral("2026-03-02")));
    // Opening a store on a new day does not touch the old file; only the first command counted
    // that day replaces it.
    EXPECT_EQ(stored()->dateKey, QStringLiteral("2026-03-01"));
    nextDay->record({block(at(2, 7, 59, 0))});
    EXPECT_EQ(stored(), nextDay->today());
}

TEST_F(DailyStats, FileFormAndItsDamagedShapes)
{
    const auto store = makeStore();
    store->record({block(at(1, 11, 0, 0), 0, 250)});
    const QJsonObject written = QJsonDocument::fromJson(fileBytes()).object();
    EXPECT_EQ(written.keys(),
              (QStringList{"commandCount", "countedCommandIDs", "dateKey", "failureCount", "longestDurationMilliseconds"}));
    EXPECT_TRUE(fileBytes().contains("\n    \"commandCount\": 1,\n"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(PersistentCommandStatsStore::fileURL()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // 4 commands with an empty ID list still load as 4: the count is taken as stored and not
    // checked against the number of IDs.
    const QJsonObject today{{"dateKey", "2026-03-01"}, {"commandCount", 4}, {"failureCount", 1}, {"countedCommandIDs", QJsonArray{}}};
    QJsonObject withNull = today;
    // Null is accepted for the longest run and reads as unset.
    withNull.insert(QStringLiteral("longestDurationMilliseconds"), QJsonValue::Null);
    putFile(withNull);
    EXPECT_EQ(makeStore()->today().commandCount, 4);
    EXPECT_FALSE(makeStore()->today().longestDurationMilliseconds.has_value());

    QJsonObject withoutIDs = today;
    // The ID list is required. Without it the whole file is refused and the day starts fresh, so
    // the stored 4 is not taken over.
    withoutIDs.remove(QStringLiteral("countedCommandIDs"));
    putFile(withoutIDs);
    const QByteArray damaged = fileBytes();
    const auto fromDamaged = makeStore();
    EXPECT_EQ(fromDamaged->today(), Snapshot::fresh(QStringLiteral("2026-03-01")));
    // What could not be read is kept aside before the next save replaces it.
    fromDamaged->record({block(at(1, 11, 30, 0))});
    const QFileInfo file(PersistentCommandStatsStore::fileURL());
    const QStringList backups = file.dir().entryList({file.fileName() + QStringLiteral(".unreadable-*")});
    ASSERT_EQ(backups.size(), 1);
    QFile backup(file.dir().filePath(backups.first()));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), damaged);
    // 1 and not 5: counting went on from the fresh snapshot, not from the damaged file.
    EXPECT_EQ(stored()->commandCount, 1);
}

TEST_F(DailyStats, ANewProcessSeesTodaysCounts)
{
    m_now = QDateTime::currentDateTime();
    const auto store = makeStore();
    store->record({block(m_now.addSecs(-5), 2, 1234), block(m_now.addSecs(-1))});
    // The probe is handed the store's own moment, down to the millisecond, so both sides are asked
    // about the same day.
    const QByteArray printed =
        StoreProbe::run({QStringLiteral("stats-today"), m_now.toString(Qt::ISODateWithMs)});
    // Compares the whole snapshot, so the IDs and the longest run must come through the file as
    // well as the counts.
    EXPECT_EQ(Snapshot::fromJson(QJsonDocument::fromJson(printed).object()), store->today());
}

}  // namespace
