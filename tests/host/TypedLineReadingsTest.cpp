#include "host/TypedLineReadings.h"

#include <gtest/gtest.h>

namespace {

struct ScreenCase {
    const char *label;
    const char *shown;
    const char *prompt;
    QStringList readings;
};

void PrintTo(const ScreenCase &row, std::ostream *out) { *out << row.label; }

class ScreenReadings : public ::testing::TestWithParam<ScreenCase>
{
};

// A line the line editor drew again is read after the prompt it was typed at; where that
// prompt is gone (the folder in it changed, a clock ticked), each rest after a blank is a
// reading, the shortest first, so that none that a rule flags starts with the prompt.
TEST_P(ScreenReadings, AreTheRestAfterThePromptOrEveryRest)
{
    const ScreenCase &row = GetParam();
    EXPECT_EQ(TypedLineReadings::fromScreen(QString::fromUtf8(row.shown), QString::fromUtf8(row.prompt)), row.readings);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScreenReadings,
    ::testing::Values(
        ScreenCase{"prompt found", "user@host:~$ rm -r -f /x", "user@host:~$ ", {"rm -r -f /x"}},
        ScreenCase{"prompt found at a blank line", "user@host:~$ ", "user@host:~$ ", {}},
        ScreenCase{"prompt of two marks", "\u279c  ~ git reset --hard", "\u279c  ~ ", {"git reset --hard"}},
        ScreenCase{"prompt gone", "[12:31] ~ $ rm -rf /x", "[12:30] ~ $ ",
                   {"/x", "-rf /x", "rm -rf /x", "$ rm -rf /x", "~ $ rm -rf /x", "[12:31] ~ $ rm -rf /x"}},
        ScreenCase{"no prompt", "rm  -rf /", "", {"/", "-rf /", "rm  -rf /"}}),
    [](const auto &info) {
        std::string name;
        for (const char c : std::string(info.param.label))
            if (std::isalpha(static_cast<unsigned char>(c)))
                name += c;
        return name;
    });

struct ContinuationCase {
    const char *line;
    bool unfinished;
};

class Continuations : public ::testing::TestWithParam<ContinuationCase>
{
};

TEST_P(Continuations, EndWhereTheShellStopsReading)
{
    EXPECT_EQ(TypedLineReadings::isUnfinished(QString::fromUtf8(GetParam().line)), GetParam().unfinished)
        << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(Lines, Continuations,
                         ::testing::Values(ContinuationCase{"rm -rf \\", true}, ContinuationCase{"rm -rf \\\\", false},
                                           ContinuationCase{"echo 'a\\", true}, ContinuationCase{"echo 'a\\'", false},
                                           ContinuationCase{"echo \"a", true}, ContinuationCase{"echo \"a\\\"\"", false},
                                           ContinuationCase{"ls |", true}, ContinuationCase{"make && ", true},
                                           ContinuationCase{"true ||", true}, ContinuationCase{"ls", false}));

TEST(JoinedLines, ABackslashJoinsTheLinesAndAnyOtherBreakStays)
{
    EXPECT_EQ(TypedLineReadings::joined("rm -rf \\", "/"), "rm -rf /");
    EXPECT_EQ(TypedLineReadings::joined("rm -rf \"", "/\""), "rm -rf \"\n/\"");
}

}  // namespace
