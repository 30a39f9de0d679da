/*
 * Pins what a command block derives from its stored fields: lifecycle state, status text, boundary
 * confidence and reasons, duration, report and search text, and its JSON form. One helper builds
 * the blocks from a fixed start time, which lets the tests compare whole lines of text literally.
 * Lifecycle and confidence are driven by tables, with the printing functions also naming rows in
 * failures. The report and search tests rely on line positions, so a line added to either text
 * shifts the indices used here.
 */
#include "intelligence/TerminalOutputInsightAnalyzer.h"
#include "records/TerminalCommandBlock.h"

#include "SessionTestPrinters.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace {

using Start = TerminalCommandStartSource;
using Completion = TerminalCommandCompletionSource;
using Confidence = TerminalCommandBoundaryConfidence;
using Reason = TerminalCommandBoundaryReason;
using State = TerminalCommandLifecycleState;

const QDateTime startedAt = QDateTime::fromString(QStringLiteral("2026-03-01T09:30:00.000Z"), Qt::ISODateWithMs);

// The end time and the completion source are set independently, so a test can build a block that
// has a source but has not ended, or the reverse.
TerminalCommandBlock block(std::optional<Start> start, std::optional<Completion> completion, bool ended,
                           std::optional<qint32> exitCode = std::nullopt)
{
    TerminalCommandBlock result;
    result.command = QStringLiteral("make test");
    result.startedAt = startedAt;
    // The end is 1.5 seconds after the start, which the report shows as 09:30:01.500Z and 1500 ms.
    if (ended)
        result.endedAt = startedAt.addMSecs(1500);
    result.exitCode = exitCode;
    result.commandStartSource = start;
    result.completionSource = completion;
    return result;
}

