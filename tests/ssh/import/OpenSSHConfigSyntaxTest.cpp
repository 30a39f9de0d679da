/*
 * Checks how configuration text is taken apart before any profile is built. parseLine splits one
 * line into key and arguments, hostBlocks gathers such lines under their Host lines,
 * hostLineMatches decides whether a Host line's patterns cover an alias, and concreteAliases picks
 * the patterns that name a host. The line and pattern rules are tables run through parameterised
 * tests, one row per rule or edge case. Nothing here reads a file.
 */
#include "ssh/OpenSSHConfigImporter.h"

#include "../SSHTestPrinters.h"

#include <gtest/gtest.h>

namespace {

using namespace OpenSSHConfigImporter;

// One input line and what parseLine must make of it.
struct LineCase {
    const char *line;
    const char *key;  // nullptr: the line gives nothing
    // The words after quotes and escapes are resolved, so one argument may contain blanks.
    QStringList args;
    // The key, one blank and the arguments with their quoting as written; the "=" separator,
    // surrounding blanks and a trailing comment are gone.
    const char *originalOption;
};

// Shows a failing row by its input line instead of a dump of its bytes.
void PrintTo(const LineCase &row, std::ostream *out) { *out << '[' << row.line << ']'; }

class LineTokens : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(LineTokens, SplitAsSshSplitsThem)
{
    const LineCase &row = GetParam();
    const std::optional<ParsedLine> parsed = parseLine(QString::fromUtf8(row.line));
    if (!row.key) {
        // The streamed message is evaluated only when the expectation fails, that is when parsed
        // holds a value, so reading the key there is valid.
        EXPECT_FALSE(parsed) << parsed->key.toStdString();
        return;
    }
    // ASSERT, because the checks below read through the optional.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->key, QString::fromUtf8(row.key));
    EXPECT_EQ(parsed->args, row.args);
    EXPECT_EQ(parsed->originalOption, QString::fromUtf8(row.originalOption));
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineTokens,
    ::testing::Values(
        LineCase{"", nullptr, {}, ""},
        LineCase{"   \t ", nullptr, {}, ""},
        LineCase{"# Port 22", nullptr, {}, ""},
        LineCase{"  #Port 22", nullptr, {}, ""},
        LineCase{"=22", nullptr, {}, ""},
        // The "=" forms all give the same option.
        LineCase{"Port 22", "Port", {"22"}, "Port 22"},
        LineCase{"Port=22", "Port", {"22"}, "Port 22"},
        LineCase{"  Port = 22", "Port", {"22"}, "Port 22"},
        LineCase{"Port =22", "Port", {"22"}, "Port 22"},
        LineCase{"Port= 22", "Port", {"22"}, "Port 22"},
        LineCase{"Port\t\t22", "Port", {"22"}, "Port 22"},
        LineCase{"User==double", "User", {"=double"}, "User =double"},
        LineCase{"HostName=h=x", "HostName", {"h=x"}, "HostName h=x"},
        LineCase{"Host", "Host", {}, "Host"},
        // Quotes group and join the text beside them; the other quote is kept inside.
        LineCase{"IdentityFile \"~/.ssh/my key\"", "IdentityFile", {"~/.ssh/my key"},
                 "IdentityFile \"~/.ssh/my key\""},
        LineCase{"IdentityFile '/tmp/i\"j'", "IdentityFile", {"/tmp/i\"j"}, "IdentityFile '/tmp/i\"j'"},
        LineCase{"IdentityFile /tmp/m\"n o\"p", "IdentityFile", {"/tmp/mn op"}, "IdentityFile /tmp/m\"n o\"p"},
        LineCase{"User \"unclosed rest", "User", {"unclosed rest"}, "User \"unclosed rest"},
        // Backslashes escape quotes, backslashes and (outside quotes) blanks, nothing else.
        LineCase{"IdentityFile ~/.ssh/my\\ key", "IdentityFile", {"~/.ssh/my key"}, "IdentityFile ~/.ssh/my\\ key"},
        LineCase{"IdentityFile /tmp/c\\\\d", "IdentityFile", {"/tmp/c\\d"}, "IdentityFile /tmp/c\\\\d"},
        LineCase{"IdentityFile \"/tmp/g\\\"h\"", "IdentityFile", {"/tmp/g\"h"}, "IdentityFile \"/tmp/g\\\"h\""},
        LineCase{"IdentityFile /tmp/a\\b", "IdentityFile", {"/tmp/a\\b"}, "IdentityFile /tmp/a\\b"},
        LineCase{"IdentityFile \"/tmp/k\\ l\"", "IdentityFile", {"/tmp/k\\ l"}, "IdentityFile \"/tmp/k\\ l\""},
        // "#" starts a comment only where a word would start.
        LineCase{"User foo #bar", "User", {"foo"}, "User foo"},
        LineCase{"User foo\t#bar baz", "User", {"foo"}, "User foo"},
        LineCase{"IdentityFile ~/.ssh/key#1", "IdentityFile", {"~/.ssh/key#1"}, "IdentityFile ~/.ssh/key#1"},
        LineCase{"IdentityFile \"a # b\" # note", "IdentityFile", {"a # b"}, "IdentityFile \"a # b\""},
        LineCase{"IdentityFile \"q\"#r", "IdentityFile", {"q#r"}, "IdentityFile \"q\"#r"},
        // Options kept as they stand keep their quoting, so ssh reads them back the same.
        LineCase{"ProxyCommand sh -c \"nc %h %p\"", "ProxyCommand", {"sh", "-c", "nc %h %p"},
                 "ProxyCommand sh -c \"nc %h %p\""},
        LineCase{"IdentityAgent=\"~/Library/Group Containers/agent.sock\"", "IdentityAgent",
                 {"~/Library/Group Containers/agent.sock"}, "IdentityAgent \"~/Library/Group Containers/agent.sock\""},
        LineCase{"SendEnv LANG LC_*  ", "SendEnv", {"LANG", "LC_*"}, "SendEnv LANG LC_*"}));

TEST(HostBlocks, GroupLinesUnderTheirHostLine)
{
    // Covers the places where grouping can go wrong: options before the first Host line, a CR LF
    // line end, a Match section in the middle and at the end, and a Host line with nothing after
    // it.
    const Configuration configuration = hostBlocks(QStringLiteral(
        "User global\r\n"
        "Host a b\n"
        "  Port 1\n"
        "Match host a\n"
        "  Port 2\n"
        "  Include ignored/*\n"
        "Host c\n"
        "  Include other\n"
        "  Port 3\n"
        "Host\n"
        "  Port 9\n"
        "Match all\n"));
    // The four are the global block, "a b", "c" and the empty Host line; Match sections do not
    // become blocks.
    ASSERT_EQ(configuration.blocks.size(), 4);
    const HostBlock &global = configuration.blocks.at(0);
    // Options ahead of the first Host line get a block of their own with neither aliases nor
    // conditions.
    EXPECT_TRUE(global.aliases.isEmpty());
    EXPECT_TRUE(global.conditions.isEmpty());
    EXPECT_EQ(global.options.size(), 1);
    EXPECT_EQ(configuration.blocks.at(1).aliases, (QStringList{"a", "b"}));
    ASSERT_EQ(configuration.blocks.at(1).options.size(), 1);
    // "Port 2" follows the Match line and must not be added to the block before it.
    EXPECT_EQ(configuration.blocks.at(1).options.first().args, QStringList{"1"});
    // The Match section is skipped up to the next Host line; an Include without a file is left out.
    EXPECT_EQ(configuration.blocks.at(2).aliases, QStringList{"c"});
    // Port 3 alone is left, as the Include line is consumed without becoming an option.
    ASSERT_EQ(configuration.blocks.at(2).options.size(), 1);
    EXPECT_EQ(configuration.blocks.at(2).options.first().args, QStringList{"3"});
    // A Host line without patterns applies to nothing.
    EXPECT_FALSE(configuration.blocks.at(3).appliesTo(QStringLiteral("c")));
    // The closing "Match all" counts even though no line follows it.
    EXPECT_EQ(configuration.skippedMatchBlocks, 2);
}

// The patterns of one Host line, an alias, and whether the line applies to it.
struct PatternCase {
    QStringList patterns;
    const char *alias;
    bool matches;
};

void PrintTo(const PatternCase &row, std::ostream *out)
{
    *out << row.patterns.join(QLatin1Char(' ')).toStdString() << " ~ " << row.alias;
}

class HostPatterns : public ::testing::TestWithParam<PatternCase>
{
};

TEST_P(HostPatterns, MatchTheWholeAliasCaseSensitively)
{
    const PatternCase &row = GetParam();
    // The patterns are handed over together because a negation affects the outcome of the others
    // on the same line.
    EXPECT_EQ(hostLineMatches(row.patterns, QString::fromUtf8(row.alias)), row.matches);
}

// A matching negation rules the alias out wherever it stands, and a line holding nothing but
// negations matches nothing. "?" takes exactly one character, so "web-?" refuses "web-10", while
// "*" may take none, as in "web-". The pattern must cover the alias to its end: "a*b*c" accepts
// "aXbYbZc" but not "aXbYc-". Even "*" refuses an empty alias, and a comma is an ordinary
// character, not a separator.
INSTANTIATE_TEST_SUITE_P(
    Table, HostPatterns,
    ::testing::Values(PatternCase{{"*"}, "anything", true},
                      PatternCase{{"*"}, "", false},
                      PatternCase{{"web-*"}, "web-1", true},
                      PatternCase{{"web-*"}, "web-", true},
                      PatternCase{{"web-*"}, "xweb-1", false},
                      PatternCase{{"WEB-*"}, "web-1", false},
                      PatternCase{{"web-?"}, "web-1", true},
                      PatternCase{{"web-?"}, "web-10", false},
                      PatternCase{{"*.example.*"}, "db.example.net", true},
                      PatternCase{{"a*b*c"}, "aXbYbZc", true},
                      PatternCase{{"a*b*c"}, "aXbYc-", false},
                      PatternCase{{"a,b"}, "a", false},
                      PatternCase{{"web-*", "!web-test"}, "web-1", true},
                      PatternCase{{"web-*", "!web-test"}, "web-test", false},
                      PatternCase{{"!web-test", "web-*"}, "web-test", false},
                      PatternCase{{"!web-test"}, "db", false},
                      PatternCase{{"db", "web-*"}, "web-1", true},
                      PatternCase{{}, "db", false}));

TEST(HostPatterns, ConcreteAliasesAreNamesWithoutWildcardsOrNegation)
{
    // " db1" is trimmed and then equals "db1", so the name appears once; "Db1" stays because names
    // differ by case. Wildcards, the negation and the empty text drop out.
    EXPECT_EQ(concreteAliases({"web-*", "!web-test", " db1", "db1", "db?", "", "Db1"}), (QStringList{"db1", "Db1"}));
    EXPECT_EQ(concreteAliases({"*"}), QStringList{});
}

}  // namespace
