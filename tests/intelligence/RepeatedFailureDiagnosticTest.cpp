/*
 * Feeds hand-made lists of command blocks to RepeatedFailureDiagnostic::fromCommandBlocks and
 * checks the streak it reports, or that it reports none. Blocks are listed oldest first, and their
 * end times in seconds set the intervals from which cadence, trend and pause advice follow. The
 * early tests settle what counts as a streak, a parameterized suite pins the thresholds, and later
 * ones cover weaker advice, no advice and redaction. The last test calls the functions that choose
 * pause reasons and refresh triggers directly, without blocks.
 */
#include "intelligence/CommandBlockDiagnostics.h"
#include "intelligence/RepeatedFailureDiagnostic.h"

#include "DiagnosticBlocks.h"
#include "IntelligenceTestPrinters.h"

#include <gtest/gtest.h>

namespace {

using namespace DiagnosticBlocks;
using Reason = RepeatedFailureRetryPauseReason;
using Trigger = RepeatedFailureRetryPauseDecisionRefreshTrigger;

const QString buildError = QStringLiteral("error: build failed");

// Command and output are the same in each call and only the end time differs, so blocks built here
// match one another exactly.
TerminalCommandBlock buildFailure(double endSeconds) { return failed(QStringLiteral("make"), buildError, endSeconds); }

std::optional<RepeatedFailureDiagnostic> analyze(const QList<TerminalCommandBlock> &blocks, bool redact = false)
{
    return RepeatedFailureDiagnostic::fromCommandBlocks(blocks, redact);
}

TEST(RepeatedFailure, WorkedExampleAdvisesAStrongPause)
{
    // Ends at 0, 600 and 1200 ms give a span of 1200 ms and two gaps of 600 ms. The mean is within
    // the 1000 ms limit for an immediate retry, and the latest gap equals the mean, so the trend
    // is steady.
    const QList<TerminalCommandBlock> blocks{buildFailure(0), buildFailure(0.6), buildFailure(1.2)};
    const std::optional<RepeatedFailureDiagnostic> r = analyze(blocks);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->count, 3);
    EXPECT_EQ(r->matchKind, RepeatedFailureMatchKind::exact);
    EXPECT_EQ(r->commandIDs, (QList<QUuid>{blocks[0].id, blocks[1].id, blocks[2].id}));
    EXPECT_EQ(r->uniqueCommands, QStringList{QStringLiteral("make")});
    EXPECT_EQ(r->durationMilliseconds, 1200);
    EXPECT_EQ(r->averageIntervalMilliseconds, 600);
    EXPECT_EQ(r->latestIntervalMilliseconds, 600);
    EXPECT_EQ(r->cadence, RepeatedFailureCadence::immediateRetry);
    EXPECT_EQ(r->latestIntervalTrend, RepeatedFailureLatestIntervalTrend::steady);
    EXPECT_EQ(r->contextStability, RepeatedFailureContextStability::stable);
    EXPECT_FALSE(r->contextChanged);
    EXPECT_EQ(r->retryPauseReasons, (QList<Reason>{Reason::immediateRetry, Reason::stableContext}));
    EXPECT_EQ(r->retryPauseDecisionReasons, r->retryPauseReasons);
    EXPECT_EQ(r->retryPauseSeverity, RepeatedFailureRetryPauseSeverity::strong);
    EXPECT_EQ(r->retryPauseDecision, RepeatedFailureRetryPauseDecision::waitBeforeRetry);
    EXPECT_EQ(r->retryPauseDecisionConfidence, RepeatedFailureRetryPauseDecisionConfidence::high);
    EXPECT_EQ(r->retryPauseCooldownMilliseconds, 120000);
    // The pause runs from the end of the newest failure: 1.2 s plus 120 s is 121.2 s after the
    // first one.
    EXPECT_EQ(r->retryPauseUntil, blocks[2].endedAt->addSecs(120));
    EXPECT_EQ(r->retryPauseDecisionAnchorCommandID, blocks[2].id);
    EXPECT_EQ(r->retryPauseDecisionRefreshTriggers,
              (QList<Trigger>{Trigger::cooldownElapsed, Trigger::newCommandResult, Trigger::contextChanged}));
    EXPECT_EQ(r->firstOutputTailLineNumber, 1);
    EXPECT_EQ(r->latestOutputTailLineText, buildError);
}