// State and status have separate columns because they follow different rules and can disagree for
// the same block.
struct LifecycleCase {
    const char *name;
    std::optional<Completion> completion;
    bool ended;
    std::optional<qint32> exitCode;
    State state;
    const char *status;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type; without it a failure would print the raw bytes of the row.
void PrintTo(const LifecycleCase &row, std::ostream *out) { *out << row.name; }

class CommandBlockLifecycle : public ::testing::TestWithParam<LifecycleCase>
{
};

// The start source is held constant, so only the completion source, the end time and the exit code
// vary.
TEST_P(CommandBlockLifecycle, FollowsSourceThenExitCode)
{
    const LifecycleCase &row = GetParam();
    const TerminalCommandBlock subject = block(Start::shellIntegration, row.completion, row.ended, row.exitCode);
    EXPECT_EQ(subject.lifecycleState(), row.state);
    EXPECT_EQ(subject.statusText(), QString::fromLatin1(row.status));
}

// Without an end time the state is running, even with an interrupt source and code 130, while the
// status already reads "exit(130)". Once ended, interrupt and superseded decide the state before
// the exit code is looked at, so an interrupt with code 0 is interrupted but its status is "ok".
// For the other sources the code decides: 0 succeeds, 2 or -1 fails, and no code gives an unknown
// status.
INSTANTIATE_TEST_SUITE_P(
    States, CommandBlockLifecycle,
    ::testing::Values(
        LifecycleCase{"NotEnded", std::nullopt, false, std::nullopt, State::running, "running"},
        LifecycleCase{"NotEndedButSourceSet", Completion::userInterrupt, false, 130, State::running, "exit(130)"},
        LifecycleCase{"InterruptWinsOverZero", Completion::userInterrupt, true, 0, State::interrupted, "ok"},
        LifecycleCase{"Superseded", Completion::superseded, true, std::nullopt, State::superseded, "done"},
        LifecycleCase{"ProcessExitWithoutStatus", Completion::processExit, true, std::nullopt,
                      State::completedUnknownStatus, "done"},
        LifecycleCase{"ReportedZero", Completion::shellIntegration, true, 0, State::succeeded, "ok"},
        LifecycleCase{"ReportedFailure", Completion::shellIntegration, true, 2, State::failed, "exit(2)"},
        LifecycleCase{"NegativeStatus", Completion::processExit, true, -1, State::failed, "exit(-1)"},
        LifecycleCase{"UnknownSourceByExitCode", Completion::unknown, true, 0, State::succeeded, "ok"},
        LifecycleCase{"NoSourceByExitCode", std::nullopt, true, 3, State::failed, "exit(3)"}),
    [](const auto &info) { return std::string(info.param.name); });

struct ConfidenceCase {
    std::optional<Start> start;
    std::optional<Completion> completion;
    Confidence confidence;
};

// This text is also the base of the test's name, so two rows must not print alike.
void PrintTo(const ConfidenceCase &row, std::ostream *out)
{
    *out << (row.start ? rawValue(*row.start).toStdString() : "none") << "/"
         << (row.completion ? rawValue(*row.completion).toStdString() : "none");
}

class CommandBlockConfidence : public ::testing::TestWithParam<ConfidenceCase>
{
};

// Each row is checked ended and not ended, which shows that the end time has no say in the
// confidence.
TEST_P(CommandBlockConfidence, DependsOnTheTwoSourcesOnly)
{
    const ConfidenceCase &row = GetParam();
    EXPECT_EQ(block(row.start, row.completion, true).boundaryConfidence(), row.confidence);
    EXPECT_EQ(block(row.start, row.completion, false).boundaryConfidence(), row.confidence);
}

// The three vectors are parallel: entry i of the last two is the confidence for completion i. For
// processExit, at index 1, a reported start gives medium and a typed one low. A new completion
// source needs an entry in all three, or the loop reads past the end of the shorter ones. Six
// completions with four starts make 24 rows.
std::vector<ConfidenceCase> confidenceTable()
{
    const std::vector<std::optional<Completion>> completions{Completion::shellIntegration, Completion::processExit,
                                                             Completion::userInterrupt,    Completion::superseded,
                                                             Completion::unknown,          std::nullopt};
    const std::vector<Confidence> reported{Confidence::high, Confidence::medium, Confidence::medium,
                                           Confidence::low,  Confidence::low,    Confidence::low};
    const std::vector<Confidence> typed{Confidence::medium, Confidence::low, Confidence::low,
                                        Confidence::low,    Confidence::low, Confidence::low};
    std::vector<ConfidenceCase> rows;
    for (size_t i = 0; i < completions.size(); ++i) {
        rows.push_back({Start::shellIntegration, completions[i], reported[i]});
        rows.push_back({Start::userInput, completions[i], typed[i]});
        rows.push_back({Start::unknown, completions[i], Confidence::low});
        rows.push_back({std::nullopt, completions[i], Confidence::low});
    }
    return rows;
}

// GoogleTest allows only letters, digits and underscores in these names, so the slash is replaced:
// "none/none" becomes "none_none".
INSTANTIATE_TEST_SUITE_P(Table, CommandBlockConfidence, ::testing::ValuesIn(confidenceTable()), [](const auto &info) {
    std::ostringstream name;
    PrintTo(info.param, &name);
    std::string text = name.str();
    std::replace(text.begin(), text.end(), '/', '_');
    return text;
});

// The first reason names the start, the second the end. If no completion source is set, the end
// time chooses the second one: still running without it, missing source with it.
TEST(CommandBlock, BoundaryReasonsNameStartThenEnd)
{
    EXPECT_EQ(block(Start::shellIntegration, std::nullopt, false).boundaryReasons(),
              (QList<Reason>{Reason::shellIntegrationStart, Reason::commandStillRunning}));
    EXPECT_EQ(block(Start::userInput, Completion::superseded, true).boundaryReasons(),
              (QList<Reason>{Reason::userInputStart, Reason::supersededCompletion}));
    EXPECT_EQ(block(std::nullopt, std::nullopt, true).boundaryReasons(),
              (QList<Reason>{Reason::missingStartSource, Reason::missingCompletionSource}));
    // A source set before the end time still names the end.
    EXPECT_EQ(block(Start::unknown, Completion::processExit, false).boundaryReasons(),
              (QList<Reason>{Reason::unknownStartSource, Reason::processExitCompletion}));
    EXPECT_EQ(block(Start::shellIntegration, Completion::unknown, true).boundaryReasons(),
              (QList<Reason>{Reason::shellIntegrationStart, Reason::unknownCompletionSource}));
    EXPECT_EQ(block(Start::shellIntegration, Completion::userInterrupt, true).boundaryReasons()[1],
              Reason::userInterruptCompletion);
    EXPECT_EQ(block(Start::shellIntegration, Completion::shellIntegration, true).boundaryReasons()[1],
              Reason::shellIntegrationCompletion);
    // The raw strings are the ones that reports and search text show, so changing one changes
    // those texts too.
    EXPECT_EQ(rawValue(Reason::supersededCompletion), QStringLiteral("superseded_completion"));
    EXPECT_EQ(rawValue(State::completedUnknownStatus), QStringLiteral("completed_unknown_status"));
}

// An end 5 seconds before the start, as after a clock change, gives 0 and not -5000. A block that
// has not ended has no duration at all, which differs from 0.
TEST(CommandBlock, DurationIsWholeMillisecondsAndNeverNegative)
{
    TerminalCommandBlock subject = block(Start::userInput, Completion::processExit, false);
    EXPECT_EQ(subject.durationMilliseconds(), std::nullopt);
    subject.endedAt = startedAt.addMSecs(1);
    EXPECT_EQ(subject.durationMilliseconds(), 1);
    subject.endedAt = startedAt.addSecs(-5);
    EXPECT_EQ(subject.durationMilliseconds(), 0);
    subject.endedAt = startedAt.addSecs(90);
    EXPECT_EQ(subject.durationMilliseconds(), 90000);
}

TEST(CommandBlockJson, RoundTripsEveryField)
{
    TerminalCommandBlock full = block(Start::shellIntegration, Completion::shellIntegration, true, -2);
    // Set but empty: it must come back as a present value, since an absent directory would not
    // compare equal.
    full.workingDirectory = QStringLiteral("");
    full.outputTail = QStringLiteral("line one\nline two \u2713");
    // Larger than 32 bits can hold, yet below 2^53, so a JSON number stored as a double keeps it
    // exact.
    full.outputCharacterCount = 123456789012;
    full.isInteractive = true;
    TerminalExecutionContext context;
    context.targetName = QStringLiteral("Default");
    context.targetFingerprint = TerminalExecutionContext::localSystemFingerprint;
    context.capturedAt = startedAt;
    context.uid = 501;
    full.executionContext = context;
    full.outputSummary = TerminalOutputInsightAnalyzer::summarize(QStringLiteral("error: in src/a.py\nsee https://x.io"));
    const TerminalCommandBlock minimal = block(std::nullopt, std::nullopt, false);

    // The two extremes are tried: a block with its optional fields filled and one with none.
    for (const TerminalCommandBlock &original : {full, minimal}) {
        QString error;
        const auto decoded = TerminalCommandBlock::fromJson(original.toJson(), &error);
        ASSERT_TRUE(decoded) << error.toStdString();
        EXPECT_EQ(*decoded, original);
    }
    // QJsonObject returns its keys sorted, hence the alphabetical list. Optional values that are
    // not set leave no key behind.
    EXPECT_EQ(minimal.toJson().keys(),
              (QStringList{"command", "id", "isInteractive", "outputCharacterCount", "outputTail", "startedAt"}));
}

TEST(CommandBlockJson, RejectsAMissingRequiredKeyOrUnknownSource)
{
    // Each case below changes its own copy of this readable object, so a rejection can be put down
    // to that one change.
    const QJsonObject valid = block(Start::userInput, Completion::superseded, true).toJson();
    auto readable = [](QJsonObject object) { return TerminalCommandBlock::fromJson(object).has_value(); };

    QJsonObject withoutFlag = valid;
    withoutFlag.remove("isInteractive");
    EXPECT_FALSE(readable(withoutFlag));

    QJsonObject withoutExit = valid;
    withoutExit.remove("exitCode");
    // A null in an optional key reads like a missing key.
    withoutExit.insert("endedAt", QJsonValue::Null);
    EXPECT_TRUE(readable(withoutExit));

    QJsonObject unknownSource = valid;
    unknownSource.insert("commandStartSource", "typing");
    EXPECT_FALSE(readable(unknownSource));

    QJsonObject badContext = valid;
    // This context lacks its other required keys. A context that cannot be read rejects the whole
    // block, unlike a summary.
    badContext.insert("executionContext", QJsonObject{{"targetKind", "local"}});
    EXPECT_FALSE(readable(badContext));

    // A summary only restates the output: one that cannot be read is dropped, the block kept.
    QJsonObject badSummary = valid;
    badSummary.insert("outputSummary", QJsonObject{{"errorLine", "x"}});
    const auto withoutSummary = TerminalCommandBlock::fromJson(badSummary);
    ASSERT_TRUE(withoutSummary);
    EXPECT_FALSE(withoutSummary->outputSummary);

    QJsonObject hugeExit = valid;
    // This is 2^32, one more than 32 bits can hold. Cut down to 32 bits it would become 0 and turn
    // into a success, so it has to be rejected.
    hugeExit.insert("exitCode", 4294967296.0);
    EXPECT_FALSE(readable(hugeExit));
}

}  // namespace

