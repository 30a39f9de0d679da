/*
 * Tests how observed runs turn into records and how the records are ranked. observe() returns the
 * updated record for a run it counts and an empty optional for one it refuses, so the tests read
 * both the result and the index's size. The identifier, made from command and context, decides
 * whether a run updates a record or adds one. The tests pass in the time of each observation and
 * ranking, which lets them pin down the one-minute rule for failures and the exact scores.
 */
#include "intelligence/LearnedCommandIndex.h"

#include "IntelligenceTestPrinters.h"
#include "LearnedCommandFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace LearnedCommandFixtures;

TEST(LearnedCommandIndex, FirstSuccessAndFirstFailureCreateRecords)
{
    LearnedCommandIndex index;
    const auto success = index.observe(finished(QStringLiteral("make test")), context(), noon);
    ASSERT_TRUE(success.has_value());
    EXPECT_EQ(success->observationCount, 1);
    EXPECT_EQ(success->successCount, 1);
    EXPECT_EQ(success->failureCount, 0);
    EXPECT_EQ(success->firstSeenAt, success->lastSeenAt);
    EXPECT_EQ(success->id, LearnedCommandRecord::makeID(QStringLiteral("make test"), context()));
    // Recency 0.25, frequency 0.35 * log(2) / log(16) = 0.0875, success 0.2 and context 0.2 add up
    // to 0.7375. The failure below loses just the success term and gets 0.5375.
    EXPECT_DOUBLE_EQ(success->rankingScore(noon), 0.7375);

    const auto failure = index.observe(finished(QStringLiteral("make lint"), 2), context(), noon);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->failureCount, 1);
    EXPECT_EQ(failure->lastFailureAt, noon);
    EXPECT_DOUBLE_EQ(failure->rankingScore(noon), 0.5375);
    EXPECT_EQ(index.size(), 2);
}

TEST(LearnedCommandIndex, LearnsOnlyPlainOutcomesInReportedContexts)
{
    LearnedCommandIndex index;
    // An inferred context is refused however often the command succeeds; five runs do not make up
    // for it.
    const TerminalExecutionContext inferred = context(QStringLiteral("/srv/app"), TerminalExecutionContextConfidence::inferred);
    for (int run = 0; run < 5; ++run)
        EXPECT_FALSE(index.observe(finished(QStringLiteral("make test")), inferred, noon.addSecs(run)).has_value());

    // Three runs without a plain outcome: one interrupted by the user, which does carry an exit
    // code, one superseded, and one that the shell reported as ended but without a status.
    TerminalCommandBlock interrupted = finished(QStringLiteral("make test"), 130);
    interrupted.completionSource = TerminalCommandCompletionSource::userInterrupt;
    TerminalCommandBlock superseded = finished(QStringLiteral("make test"), std::nullopt);
    superseded.completionSource = TerminalCommandCompletionSource::superseded;
    TerminalCommandBlock noStatus = finished(QStringLiteral("make test"), std::nullopt);
    for (const TerminalCommandBlock &block : {interrupted, superseded, noStatus})
        EXPECT_FALSE(index.observe(block, context(), noon).has_value());
    EXPECT_FALSE(index.observe(finished(QStringLiteral("vim x")), context(), noon).has_value());
    EXPECT_EQ(index.size(), 0);
}

TEST(LearnedCommandIndex, RepeatedFailuresCountOncePerMinute)
{
    struct Step {
        int second;
        std::optional<qint32> exitCode;
        bool counted;
    };
    // A success between failures does not reset the minute: only the last counted failure does.
    const Step steps[] = {{0, 1, true}, {30, 1, false}, {40, 0, true}, {59, 1, false},
                          {60, 1, true}, {-5, 1, false}, {125, 1, true}};
    // Second 59 is less than a minute after the counted failure at 0; second 60 is exactly a
    // minute and counts. The minute then runs from 60, so -5 lies before it and is refused, and
    // 125 is 65 seconds later and counts. That leaves four observations, three of them failures.
    LearnedCommandIndex index;
    qint64 observations = 0, failures = 0;
    for (const Step &step : steps) {
        const auto result = index.observe(finished(QStringLiteral("make test"), step.exitCode), context(),
                                          noon.addSecs(step.second));
        EXPECT_EQ(result.has_value(), step.counted) << "at second " << step.second;
        if (step.counted) {
            ++observations;
            failures += *step.exitCode != 0;
            EXPECT_EQ(result->observationCount, observations);
            EXPECT_EQ(result->failureCount, failures);
            EXPECT_EQ(result->successCount + result->failureCount, result->observationCount);
        }
    }
}

