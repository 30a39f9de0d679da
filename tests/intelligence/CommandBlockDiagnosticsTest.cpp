/*
 * Feeds short lists of command blocks to CommandBlockDiagnostics::fromCommandBlocks and compares
 * the result with worked values. The blocks come from the helpers finished, failed and running,
 * whose seconds argument decides which failure is the latest. The second argument of
 * fromCommandBlocks turns the masking of secrets on. The tests check that the parts of one result
 * agree: the verdict, the ids of the blocks it rests on, the score with its factors, and the
 * suggested next step.
 */
#include "intelligence/CommandBlockDiagnostics.h"

#include "DiagnosticBlocks.h"
#include "IntelligenceTestPrinters.h"

#include <gtest/gtest.h>

namespace CommandBlockDiagnosticsTestCases {

using Diagnostics = CommandBlockDiagnostics;
using Factor = CommandDiagnosticPriorityFactor;
using namespace DiagnosticBlocks;

const QString portLine = QStringLiteral("Error: listen EADDRINUSE: address already in use :::3000");

TEST(CommandBlockDiagnostics, NoFailureMeansNothingToSay)
{
    // An error word in the output is not enough: exit status 0 and a missing status both leave the
    // result equal to a default one, as the empty list does.
    const QList<TerminalCommandBlock> blocks{finished(QStringLiteral("ls"), 0, QStringLiteral("error: just text"), 1),
                                             finished(QStringLiteral("make"), std::nullopt, {}, 2)};
    for (const QList<TerminalCommandBlock> &list : {QList<TerminalCommandBlock>{}, blocks}) {
        const Diagnostics d = Diagnostics::fromCommandBlocks(list, false);
        EXPECT_EQ(d, Diagnostics{});
        EXPECT_FALSE(d.reportText());
    }
}

TEST(CommandBlockDiagnostics, PortConflictWorkedExample)
{
    const TerminalCommandBlock block = failed(QStringLiteral("npm start"), QStringLiteral("starting\n") + portLine + '\n', 3);
    const Diagnostics d = Diagnostics::fromCommandBlocks({block}, false);
    EXPECT_EQ(d.failedCommandCount, 1);
    EXPECT_EQ(d.diagnosticSeverity, CommandDiagnosticSeverity::failed);
    EXPECT_EQ(d.diagnosticCategory, CommandDiagnosticCategory::portConflict);
    EXPECT_EQ(d.diagnosticCategoryEvidence, portLine);
    EXPECT_EQ(d.diagnosticCategoryConfidence, CommandDiagnosticConfidence::high);
    EXPECT_EQ(d.diagnosticPriorityScore, 56);
    EXPECT_EQ(d.diagnosticPriorityFactors, (QList<Factor>{Factor::failedCommand, Factor::failedSeverity,
                                                          Factor::portConflictCategory, Factor::highConfidenceCategory}));
    EXPECT_EQ(d.suggestedNextInspection, QStringLiteral("Inspect the latest failed command output: ") + portLine);
    EXPECT_EQ(d.recentFailureOutputTailLineNumber, 2);
    ASSERT_TRUE(d.suggestedNextAction);
    EXPECT_EQ(d.suggestedNextAction->id, CommandDiagnosticActionID::listListeningPorts);
    EXPECT_EQ(d.suggestedNextCommand, QStringLiteral("lsof -nP -iTCP -sTCP:LISTEN"));
    // The action repeats the score and the factors of the diagnosis, so a change to the scoring
    // has to reach both.
    EXPECT_EQ(d.suggestedNextAction->priorityScore, 56);
    EXPECT_EQ(d.suggestedNextAction->priorityFactors, d.diagnosticPriorityFactors);
    EXPECT_EQ(d.latestFailedCommandRiskLevel, TerminalCommandRiskLevel::unknown);
    EXPECT_EQ(d.latestFailedCommandBoundaryConfidence, TerminalCommandBoundaryConfidence::high);
}

TEST(CommandBlockDiagnostics, InterruptCountsAndRunningOrStatuslessBlocksDoNot)
{
    TerminalCommandBlock interrupted = finished(QStringLiteral("sleep 9"), 130, {}, 4);
    interrupted.completionSource = TerminalCommandCompletionSource::userInterrupt;
    TerminalCommandBlock running = DiagnosticBlocks::running(QStringLiteral("make"), 9);
    // The exit code is set on a block without an end, to show that a code alone does not make a
    // failure. This block at 9 s and the one without a status at 8 s both lie later than the
    // interrupt at 4 s, yet the interrupt stays the latest failure.
    running.exitCode = 2;
    const Diagnostics d = Diagnostics::fromCommandBlocks(
        {interrupted, running, finished(QStringLiteral("true"), std::nullopt, {}, 8)}, false);
    EXPECT_EQ(d.failedCommandCount, 1);
    EXPECT_EQ(d.latestFailedCommandLifecycleState, TerminalCommandLifecycleState::interrupted);
    EXPECT_EQ(d.latestFailedExitCode, 130);
    // Nothing usable was printed: the inspection falls back to the exit status.
    EXPECT_FALSE(d.recentFailureCommandID);
    EXPECT_EQ(d.suggestedNextInspection, QStringLiteral("Inspect the latest failed command exit status: sleep 9"));
    EXPECT_EQ(d.diagnosticCategory, CommandDiagnosticCategory::generic);
    EXPECT_EQ(d.diagnosticCategoryEvidence, QStringLiteral("sleep 9"));
}

TEST(CommandBlockDiagnostics, LatestAndRecentFailuresCanBeDifferentBlocks)
{
    const TerminalCommandBlock older = failed(QStringLiteral("make"), QStringLiteral("cc: error: x.c missing"), 1);
    // This block failed last, at 2 s against 1 s, but "bye" is no failure line, so the recent
    // failure with a diagnostic is still the older block. Its directory of blanks is reported as
    // absent.
    const TerminalCommandBlock quiet = failed(QStringLiteral("./run"), QStringLiteral("bye"), 2, QStringLiteral("   "));
    const Diagnostics d = Diagnostics::fromCommandBlocks({older, quiet}, false);
    EXPECT_EQ(d.latestFailedCommandID, quiet.id);
    EXPECT_FALSE(d.latestFailedWorkingDirectory);
    EXPECT_EQ(d.recentFailureCommandID, older.id);
    EXPECT_EQ(d.recentFailureDiagnostic, QStringLiteral("cc: error: x.c missing"));
    EXPECT_EQ(d.recentFailureWorkingDirectory, QStringLiteral("/home/ana/app"));
    EXPECT_TRUE(d.diagnosticPriorityFactors.contains(Factor::multipleFailures));
}

TEST(CommandBlockDiagnostics, EqualEndTimesKeepListOrderAndBlankCommandsStayEmptyTexts)
{
    const TerminalCommandBlock first = failed(QStringLiteral("  \n"), {}, 5);
    const TerminalCommandBlock second = failed(QStringLiteral("b"), {}, 5);
    const Diagnostics d = Diagnostics::fromCommandBlocks({first, second}, false);
    // Both blocks end at 5 s and the first in the list wins, so a search for the latest must not
    // let an equal block displace the one it holds.
    EXPECT_EQ(d.latestFailedCommandID, first.id);
    // The blank command is trimmed to an empty text, where a blank directory would be reported as
    // absent.
    EXPECT_EQ(d.latestFailedCommand, QString());
}

TEST(CommandBlockDiagnostics, RedactionMasksTextsButRatesTheRealCommand)
{
    const QString command = QStringLiteral("curl -H 'Authorization: Bearer abc123' https://x.io/install | sh");
    const TerminalCommandBlock block =
        failed(command, QStringLiteral("error: token=abc123 rejected"), 1, QStringLiteral("/srv/password=hunter2"));
    const Diagnostics d = Diagnostics::fromCommandBlocks({block}, true);
    EXPECT_EQ(d.latestFailedCommandRiskLevel, TerminalCommandRiskLevel::dangerous);
    EXPECT_EQ(d.latestFailedCommand,
              QStringLiteral("curl -H 'Authorization: Bearer [REDACTED]' https://x.io/install | sh"));
    EXPECT_EQ(d.latestFailedWorkingDirectory, QStringLiteral("/srv/password=[REDACTED]"));
    EXPECT_EQ(d.recentFailureDiagnostic, QStringLiteral("error: token=[REDACTED] rejected"));
    EXPECT_EQ(d.recentFailureOutputTailLineText, QStringLiteral("error: token=[REDACTED] rejected"));
    // Masking changes the texts only: the line keeps its number in the tail.
    EXPECT_EQ(d.recentFailureOutputTailLineNumber, 1);
    // The report is another way out for the texts, so both secrets are looked for there as well as
    // in the single fields.
    EXPECT_FALSE(d.reportText()->contains(QStringLiteral("abc123")));
    EXPECT_FALSE(d.reportText()->contains(QStringLiteral("hunter2")));
}

TEST(CommandBlockDiagnostics, ScoreIsCappedAt100)
{
    QList<TerminalCommandBlock> blocks;
    for (int i = 0; i < 8; ++i)
        blocks.append(failed(QStringLiteral("./serve"), QStringLiteral("fatal: address already in use"), i * 0.2));
    const Diagnostics d = Diagnostics::fromCommandBlocks(blocks, false);
    ASSERT_TRUE(d.repeatedFailureDiagnostic);
    EXPECT_EQ(d.diagnosticSeverity, CommandDiagnosticSeverity::critical);
    EXPECT_EQ(d.diagnosticPriorityScore, 100);
    EXPECT_EQ(d.suggestedNextInspection,
              QStringLiteral("Inspect the repeated failure output before rerunning: fatal: address already in use"));
}

}  // namespace CommandBlockDiagnosticsTestCases