TEST(RepeatedFailure, StreaksAreBrokenOrIgnoredAsTheyShouldBe)
{
    const auto other = [](double at) { return failed(QStringLiteral("make"), QStringLiteral("error: linker died"), at); };
    // A retry still running neither extends nor breaks the streak.
    EXPECT_EQ(analyze({buildFailure(1), buildFailure(2), buildFailure(3), running(QStringLiteral("make"), 4)})->count, 3);
    // A success as the newest block leaves no current streak, even with three matching failures
    // before it.
    EXPECT_FALSE(analyze({buildFailure(1), buildFailure(2), buildFailure(3), finished(QStringLiteral("make"), 0, {}, 4)}));
    // Three blocks match in all, but the different error at 3 s leaves only the one at 4 s in an
    // unbroken run.
    EXPECT_FALSE(analyze({buildFailure(1), buildFailure(2), other(3), buildFailure(4)}));
    EXPECT_FALSE(analyze({buildFailure(1), buildFailure(2)}));
    // A failure without output has nothing to match and breaks the run: only the blocks at 3 and 4
    // s follow it, one too few.
    EXPECT_FALSE(analyze({buildFailure(1), failed(QStringLiteral("make"), {}, 2), buildFailure(3), buildFailure(4)}));
    // The most recent failure printed nothing usable.
    EXPECT_FALSE(analyze({buildFailure(1), buildFailure(2), buildFailure(3), failed(QStringLiteral("make"), {}, 4)}));
    // Newest first: failure, failure, success, failure, failure.
    EXPECT_FALSE(analyze({buildFailure(1), buildFailure(2), finished(QStringLiteral("make"), 0, {}, 3), buildFailure(4),
                          buildFailure(5)}));
}

TEST(RepeatedFailure, LinesThatDifferOnlyInWhatTheFingerprintMasksAreNormalized)
{
    // Both %1 markers take the same number, so the lines differ in a bare number and in a path.
    const auto port = [](int number, double at) {
        return failed(QStringLiteral("./serve"), QStringLiteral("error: port %1 taken in /srv/app%1").arg(number), at);
    };
    const std::optional<RepeatedFailureDiagnostic> r = analyze({port(3000, 1), port(3001, 2), port(3002, 3)});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->matchKind, RepeatedFailureMatchKind::normalized);
    // The text comes from the newest failure, while the fingerprint holds the placeholders that
    // all three lines share.
    EXPECT_EQ(r->diagnostic, QStringLiteral("error: port 3002 taken in /srv/app3002"));
    EXPECT_EQ(r->fingerprint, QStringLiteral("error: port <num> taken in <path>"));
}

struct CadenceCase {
    const char *name;
    double firstGap;
    double secondGap;
    RepeatedFailureCadence cadence;
    RepeatedFailureLatestIntervalTrend trend;
};

// GoogleTest finds this overload by argument-dependent lookup; without it a failing row would be
// printed as raw bytes.
void PrintTo(const CadenceCase &row, std::ostream *out) { *out << row.name; }

class Cadences : public ::testing::TestWithParam<CadenceCase>
{
};

TEST_P(Cadences, FollowTheThresholds)
{
    const CadenceCase &row = GetParam();
    // Turns the gaps into end times: a row with 20 and 2 gives blocks at 0, 20 and 22 s.
    const std::optional<RepeatedFailureDiagnostic> r =
        analyze({buildFailure(0), buildFailure(row.firstGap), buildFailure(row.firstGap + row.secondGap)});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->cadence, row.cadence);
    EXPECT_EQ(r->latestIntervalTrend, row.trend);
}

using C = RepeatedFailureCadence;
using T = RepeatedFailureLatestIntervalTrend;

// Both cadence limits belong to the faster side: 1000 ms is immediate and 30000 ms is rapid. Gaps
// of 3 s and 1 s have a mean of 2 s, so the last is exactly half the mean and still steady. Gaps
// of 20 s and 2 s have a mean of 11 s, and 2 s is below half of it, hence accelerating. The names
// become parts of test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Gaps, Cadences,
    ::testing::Values(CadenceCase{"Exactly1000IsImmediate", 1, 1, C::immediateRetry, T::steady},
                      CadenceCase{"1001IsRapid", 1.001, 1.001, C::rapidRetry, T::steady},
                      CadenceCase{"Exactly30000IsRapid", 30, 30, C::rapidRetry, T::steady},
                      CadenceCase{"30001IsSpaced", 30.001, 30.001, C::spacedRetry, T::steady},
                      CadenceCase{"HalfTheMeanIsSteady", 3, 1, C::rapidRetry, T::steady},
                      CadenceCase{"OneAndAHalfTimesTheMeanIsSteady", 1, 3, C::rapidRetry, T::steady},
                      CadenceCase{"Accelerating", 20, 2, C::rapidRetry, T::accelerating},
                      CadenceCase{"Slowing", 2, 20, C::rapidRetry, T::slowing},
                      CadenceCase{"AllAtOnce", 0, 0, C::immediateRetry, T::steady}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RepeatedFailure, SlowingRetriesInAStableContextGetAnAdvisoryPause)
{
    // Gaps of 2 s and 20 s give a mean of 11 s: a rapid cadence with a slowing trend. Neither is a
    // reason to pause, so only the unchanged context remains, and alone it yields the weaker
    // advice with 30 s instead of 120 s.
    const std::optional<RepeatedFailureDiagnostic> r = analyze({buildFailure(0), buildFailure(2), buildFailure(22)});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->retryPauseReasons, QList<Reason>{Reason::stableContext});
    EXPECT_EQ(r->retryPauseSeverity, RepeatedFailureRetryPauseSeverity::advisory);
    EXPECT_EQ(r->retryPauseDecision, RepeatedFailureRetryPauseDecision::inspectBeforeRetry);
    EXPECT_EQ(r->retryPauseDecisionConfidence, RepeatedFailureRetryPauseDecisionConfidence::medium);
    EXPECT_EQ(r->retryPauseCooldownMilliseconds, 30000);
}

