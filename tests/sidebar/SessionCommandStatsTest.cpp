#include "intelligence/CommandBlockDiagnostics.h"
#include "platform/L10n.h"
#include "sidebar/SessionCommandStats.h"

#include "SidebarTestPrinters.h"

#include <gtest/gtest.h>

namespace {

const QDateTime start = QDateTime::fromSecsSinceEpoch(1772366400, Qt::UTC);

TerminalCommandBlock block(std::optional<qint64> milliseconds, std::optional<qint32> exitCode = 0,
                           const QString &output = QString())
{
    TerminalCommandBlock made;
    made.command = QStringLiteral("make test");
    made.startedAt = start;
    if (milliseconds) {
        made.endedAt = start.addMSecs(*milliseconds);
        made.exitCode = exitCode;
    }
    made.outputTail = output;
    return made;
}

QList<TerminalCommandBlock> ended(int count, std::optional<qint32> exitCode = 0)
{
    QList<TerminalCommandBlock> blocks;
    for (int i = 0; i < count; ++i)
        blocks.append(block(100, exitCode));
    return blocks;
}

QStringList keys(std::initializer_list<const char *> names)
{
    QStringList texts;
    for (const char *name : names)
        texts.append(L10n::string(QString::fromLatin1(name)));
    return texts;
}

TEST(SessionCommandStats, NothingAtAllEarnsNothing)
{
    const SessionCommandStats stats = SessionCommandStats::fromCommandBlocks({}, 0);
    EXPECT_EQ(stats.commandCount, 0);
    EXPECT_EQ(stats.longestDurationMilliseconds, std::nullopt);
    EXPECT_TRUE(stats.achievements().isEmpty());
}

TEST(SessionCommandStats, PortsAloneEarnOnlyServiceOnline)
{
    const SessionCommandStats stats = SessionCommandStats::fromCommandBlocks({}, 3);
    EXPECT_EQ(stats.portCount, 3);
    EXPECT_EQ(stats.achievements(), keys({"stats.achievement.service_online"}));
}

TEST(SessionCommandStats, TenCleanCommandsEarnTenCommandsThenCleanRun)
{
    EXPECT_EQ(SessionCommandStats::fromCommandBlocks(ended(10), 0).achievements(),
              keys({"stats.achievement.ten_commands", "stats.achievement.clean_run"}));
    QList<TerminalCommandBlock> nine = ended(8);
    nine.append(block(100, 2));
    const SessionCommandStats withFailure = SessionCommandStats::fromCommandBlocks(nine, 0);
    EXPECT_EQ(withFailure.failureCount, 1);
    EXPECT_TRUE(withFailure.achievements().isEmpty());
}

TEST(SessionCommandStats, RunningBlocksCountButAddNoDuration)
{
    const SessionCommandStats running = SessionCommandStats::fromCommandBlocks({block(std::nullopt), block(std::nullopt)}, 0);
    EXPECT_EQ(running.commandCount, 2);
    EXPECT_EQ(running.runningCount, 2);
    EXPECT_EQ(running.failureCount, 0);
    EXPECT_EQ(running.longestDurationMilliseconds, std::nullopt);
    // No command has failed, and none has ended either: a clean run so far.
    EXPECT_EQ(running.achievements(), keys({"stats.achievement.clean_run"}));
}

TEST(SessionCommandStats, TheLongRunnerNeedsAWholeMinute)
{
    const SessionCommandStats minute = SessionCommandStats::fromCommandBlocks({block(500), block(60000), block(std::nullopt)}, 0);
    EXPECT_EQ(minute.longestDurationMilliseconds, 60000);
    EXPECT_TRUE(minute.achievements().contains(L10n::string(QStringLiteral("stats.achievement.long_runner"))));
    const SessionCommandStats almost = SessionCommandStats::fromCommandBlocks({block(59999)}, 0);
    EXPECT_FALSE(almost.achievements().contains(L10n::string(QStringLiteral("stats.achievement.long_runner"))));
    EXPECT_EQ(formatDurationMilliseconds(61500), "1 min 1 s");
    EXPECT_EQ(formatDurationMilliseconds(850), "850 ms");
}

TEST(SessionCommandStats, FailuresComeFromTheDiagnosticsWithSecretsMasked)
{
    QList<TerminalCommandBlock> blocks;
    for (int i = 0; i < 3; ++i)
        blocks.append(block(200, 1, QStringLiteral("curl: (7) Failed to connect with token=ghp_abcdefghijklmnopqrstuvwxyz0123456789\n")));
    const SessionCommandStats stats = SessionCommandStats::fromCommandBlocks(blocks, 0);
    EXPECT_EQ(stats.failureCount, 3);
    ASSERT_TRUE(stats.recentFailureDiagnostic);
    EXPECT_FALSE(stats.recentFailureDiagnostic->contains(QStringLiteral("ghp_abcdefghijklmnopqrstuvwxyz0123456789")))
        << stats.recentFailureDiagnostic->toStdString();
    ASSERT_TRUE(stats.repeatedFailureDiagnostic);
    EXPECT_EQ(stats.repeatedFailureDiagnostic->count, 3);
}

}  // namespace