namespace {

// Fields that are not set have no line of their own, so what remains is what can be told from the
// command, the start time and the missing sources.
TEST(CommandBlockReport, ABareBlockHasEightLines)
{
    TerminalCommandBlock bare;
    bare.command = QStringLiteral("ls -la");
    bare.startedAt = startedAt;
    EXPECT_EQ(bare.reportText().split('\n'),
              (QStringList{"Command: ls -la", "Started: 2026-03-01T09:30:00.000Z", "Status: running",
                           "Lifecycle state: running", "Risk level: read_only", "Risk reasons: read_only_inspection",
                           "Command boundary confidence: low",
                           "Command boundary reasons: missing_start_source, command_still_running"}));
}

TEST(CommandBlockReport, NamesEveryKnownFieldAndTheTailWhenAsked)
{
    TerminalCommandBlock ended = block(Start::userInput, Completion::shellIntegration, true, 1);
    ended.command = QStringLiteral("rm -rf build && make");
    // A null string inside a set optional still counts as known, so the "Directory: " line appears
    // with nothing after it.
    ended.workingDirectory = QString();
    ended.outputTail = QStringLiteral("make: *** No rule\n");
    const QStringList lines = ended.reportText(true).split('\n');
    EXPECT_EQ(lines.mid(0, 6), (QStringList{"Command: rm -rf build && make", "Directory: ",
                                           "Started: 2026-03-01T09:30:00.000Z", "Command source: userInput",
                                           "Ended: 2026-03-01T09:30:01.500Z", "Duration: 1500 ms"}));
    EXPECT_EQ(lines.at(6), QStringLiteral("Status: exit(1)"));
    EXPECT_EQ(lines.at(7), QStringLiteral("Lifecycle state: failed"));
    // Only the beginning is compared, so the reasons that follow the first can change without
    // breaking this test.
    EXPECT_TRUE(lines.at(9).startsWith(QLatin1String("Risk reasons: multi_command_sequence, ")));
    EXPECT_EQ(lines.at(10), QStringLiteral("Completion source: shellIntegration"));
    EXPECT_EQ(lines.mid(11), (QStringList{"Command boundary confidence: medium",
                                         "Command boundary reasons: user_input_start, shell_integration_completion", "",
                                         "Output tail:", "make: *** No rule", ""}));
    EXPECT_EQ(ended.reportText(false).split('\n').size(), 13);
    // With no tail text the heading is dropped too, so asking for the tail makes no difference.
    ended.outputTail.clear();
    EXPECT_EQ(ended.reportText(true), ended.reportText(false));
}

TEST(CommandBlockReport, TheOutputSummaryComesBeforeTheTailWhateverIsAsked)
{
    TerminalCommandBlock ended = block(Start::userInput, Completion::shellIntegration, true, 2);
    ended.outputTail = QStringLiteral("make: *** [all] Error 2");
    ended.outputSummary = TerminalOutputInsightAnalyzer::summarize(ended.outputTail);
    // No directory is set here, so the fixed part is 12 lines, 0 to 11, and the summary begins at
    // index 12.
    EXPECT_EQ(ended.reportText(true).split('\n').mid(12),
              (QStringList{"", "Output summary:", "Output insight kinds: error", "Output error: make: *** [all] Error 2",
                           "", "Output tail:", "make: *** [all] Error 2"}));
    // The argument governs the tail alone; the summary is still printed and then ends the report.
    EXPECT_TRUE(ended.reportText(false).endsWith(QStringLiteral("Output summary:\nOutput insight kinds: error\n"
                                                                "Output error: make: *** [all] Error 2")));
    // A summary that is set but holds nothing must not leave a bare heading.
    ended.outputSummary = TerminalOutputSummary{};
    EXPECT_FALSE(ended.reportText(false).contains(QStringLiteral("Output summary:")));
}

// Missing values keep an empty line, here the directory at index 1 and the summary at index 3, so
// the later lines stay in place.
TEST(CommandBlockSearch, TwelveLinesInAFixedOrder)
{
    TerminalCommandBlock ended = block(Start::shellIntegration, Completion::userInterrupt, true, 130);
    ended.command = QStringLiteral("ls -la");
    ended.outputTail = QStringLiteral("total 0");
    EXPECT_EQ(ended.searchableFields().split('\n'),
              (QStringList{"ls -la", "", "total 0", "", "exit(130)", "interrupted", "read_only", "read_only_inspection",
                           "shellIntegration", "userInterrupt", "medium",
                           "shell_integration_start user_interrupt_completion"}));
    // A summary takes several lines where the single blank stood, with blanks for the parts it
    // lacks. The lines after it therefore move down.
    ended.outputSummary = TerminalOutputInsightAnalyzer::summarize(QStringLiteral("fatal: bad object abc1234"));
    EXPECT_EQ(ended.searchableFields().split('\n').mid(3, 7),
              (QStringList{"error", "fatal: bad object abc1234", "", "", "", "", ""}));
}

}  // namespace
