/*
 * Checks the text form of a profile's environment and startup commands against the data that is
 * stored. Table rows drive parseEnvironmentText and compare its result as a whole map, while a
 * second suite sends maps through makeEnvironmentText and back through the parser, so that neither
 * side can change its quoting alone. The last test covers startup commands, where trimming is left
 * to TerminalProfile::normalized().
 */
#include "preferences/ProfileText.h"
#include "preferences/TerminalProfile.h"

#include <gtest/gtest.h>

namespace ProfileTextTestCases {

using Environment = QMap<QString, QString>;

struct ParseCase {
    const char *label;
    QString text;
    Environment expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase; a failure then names the row instead of dumping its bytes.
void PrintTo(const ParseCase &row, std::ostream *out) { *out << row.label; }

class EnvironmentTextParsing : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(EnvironmentTextParsing, ReadsKeyValueLines)
{
    EXPECT_EQ(ProfileText::parseEnvironmentText(GetParam().text), GetParam().expected);
}

const QChar nul(u'\0');

// In the first row A occurs twice and the later 3 wins, while noequals and =5 are dropped for
// lacking an equals sign or a key. Blanks around the key and at the line's end go, but those right
// after the equals sign stay, which gives C its leading blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvironmentTextParsing,
    ::testing::Values(
        ParseCase{"editor sample", "B=2\nA=1\n\n  C = x y  \nnoequals\n=5\nA=3",
                  {{"A", "3"}, {"B", "2"}, {"C", " x y"}}},
        ParseCase{"further equals and empty value", "KEY=a=b\nEMPTY=", {{"KEY", "a=b"}, {"EMPTY", ""}}},
        ParseCase{"no comment syntax", "# note\n#A=1", {{"#A", "1"}}},
        ParseCase{"CR LF line ends", "A=1\r\nB=2\r\n", {{"A", "1"}, {"B", "2"}}},
        ParseCase{"lone CR line ends", "A=1\rB=2", {{"A", "1"}, {"B", "2"}}},
        ParseCase{"unicode blanks trimmed", QString::fromUtf8("\u00a0A\u2003=1\u3000"), {{"A", "1"}}},
        ParseCase{"quoted value decoded", R"(MULTI="one\ntwo"
QUOTE="\"x\""
SPACES="a  ")",
                  {{"MULTI", "one\ntwo"}, {"QUOTE", "\"x\""}, {"SPACES", "a  "}}},
        ParseCase{"not one literal stays raw", R"(A="x" "y"
B="unterminated
C= "lead")",
                  {{"A", R"("x" "y")"}, {"B", "\"unterminated"}, {"C", R"( "lead")"}}},
        ParseCase{"NUL refused", QStringLiteral("A=x") + nul + QStringLiteral("y\nB") + nul + QStringLiteral("=1\nC=\"\\u0000\"\nD=ok"),
                  {{"D", "ok"}}}));

// Opening a profile in the editor and saving it without edits must give back the same map.
class EnvironmentTextRoundTrip : public ::testing::TestWithParam<Environment>
{
};

TEST_P(EnvironmentTextRoundTrip, SurvivesAnUneditedSave)
{
    const QString text = ProfileText::makeEnvironmentText(GetParam());
    EXPECT_EQ(ProfileText::parseEnvironmentText(text), GetParam()) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Values, EnvironmentTextRoundTrip,
    ::testing::Values(Environment{}, Environment{{"PATH", "/bin:/usr/bin"}, {"path", "x"}},
                      Environment{{"PS", "line one\nline two"}, {"WIN", "a\r\nb"}, {"CR", "a\rb"}},
                      Environment{{"LEAD", "  lead"}, {"TRAIL", "trail \t"}, {"EQ", "a=b="}, {"EMPTY", ""}},
                      Environment{{"Q", "\"quoted\""}, {"HALF", "\"open"}, {"END", "close\""}},
                      Environment{{"UNI", QString::fromUtf8("caf\u00e9 \U0001F600")}, {"BS", "C:\\n\\t"}}));

TEST(EnvironmentText, WritesSortedPlainLinesAndQuotesOnlyWhatNeedsIt)
{
    // QMap orders these keys by code unit, which puts b after PATH. The leading blank of A
    // survives parsing and needs no quotes, but the raw line break in NL would split the entry in
    // two.
    const Environment environment{{"b", "2"}, {"PATH", "/bin"}, {"A", " x"}, {"NL", "1\n2"}};
    EXPECT_EQ(ProfileText::makeEnvironmentText(environment), "A= x\nNL=\"1\\n2\"\nPATH=/bin\nb=2");
    EXPECT_EQ(ProfileText::makeEnvironmentText({}), "");
}

TEST(StartupText, SplitsAtEveryKindOfLineBreakAndKeepsPiecesUnchanged)
{
    EXPECT_EQ(ProfileText::parseStartupText("ls\n\n  date  \n"), (QStringList{"ls", "  date  "}));
    EXPECT_EQ(ProfileText::parseStartupText("make\r\nmake test\rexit"), (QStringList{"make", "make test", "exit"}));
    EXPECT_EQ(ProfileText::makeStartupText({"ls", "date"}), "ls\ndate");

    TerminalProfile profile;
    // Parsing drops the blank line yet keeps the blanks around date; normalized() then trims them.
    profile.startupCommands = ProfileText::parseStartupText("ls\r\n\r\n  date  \r\n");
    EXPECT_EQ(profile.normalized().startupCommands, (QStringList{"ls", "date"}));
}

}  // namespace ProfileTextTestCases