TEST(LearnedCommandIndex, SamePlaceUpdatesAndNewPlaceAddsARecord)
{
    LearnedCommandIndex index;
    index.observe(finished(QStringLiteral("make test")), context(QStringLiteral("/srv/app")), noon);
    // The trailing blank and the new host do not change the identifier, nor do the blanks and line
    // end around the command below, so the run lands in the same record.
    TerminalExecutionContext later = context(QStringLiteral("/srv/app "));
    later.host = QStringLiteral("build-7");
    const auto updated = index.observe(finished(QStringLiteral("  make test\r\n")), later, noon.addSecs(90));
    ASSERT_TRUE(updated.has_value());
    EXPECT_EQ(updated->observationCount, 2);
    // The record takes over the latest context as reported, blank and host included, while
    // firstSeenAt stays.
    EXPECT_EQ(updated->context, later);
    EXPECT_EQ(updated->firstSeenAt, noon);
    EXPECT_EQ(updated->lastSeenAt, noon.addSecs(90));

    const auto elsewhere = index.observe(finished(QStringLiteral("make test")), context(QStringLiteral("/srv/web")), noon);
    ASSERT_TRUE(elsewhere.has_value());
    EXPECT_NE(elsewhere->id, updated->id);
    EXPECT_EQ(index.size(), 2);
}

TEST(LearnedCommandIndex, UserActionsKeepPinAndDismissalApart)
{
    LearnedCommandIndex index;
    const QString id = index.observe(finished(QStringLiteral("make test")), context(), noon)->id;
    // Dismissing does not stop the counting, and a new success does not bring the record back.
    index.dismiss(id);
    const auto counted = index.observe(finished(QStringLiteral("make test")), context(), noon.addSecs(10));
    EXPECT_TRUE(counted->isDismissed);
    EXPECT_EQ(counted->observationCount, 2);

    // Pinning and dismissing clear each other, so these calls do not leave a record both pinned
    // and dismissed.
    index.setPinned(id, true);
    EXPECT_TRUE(index.rankedRecords(noon).first().isPinned);
    EXPECT_FALSE(index.rankedRecords(noon).first().isDismissed);
    index.dismiss(id);
    EXPECT_FALSE(index.rankedRecords(noon).first().isPinned);

    const QList<LearnedCommandRecord> before = index.rankedRecords(noon);
    // Sets the execution time but leaves the counters and lastSeenAt to observe(); otherwise one
    // run could be counted twice.
    index.markExecuted(id, noon.addDays(2));
    const LearnedCommandRecord executed = index.rankedRecords(noon).first();
    EXPECT_EQ(executed.lastExecutedAt, noon.addDays(2));
    EXPECT_EQ(executed.observationCount, before.first().observationCount);
    EXPECT_EQ(executed.lastSeenAt, before.first().lastSeenAt);

    // An unknown or empty identifier changes nothing; the size check after the loop shows that no
    // record was added or lost.
    for (const QString &missing : {QStringLiteral("0000"), QString()}) {
        index.setPinned(missing, true);
        index.dismiss(missing);
        index.markExecuted(missing, noon);
        index.removeRecord(missing);
    }
    EXPECT_EQ(index.rankedRecords(noon).size(), 1);
    index.removeRecord(id);
    EXPECT_EQ(index.size(), 0);
}

