/*
 * Checks how a typed search becomes a query and which command blocks that query finds.
 * Query::parse splits the text at whitespace; a word with a known key and value becomes a filter
 * on risk, state or boundary confidence, and other words stay as text terms. The table compares
 * parsed queries field by field, and the later tests run matches on finished blocks and count
 * phrases in output.
 */
#include "intelligence/TerminalCommandQuery.h"

#include "DiagnosticBlocks.h"
#include "IntelligenceTestPrinters.h"

#include <gtest/gtest.h>

namespace {

using Query = TerminalCommandQuery;
using Level = TerminalCommandRiskLevel;
using State = TerminalCommandLifecycleState;
using Confidence = TerminalCommandBoundaryConfidence;
using namespace DiagnosticBlocks;

struct ParseCase {
    const char *name;
    QString text;
    // Written in braces as text terms, risk levels, lifecycle states and boundary confidences, in
    // that order.
    Query query;
};

void PrintTo(const ParseCase &row, std::ostream *out) { *out << row.name; }

class Parsing : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(Parsing, GivesTermsAndFilters) { EXPECT_EQ(Query::parse(GetParam().text), GetParam().query); }

// A word turns into a filter only if both key and value are known. In "risk:high boundary:high"
// the first word stays a term, as high is no risk level, while the second sets the confidence
// filter. Two spellings of one state, as in the row with lifecycle:unknown, are kept once.
INSTANTIATE_TEST_SUITE_P(
    Texts, Parsing,
    ::testing::Values(
        ParseCase{"Blank", QStringLiteral(" \n\t "), {}},
        ParseCase{"RiskAnyCaseWithHyphen", QStringLiteral("RISK:Read-Only"), {{}, {Level::readOnly}, {}, {}}},
        ParseCase{"EmptyValueIsAText", QStringLiteral("risk:"), {{QStringLiteral("risk:")}, {}, {}, {}}},
        ParseCase{"UnknownValueIsAText", QStringLiteral("risk:high boundary:high"),
                  {{QStringLiteral("risk:high")}, {}, {}, {Confidence::high}}},
        ParseCase{"TwoStates", QStringLiteral("state:ok state:error"), {{}, {}, {State::succeeded, State::failed}, {}}},
        ParseCase{"UnknownStatusBothWays", QStringLiteral("state:completed-unknown-status lifecycle:unknown"),
                  {{}, {}, {State::completedUnknownStatus}, {}}},
        ParseCase{"HyphenOnlyReplacedInTheValue", QStringLiteral("boundary-confidence:low boundary_confidence:Low"),
                  {{QStringLiteral("boundary-confidence:low")}, {}, {}, {Confidence::low}}},
        ParseCase{"SecondColonStaysInTheValue", QStringLiteral("state:x:y :x"),
                  {{QStringLiteral("state:x:y"), QStringLiteral(":x")}, {}, {}, {}}},
        ParseCase{"TermsKeepCaseAndRepeats", QStringLiteral("Git   Push git"),
                  {{QStringLiteral("Git"), QStringLiteral("Push"), QStringLiteral("git")}, {}, {}, {}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Query, EmptinessAndJoinedTerms)
{
    EXPECT_TRUE(Query::parse(QString()).isEmpty());
    // Without terms the joined text is absent, not an empty string.
    EXPECT_FALSE(Query::parse(QString()).joinedTextTerms());
    // A filter alone is enough to make a query non-empty.
    EXPECT_FALSE(Query::parse(QStringLiteral("risk:read")).isEmpty());
    // Terms are joined by one space, however many were typed between them.
    EXPECT_EQ(Query::parse(QStringLiteral("Git   Push")).joinedTextTerms(), QStringLiteral("Git Push"));
}

TEST(Query, FiltersAndTermsMustAllHold)
{
    // This block meets the three conditions, with NPM matching npm. Each of the other two misses
    // just one: the ls block is not dangerous, and the last one exited with 0.
    TerminalCommandBlock dangerousFailure =
        finished(QStringLiteral("rm -rf /tmp/build && NPM run build"), 1, QStringLiteral("boom"), 1);
    TerminalCommandBlock readOnlyFailure = finished(QStringLiteral("ls npm"), 2, {}, 2);
    TerminalCommandBlock dangerousSuccess = finished(QStringLiteral("rm -rf /tmp/npm"), 0, {}, 3);
    const Query query = Query::parse(QStringLiteral("risk:dangerous state:failed npm"));
    EXPECT_TRUE(query.matches(dangerousFailure));
    EXPECT_FALSE(query.matches(readOnlyFailure));
    EXPECT_FALSE(query.matches(dangerousSuccess));
    // Terms may sit in different fields and come in any order.
    EXPECT_TRUE(Query::parse(QStringLiteral("boom npm")).matches(dangerousFailure));
    EXPECT_FALSE(Query::parse(QStringLiteral("boom missing")).matches(dangerousFailure));
}

TEST(Query, TermsMatchDerivedFieldsWithoutCaseOrDiacritics)
{
    TerminalCommandBlock block = finished(QStringLiteral("echo café"), 1, QStringLiteral("nothing"), 1);
    // Neither the command nor the output holds this word; it is found through the state that exit
    // code 1 gives the block.
    EXPECT_TRUE(Query::parse(QStringLiteral("FAILED")).matches(block));
    EXPECT_TRUE(Query::parse(QStringLiteral("cafe")).matches(block));
    EXPECT_TRUE(Query::parse(QStringLiteral("CAFÉ")).matches(block));
    EXPECT_TRUE(Query::parse(QStringLiteral("shell_integration_completion")).matches(block));
    // The address holds x.io but not the word url, which has to come from the kind of insight.
    block.outputSummary = TerminalOutputSummary{{TerminalOutputInsightKind::url}, {}, {}, QStringLiteral("https://x.io"), {}, {}, {}};
    EXPECT_TRUE(Query::parse(QStringLiteral("x.io url")).matches(block));
    EXPECT_TRUE(Query::parse(QStringLiteral("boundary:high")).matches(block));
    EXPECT_FALSE(Query::parse(QStringLiteral("boundary:low")).matches(block));
}

TEST(Query, OutputSearchCountsPhraseOccurrences)
{
    EXPECT_EQ(Query::occurrenceCount(QStringLiteral("Résumé resume RESUME"), QStringLiteral("resume")), 3);
    // Matches do not overlap: "aa" is counted at positions 0 and 2, not at 1, giving 2 instead of
    // 3.
    EXPECT_EQ(Query::occurrenceCount(QStringLiteral("aaaa"), QStringLiteral("aa")), 2);
    // An empty phrase counts as no match, not as one at every position.
    EXPECT_EQ(Query::occurrenceCount(QStringLiteral("abc"), QString()), 0);
}

}  // namespace
