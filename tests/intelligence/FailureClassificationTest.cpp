/*
 * Tests the single steps of a diagnosis, each on its own with plain texts or single blocks. They
 * run from choosing failed blocks and the more recent one, through the failure line, its place in
 * the tail and its fingerprint, to severity, category and priority factors. The rules for severity
 * and category are ordered, so several rows give an input that fits two of them and show which one
 * wins.
 */
#include "intelligence/CommandBlockDiagnostics.h"

#include "DiagnosticBlocks.h"
#include "IntelligenceTestPrinters.h"

#include <gtest/gtest.h>

namespace FailureClassificationTestCases {

using Diagnostics = CommandBlockDiagnostics;
using Category = CommandDiagnosticCategory;
using Confidence = CommandDiagnosticConfidence;
using Severity = CommandDiagnosticSeverity;
using Factor = CommandDiagnosticPriorityFactor;
using namespace DiagnosticBlocks;

TEST(FailedBlocks, OnlyFinishedBlocksWithANonZeroExitCodeFail)
{
    // A failure needs an end and an exit code other than 0, of either sign; a missing code means
    // unknown, not failed.
    EXPECT_FALSE(isFailedCommandBlock(finished(QStringLiteral("make"), 0, {}, 1)));
    EXPECT_FALSE(isFailedCommandBlock(finished(QStringLiteral("make"), std::nullopt, {}, 1)));
    // The helper needs its qualified name because the new variable running already hides it inside
    // its own initializer.
    TerminalCommandBlock running = DiagnosticBlocks::running(QStringLiteral("make"), 1);
    running.exitCode = 1;
    EXPECT_FALSE(isFailedCommandBlock(running));
    EXPECT_TRUE(isFailedCommandBlock(finished(QStringLiteral("make"), 127, {}, 1)));
    EXPECT_TRUE(isFailedCommandBlock(finished(QStringLiteral("make"), -1, {}, 1)));
}

TEST(FailedBlocks, RecencyReadsTheEndOrTheStartOfARunningBlock)
{
    const TerminalCommandBlock older = finished(QStringLiteral("a"), 1, {}, 5);
    const TerminalCommandBlock same = finished(QStringLiteral("b"), 1, {}, 5);
    // Neither of two blocks ending at 5 s is more recent. The comparison is strict, as a sort
    // needs it to be, and leaves the choice between equals to the caller.
    EXPECT_FALSE(isMoreRecentCommandBlock(older, same));
    EXPECT_FALSE(isMoreRecentCommandBlock(same, older));
    // A running block has no end, so its start at 6 s is set against the other's end at 5 s.
    EXPECT_TRUE(isMoreRecentCommandBlock(running(QStringLiteral("c"), 6), older));
}

TEST(FailureLine, StoredSummaryFirstThenTheTail)
{
    TerminalCommandBlock block = failed(QStringLiteral("make"), QStringLiteral("step\nerror: in tail\n"), 1);
    EXPECT_EQ(Diagnostics::failureDiagnosticLine(block), QStringLiteral("error: in tail"));
    // The third value is the primary line. It is preferred to the error in the tail and comes back
    // trimmed.
    block.outputSummary = TerminalOutputSummary{{TerminalOutputInsightKind::warning}, {}, QStringLiteral(" stored "), {}, {}, {}, {}};
    EXPECT_EQ(Diagnostics::failureDiagnosticLine(block), QStringLiteral("stored"));
    // A stored summary without a primary line falls back to the tail.
    block.outputSummary = TerminalOutputSummary{{TerminalOutputInsightKind::json}, {}, {}, {}, {}, {}, {}};
    EXPECT_EQ(Diagnostics::failureDiagnosticLine(block), QStringLiteral("error: in tail"));
    // The summary still has no primary line and the tail now holds no failure text, so there is no
    // line to report although the exit code is 1.
    block.outputTail = QStringLiteral("all quiet");
    EXPECT_FALSE(Diagnostics::failureDiagnosticLine(block));
}

TEST(FailureLine, LocatedInTheTailWithEmptyLinesCounted)
{
    const QString tail = QStringLiteral("\n\nbuild failed\nError: boom\n");
    EXPECT_EQ(Diagnostics::locateOutputTailLine(tail, QStringLiteral("Error: boom"), false),
              (Diagnostics::OutputTailLine{4, QStringLiteral("Error: boom")}));
    EXPECT_EQ(Diagnostics::locateOutputTailLine(tail, QStringLiteral("boom"), false)->number, 4);
    const QString both = QStringLiteral("Error: boom happened\nboom\n");
    EXPECT_EQ(Diagnostics::locateOutputTailLine(both, QStringLiteral(" boom "), false)->number, 2);
    EXPECT_FALSE(Diagnostics::locateOutputTailLine(tail, QStringLiteral("  "), false));
    EXPECT_FALSE(Diagnostics::locateOutputTailLine(tail, QStringLiteral("nothing like it"), false));
    // A CR LF pair ends two lines.
    EXPECT_EQ(Diagnostics::locateOutputTailLine(QStringLiteral("a\r\nb"), QStringLiteral("b"), false)->number, 3);
    // The match is on one word, but the whole line is returned, with its secret masked.
    const auto masked = Diagnostics::locateOutputTailLine(QStringLiteral("x\nlogin failed token=abc"), QStringLiteral("failed"), true);
    EXPECT_EQ(masked, (Diagnostics::OutputTailLine{2, QStringLiteral("login failed token=[REDACTED]")}));
}

struct FingerprintCase {
    const char *name;
    QString text;
    QString fingerprint;
};

void PrintTo(const FingerprintCase &row, std::ostream *out) { *out << row.name; }

class Fingerprints : public ::testing::TestWithParam<FingerprintCase>
{
};

TEST_P(Fingerprints, MaskWhatVaries) { EXPECT_EQ(Diagnostics::failureFingerprint(GetParam().text), GetParam().fingerprint); }

INSTANTIATE_TEST_SUITE_P(
    Texts, Fingerprints,
    ::testing::Values(
        FingerprintCase{"UnixPathAndNumber", QStringLiteral("Error: open /Users/me/app/config.yml failed at line 42"),
                        QStringLiteral("error: open <path> failed at line <num>")},
        FingerprintCase{"DrivePath", QStringLiteral("error: could not read C:\\Users\\me\\file.txt"),
                        QStringLiteral("error: could not read <path>")},
        FingerprintCase{"LongDigitRunIsAHash", QStringLiteral("Fetched 1234567 rows"), QStringLiteral("fetched <hash> rows")},
        FingerprintCase{"Version", QStringLiteral("Version 1.2.3 not supported"), QStringLiteral("version <num>.<num> not supported")},
        FingerprintCase{"Pointer", QStringLiteral("pointer 0x1f"), QStringLiteral("pointer <hex>")},
        FingerprintCase{"UrlAndEmail", QStringLiteral("GET https://x.io/a?b=1 by ana@example.com"),
                        QStringLiteral("get <url> by <email>")},
        FingerprintCase{"BlanksCollapse", QStringLiteral("  a \t  b  \n c "), QStringLiteral("a b c")},
        FingerprintCase{"Empty", QString(), QString()},
        FingerprintCase{"SecretMaskedLowerCase", QStringLiteral("auth failed: token=abc"),
                        QStringLiteral("auth failed: token=[redacted]")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Fingerprints, AreCutTo180Characters)
{
    // The letters hold nothing to mask, so the drop from 300 to 180 comes from the cut alone.
    EXPECT_EQ(Diagnostics::failureFingerprint(QString(300, QLatin1Char('x'))).size(), 180);
}

struct SeverityCase {
    const char *name;
    qint64 count;
    std::optional<QString> diagnostic;
    bool repeated;
    Severity severity;
};

void PrintTo(const SeverityCase &row, std::ostream *out) { *out << row.name; }

class Severities : public ::testing::TestWithParam<SeverityCase>
{
};

TEST_P(Severities, FollowTheRules)
{
    const SeverityCase &row = GetParam();
    // An empty record is enough: that a repeated failure is present decides, with no field of it
    // filled in.
    const std::optional<RepeatedFailureDiagnostic> repeated =
        row.repeated ? std::optional<RepeatedFailureDiagnostic>(RepeatedFailureDiagnostic{}) : std::nullopt;
    EXPECT_EQ(Diagnostics::classifySeverity(row.count, row.diagnostic, repeated), row.severity);
}

// A count of 0 beats everything, even a fatal line with a repeated failure. Critical texts come
// next and then repetition, so a segmentation fault seen three times is critical, not repeated. A
// failure without a line is still failed.
INSTANTIATE_TEST_SUITE_P(
    Rules, Severities,
    ::testing::Values(SeverityCase{"NoFailure", 0, QStringLiteral("fatal"), true, Severity::none},
                      SeverityCase{"SegfaultEvenWhenRepeated", 3, QStringLiteral("Segmentation fault (core dumped)"), true,
                                   Severity::critical},
                      SeverityCase{"PermissionDenied", 1, QStringLiteral("Permission denied"), false, Severity::critical},
                      SeverityCase{"Repeated", 3, QStringLiteral("error: x"), true, Severity::repeated},
                      SeverityCase{"NoDiagnostic", 1, std::nullopt, false, Severity::failed}),
    [](const auto &info) { return std::string(info.param.name); });

// evidence is the text the verdict rests on: the failure line, the command or the line of the
// repeated failure, depending on the rule that matched.
struct CategoryCase {
    const char *name;
    std::optional<QString> command;
    std::optional<QString> diagnostic;
    bool repeated;
    Category category;
    std::optional<QString> evidence;
    Confidence confidence;
};

void PrintTo(const CategoryCase &row, std::ostream *out) { *out << row.name; }

class Categories : public ::testing::TestWithParam<CategoryCase>
{
};

TEST_P(Categories, FirstRuleWins)
{
    const CategoryCase &row = GetParam();
    std::optional<RepeatedFailureDiagnostic> repeated;
    if (row.repeated) {
        repeated = RepeatedFailureDiagnostic{};
        // This text differs from the diagnostic of the row, so the test can tell which of the two
        // was taken as evidence.
        repeated->diagnostic = QStringLiteral("the repeated line");
    }
    EXPECT_EQ(Diagnostics::classifyCategory(1, row.command, row.diagnostic, repeated),
              (Diagnostics::CategoryVerdict{row.category, row.evidence, row.confidence}));
}

const QString portLine = QStringLiteral("Error: listen EADDRINUSE: address already in use :::3000");

// The git rule matches the command without regard to case or leading blanks, yet the evidence
// keeps the command as given, "  Git push ". It gives way to a more specific line, as the refused
// login shows. Confidence is high for a specific failure line, medium for git and repetition, and
// low for the generic rest. There the line is preferred as evidence, and the command is used when
// there is no line.
INSTANTIATE_TEST_SUITE_P(
    Rules, Categories,
    ::testing::Values(
        CategoryCase{"PortConflict", QStringLiteral("npm start"), portLine, false, Category::portConflict, portLine,
                     Confidence::high},
        // A login the server refused is about the connection, also under git; a local file's
        // refused permission is not.
        CategoryCase{"RefusedLoginIsAConnectionFailure", QStringLiteral("git push"),
                     QStringLiteral("git@example.com: Permission denied (publickey)."), false, Category::connection,
                     QStringLiteral("git@example.com: Permission denied (publickey)."), Confidence::high},
        CategoryCase{"UnresolvedHostIsAConnectionFailure", QStringLiteral("ssh db1"),
                     QStringLiteral("ssh: Could not resolve hostname db1: Name or service not known"), false,
                     Category::connection, QStringLiteral("ssh: Could not resolve hostname db1: Name or service not known"),
                     Confidence::high},
        CategoryCase{"LocalPermissionStaysAPermission", QStringLiteral("mkdir x"),
                     QStringLiteral("mkdir: cannot create directory 'x': Permission denied"), false, Category::permission,
                     QStringLiteral("mkdir: cannot create directory 'x': Permission denied"), Confidence::high},
        CategoryCase{"MissingCommandBeforeMissingFile", QStringLiteral("foo"), QStringLiteral("zsh: command not found: foo"),
                     false, Category::missingCommand, QStringLiteral("zsh: command not found: foo"), Confidence::high},
        CategoryCase{"MissingFile", QStringLiteral("cat x"), QStringLiteral("cat: x: No such file or directory"), false,
                     Category::missingFile, QStringLiteral("cat: x: No such file or directory"), Confidence::high},
        CategoryCase{"GitCommand", QStringLiteral("  Git push "), QStringLiteral("error: failed to push some refs"), false,
                     Category::git, QStringLiteral("  Git push "), Confidence::medium},
        CategoryCase{"GitDiagnostic", QStringLiteral("make"), QStringLiteral("fatal: not a git repository"), false,
                     Category::git, QStringLiteral("fatal: not a git repository"), Confidence::medium},
        CategoryCase{"Repeated", QStringLiteral("make"), QStringLiteral("error: x"), true, Category::repeated,
                     QStringLiteral("the repeated line"), Confidence::medium},
        CategoryCase{"GenericWithDiagnostic", QStringLiteral("make"), QStringLiteral("error: x"), false, Category::generic,
                     QStringLiteral("error: x"), Confidence::low},
        CategoryCase{"GenericWithCommandOnly", QStringLiteral("make"), std::nullopt, false, Category::generic,
                     QStringLiteral("make"), Confidence::low}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Categories, NoFailureIsNone)
{
    // The git command and the port line would each match a rule, but with no failed command the
    // verdict is the default one.
    EXPECT_EQ(Diagnostics::classifyCategory(0, QStringLiteral("git x"), portLine, std::nullopt), Diagnostics::CategoryVerdict{});
    // Raw texts are matched exactly; other cases or separators are not converted.
    EXPECT_FALSE(fromRawValue<Category>(QStringLiteral("Port_Conflict")));
    EXPECT_FALSE(fromRawValue<Category>(QStringLiteral("portConflict")));
    EXPECT_FALSE(fromRawValue<Category>(QStringLiteral("port conflict")));
    EXPECT_EQ(fromRawValue<Category>(QStringLiteral("port_conflict")), Category::portConflict);
    EXPECT_EQ(fromRawValue<Severity>(QStringLiteral("none")), Severity::none);
}

TEST(PriorityFactors, FollowTheFixedOrder)
{
    EXPECT_TRUE(Diagnostics::priorityFactors(0, Severity::failed, Category::generic, Confidence::low, std::nullopt).isEmpty());
    EXPECT_EQ(Diagnostics::priorityFactors(1, Severity::failed, Category::generic, Confidence::low, std::nullopt),
              (QList<Factor>{Factor::failedCommand, Factor::failedSeverity, Factor::genericCategory,
                             Factor::lowConfidenceCategory}));
    // The order is the failure itself, severity, category, confidence, and then the factors for
    // several failures and for repetition, which are added only when they apply. Four failures
    // with a repeated record bring both; the single failure above brings neither.
    EXPECT_EQ(Diagnostics::priorityFactors(4, Severity::repeated, Category::repeated, Confidence::medium,
                                           RepeatedFailureDiagnostic{}),
              (QList<Factor>{Factor::failedCommand, Factor::repeatedSeverity, Factor::repeatedCategory,
                             Factor::mediumConfidenceCategory, Factor::multipleFailures, Factor::repeatedFailureCount}));
    EXPECT_EQ(rawValue(Factor::highConfidenceCategory), QStringLiteral("high_confidence_category"));
}

TEST(Durations, AreShownInTheLargestFittingUnit)
{
    // Values are cut, not rounded: 59999 ms is 59 s. From 60000 ms on, minutes are shown with the
    // seconds left over, so 125000 ms is 2 * 60000 + 5000, or 2 min 5 s. The negative value stays
    // in milliseconds.
    const std::pair<qint64, const char *> cases[] = {{0, "0 ms"},     {999, "999 ms"},       {-5, "-5 ms"},
                                                     {1000, "1 s"},   {59999, "59 s"},        {60000, "1 min 0 s"},
                                                     {125000, "2 min 5 s"}};
    for (const auto &[milliseconds, text] : cases)
        EXPECT_EQ(formatDurationMilliseconds(milliseconds), QString::fromLatin1(text)) << milliseconds;
}

TEST(CleanedTexts, TrimDropAndMask)
{
    // Values are trimmed before they are compared, so the two makes become one, at the place of
    // the first. Blank ones are dropped, and "make test" stays because only equal texts count as
    // duplicates.
    EXPECT_EQ(Diagnostics::uniqueTrimmedValues({QStringLiteral(" make "), QStringLiteral("make"), QString(),
                                                QStringLiteral("  "), QStringLiteral("make test")}),
              (QStringList{QStringLiteral("make"), QStringLiteral("make test")}));
    EXPECT_FALSE(Diagnostics::cleanedOptionalText(std::nullopt, true));
    // A text of blanks counts as no text. Trimming happens with masking on or off; the flag
    // decides only about the secret.
    EXPECT_FALSE(Diagnostics::cleanedOptionalText(QStringLiteral(" \n "), true));
    EXPECT_EQ(Diagnostics::cleanedOptionalText(QStringLiteral(" /srv/token=abc "), true), QStringLiteral("/srv/token=[REDACTED]"));
    EXPECT_EQ(Diagnostics::cleanedOptionalText(QStringLiteral(" /srv/token=abc "), false), QStringLiteral("/srv/token=abc"));
}

}  // namespace FailureClassificationTestCases