TEST(LearnedCommandRanking, ScoreTerms)
{
    struct ScoreCase {
        const char *name;
        LearnedCommandRecord record;
        QDateTime now;
        double expected;
    };
    // Fifteen successes fill the frequency term, since log(16) / log(16) is 1, so a row can lower
    // one other term alone. Here that is the context: 0.2 becomes 0.13 and the sum 0.93.
    LearnedCommandRecord inferred = record(QStringLiteral("a"), 15, 0);
    inferred.context.confidence = TerminalExecutionContextConfidence::inferred;
    // Recency falls as exp(-days / 30), so after 30 days 0.25 has shrunk to about 0.092. A
    // lastSeenAt later than now counts as age zero, otherwise SeenInTheFuture would exceed 1.
    const double thirtyDayRecency = 0.25 * std::exp(-1.0);
    const ScoreCase cases[] = {
        {"FullScore", record(QStringLiteral("a"), 15, 0), noon, 1.0},
        {"FrequencyCapped", record(QStringLiteral("a"), 40, 0), noon, 1.0},
        {"ThirtyDaysOld", record(QStringLiteral("a"), 15, 0), noon.addDays(30), thirtyDayRecency + 0.35 + 0.2 + 0.2},
        {"SeenInTheFuture", record(QStringLiteral("a"), 15, 0), noon.addDays(-3), 1.0},
        {"HalfFailed", record(QStringLiteral("a"), 1, 1), noon, 0.25 + 0.35 * std::log(3.0) / std::log(16.0) + 0.1 + 0.2},
        {"InferredContext", inferred, noon, 0.93},
        {"NoObservations", record(QStringLiteral("a"), 0, 0), noon, 0.25 + 0.0 + 0.0 + 0.2},
    };
    for (const ScoreCase &row : cases)
        EXPECT_NEAR(row.record.rankingScore(row.now), row.expected, 1e-12) << row.name;
}

TEST(LearnedCommandRanking, PinnedFirstThenScoreThenRecency)
{
    LearnedCommandRecord pinnedWeak = record(QStringLiteral("pinned weak"), 0, 1, noon.addDays(-200));
    pinnedWeak.isPinned = true;
    LearnedCommandRecord pinnedStrong = record(QStringLiteral("pinned strong"), 9, 0);
    pinnedStrong.isPinned = true;
    const LearnedCommandRecord best = record(QStringLiteral("best"), 15, 0);
    LearnedCommandRecord dismissed = record(QStringLiteral("dismissed"), 2, 0);
    dismissed.isDismissed = true;
    // Equal scores need equal recency terms, so the tie is broken by lastSeenAt alone.
    LearnedCommandRecord tieBreakOld = record(QStringLiteral("tie old"), 3, 0, noon.addDays(1));
    LearnedCommandRecord tieBreakNew = record(QStringLiteral("tie new"), 3, 0, noon.addDays(2));

    // Passed in an order that differs from the expected one, so the ranking has to sort. pinned
    // strong scores about 0.941 and best 1.0, yet the pin goes first. The ties reach 0.825 each
    // and dismissed about 0.789, so its score alone already puts it last.
    const LearnedCommandIndex index({dismissed, best, pinnedWeak, tieBreakOld, pinnedStrong, tieBreakNew});
    QStringList order;
    for (const LearnedCommandRecord &ranked : index.rankedRecords(noon))
        order << ranked.command;
    EXPECT_EQ(order, (QStringList{"pinned strong", "pinned weak", "best", "tie new", "tie old", "dismissed"}));
    // The pin, not the score, carried this record past best: it has 0.0875 for one run, 0.2 for
    // the context and almost no recency after 200 days.
    EXPECT_LT(pinnedWeak.rankingScore(noon), 0.3);
    EXPECT_DOUBLE_EQ(tieBreakOld.rankingScore(noon), tieBreakNew.rankingScore(noon));
}

TEST(LearnedCommandIndex, KeepsTheFirstOfTwoRecordsWithOneIdentifier)
{
    LearnedCommandRecord newer = record(QStringLiteral("make"), 4, 0);
    LearnedCommandRecord older = newer;
    older.observationCount = 1;
    older.successCount = 1;
    const LearnedCommandIndex index({newer, older});
    ASSERT_EQ(index.size(), 1);
    // The first in the list wins and the counts are not added: 4, neither 1 nor 5.
    EXPECT_EQ(index.rankedRecords(noon).first().observationCount, 4);
}

}  // namespace