TEST(RepeatedFailure, ChangingContextAtASpacedCadenceAdvisesNothing)
{
    // The second command differs from the first only in outer spaces, which are ignored, and the
    // third block has no directory. Gaps of 60 s exceed the 30 s limit, so the cadence is spaced.
    const QList<TerminalCommandBlock> blocks{
        failed(QStringLiteral("make a"), buildError, 0, QStringLiteral("/a")),
        failed(QStringLiteral(" make a "), buildError, 60, QStringLiteral("/b")),
        failed(QStringLiteral("make b"), buildError, 120, std::nullopt),
    };
    const std::optional<RepeatedFailureDiagnostic> r = analyze(blocks);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->uniqueCommands, (QStringList{QStringLiteral("make a"), QStringLiteral("make b")}));
    EXPECT_EQ(r->uniqueWorkingDirectories, (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
    EXPECT_EQ(r->contextStability, RepeatedFailureContextStability::commandAndWorkingDirectoryChanged);
    EXPECT_EQ(r->contextChangeReasons,
              (QList<RepeatedFailureContextChangeReason>{RepeatedFailureContextChangeReason::commandChanged,
                                                         RepeatedFailureContextChangeReason::workingDirectoryChanged}));
    EXPECT_EQ(r->cadence, C::spacedRetry);
    EXPECT_TRUE(r->retryPauseReasons.isEmpty());
    // Without a reason there is no cooldown, so the fields that depend on one stay empty: anchor,
    // end time and triggers.
    EXPECT_FALSE(r->retryPauseRecommended);
    EXPECT_EQ(r->retryPauseSeverity, RepeatedFailureRetryPauseSeverity::none);
    EXPECT_EQ(r->retryPauseCooldownMilliseconds, 0);
    EXPECT_FALSE(r->retryPauseDecisionAnchorCommandID);
    EXPECT_FALSE(r->retryPauseUntil);
    EXPECT_TRUE(r->retryPauseDecisionRefreshTriggers.isEmpty());
    EXPECT_FALSE(r->latestWorkingDirectory);
    EXPECT_EQ(r->firstCommand, QStringLiteral("make a"));
}

TEST(RepeatedFailure, RedactionKeepsLineNumbers)
{
    const auto leaky = [](double at) {
        return failed(QStringLiteral("deploy --token s3cr3t"), QStringLiteral("\nerror: token=s3cr3t refused"), at,
                      QStringLiteral("/srv/pwd=x"));
    };
    const std::optional<RepeatedFailureDiagnostic> plain = analyze({leaky(0), leaky(1), leaky(2)});
    const std::optional<RepeatedFailureDiagnostic> masked = analyze({leaky(0), leaky(1), leaky(2)}, true);
    ASSERT_TRUE(plain && masked);
    EXPECT_EQ(masked->latestOutputTailLineNumber, plain->latestOutputTailLineNumber);
    EXPECT_EQ(masked->latestOutputTailLineNumber, 2);
    EXPECT_EQ(masked->diagnostic, QStringLiteral("error: token=[REDACTED] refused"));
    EXPECT_EQ(masked->uniqueCommands, QStringList{QStringLiteral("deploy --token [REDACTED]")});
    EXPECT_EQ(masked->uniqueWorkingDirectories, QStringList{QStringLiteral("/srv/pwd=[REDACTED]")});
    EXPECT_EQ(masked->latestOutputTailLineText, QStringLiteral("error: token=[REDACTED] refused"));
}

TEST(RepeatedFailure, PauseReasonsAndTriggersInTheirOrder)
{
    EXPECT_EQ(repeatedFailureRetryPauseReasons(C::immediateRetry, T::accelerating, RepeatedFailureContextStability::stable),
              (QList<Reason>{Reason::immediateRetry, Reason::acceleratingRetry, Reason::stableContext}));
    EXPECT_TRUE(repeatedFailureRetryPauseReasons(C::spacedRetry, T::slowing, RepeatedFailureContextStability::commandChanged)
                    .isEmpty());
    EXPECT_TRUE(repeatedFailureRetryPauseRefreshTriggers(RepeatedFailureRetryPauseSeverity::none, epoch).isEmpty());
    // Without an end time there is no cooldown to wait for, so that trigger is left out and the
    // other two remain.
    EXPECT_EQ(repeatedFailureRetryPauseRefreshTriggers(RepeatedFailureRetryPauseSeverity::advisory, std::nullopt),
              (QList<Trigger>{Trigger::newCommandResult, Trigger::contextChanged}));
}

}  // namespace
