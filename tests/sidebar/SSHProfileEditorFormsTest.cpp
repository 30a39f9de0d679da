/*
 * Checks the parsing rules under the profile editor's text fields, and the writers that turn lists
 * back into such text. Reading is lenient: a line that makes no sense is dropped and an unreadable
 * number is replaced, with no error reported. Writing gives one fixed spelling that the readers
 * accept again. Integers, hops and forwards build on the same few separators, a bar between parts
 * and a colon before a port, with brackets around IPv6 addresses. The last test covers the
 * grouping of profiles by their group name.
 */
#include "platform/L10n.h"
#include "sidebar/SSHProfileEditorForms.h"

#include "SidebarTestPrinters.h"

#include <gtest/gtest.h>

#include <limits>

namespace F = SSHProfileEditorForms;

namespace {

// Order and repeated lines are kept: "~/.ssh/a" comes back twice.
TEST(SSHProfileEditorForms, LinesAreTrimmedAndEmptyOnesDroppedAtEveryKindOfLineBreak)
{
    EXPECT_EQ(F::lines(QStringLiteral("\n  ~/.ssh/a  \n\n\t~/.ssh/b\r\n~/.ssh/a\n")),
              (QStringList{"~/.ssh/a", "~/.ssh/b", "~/.ssh/a"}));
    // Text pasted from elsewhere can hold other breaks than a newline: here the line separator,
    // the next-line character, a lone carriage return and a vertical tab.
    EXPECT_EQ(F::lines(QStringLiteral("one\u2028two\u0085three\rfour\u000Bfive")),
              (QStringList{"one", "two", "three", "four", "five"}));
    EXPECT_TRUE(F::lines(QStringLiteral(" \n\t\n")).isEmpty());
}

struct IntegerCase {
    const char *text;
    // Empty means that the text is no integer, which is different from reading as some number.
    std::optional<qint64> value;
};

void PrintTo(const IntegerCase &row, std::ostream *out) { *out << '"' << row.text << '"'; }

class IntegerRule : public ::testing::TestWithParam<IntegerCase>
{
};

// Checks the strict reader and the one with a fallback on the same text. "+22" gives 22 from both,
// while "22x" gives nothing from the first and the fallback 22 from the second, so the strict
// reader is what tells the two apart.
TEST_P(IntegerRule, TakesOnlyAWholeSignedDecimal)
{
    EXPECT_EQ(F::parseInteger(QString::fromUtf8(GetParam().text)), GetParam().value) << GetParam().text;
    EXPECT_EQ(F::integer(QString::fromUtf8(GetParam().text), 22), GetParam().value.value_or(22));
}

// Blanks around the number are fine, blanks inside are not. The three long rows stand at the edges
// of qint64: the lowest value must read although its digits without the minus would be one too
// large.
INSTANTIATE_TEST_SUITE_P(
    Table, IntegerRule,
    ::testing::Values(IntegerCase{" 2222 ", 2222}, IntegerCase{"+22", 22}, IntegerCase{"-5", -5},
                      IntegerCase{"\t70000\n", 70000}, IntegerCase{"abc", std::nullopt}, IntegerCase{"", std::nullopt},
                      IntegerCase{"+", std::nullopt}, IntegerCase{"-", std::nullopt}, IntegerCase{"22x", std::nullopt},
                      IntegerCase{"2 2", std::nullopt}, IntegerCase{"0x16", std::nullopt},
                      IntegerCase{"9223372036854775807", std::numeric_limits<qint64>::max()},
                      IntegerCase{"9223372036854775808", std::nullopt},
                      IntegerCase{"-9223372036854775808", std::numeric_limits<qint64>::min()}));

// The result is sorted, a leading # is taken off, and tags that differ just in case count as one.
// The full-width comma U+FF0C splits like a plain one. What tagsText writes, with a comma and a
// blank, is again split correctly.
TEST(SSHProfileEditorForms, TagsSplitAtCommasAndBlanksAndAreCleaned)
{
    EXPECT_EQ(F::parseTags(QStringLiteral("a, b,#c")), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(F::parseTags(QStringLiteral("prod,web  #db")), (QStringList{"db", "prod", "web"}));
    EXPECT_EQ(F::parseTags(QStringLiteral("web Web")), QStringList{"web"});
    EXPECT_EQ(F::parseTags(QStringLiteral("eu\uFF0Cus\tasia\nlab")), (QStringList{"asia", "eu", "lab", "us"}));
    EXPECT_EQ(F::tagsText({"db", "prod"}), "db, prod");
}

struct HopCase {
    const char *line;
    // When this is false the columns after it are not compared and hold mere fillers.
    bool accepted;
    const char *name;
    const char *user;
    const char *host;
    qint64 port;
    QStringList identityFiles;
};

void PrintTo(const HopCase &row, std::ostream *out) { *out << '"' << row.line << '"'; }

class HopRule : public ::testing::TestWithParam<HopCase>
{
};

TEST_P(HopRule, ReadsNameTargetAndKeys)
{
    const HopCase &row = GetParam();
    const std::optional<SSHJumpHost> hop = F::parseJumpHostLine(QString::fromUtf8(row.line));
    ASSERT_EQ(hop.has_value(), row.accepted) << row.line;
    // A line that was rightly refused leaves no hop to look into.
    if (!hop)
        return;
    EXPECT_EQ(hop->name, QString::fromUtf8(row.name));
    EXPECT_EQ(hop->user, QString::fromUtf8(row.user));
    EXPECT_EQ(hop->host, QString::fromUtf8(row.host));
    EXPECT_EQ(hop->port, row.port);
    EXPECT_EQ(hop->identityFiles, row.identityFiles);
}

// The number of bars decides the meaning: one part is the target, two are target and keys, three
// are name, target and keys, and further bars belong to the keys, so "n|gw|a|b" has the key "a|b".
// The user ends at the first @, which leaves "b@c" as host in "a@b@c". A port that does not read
// becomes 22, even for a blank after the colon. An empty target refuses the line.
INSTANTIATE_TEST_SUITE_P(
    Table, HopRule,
    ::testing::Values(HopCase{"gw", true, "", "", "gw", 22, {}},
                      HopCase{"gw|key", true, "", "", "gw", 22, {"key"}},
                      HopCase{"n|gw|a|b", true, "n", "", "gw", 22, {"a|b"}},
                      HopCase{"edge|ops@gw.example:2200|~/.ssh/a,~/.ssh/b", true, "edge", "ops", "gw.example", 2200,
                              {"~/.ssh/a", "~/.ssh/b"}},
                      HopCase{"n||key", false, "", "", "", 0, {}},
                      HopCase{"@gw:2222|", true, "", "", "gw", 2222, {}},
                      HopCase{"word@", true, "", "", "word", 22, {}},
                      HopCase{"gw:abc", true, "", "", "gw", 22, {}},
                      HopCase{"gw:22:33", true, "", "", "gw", 22, {}},
                      HopCase{":gw", true, "", "", "gw", 22, {}},
                      HopCase{"gw: 2200", true, "", "", "gw", 22, {}},
                      HopCase{"a@b@c", true, "", "a", "b@c", 22, {}},
                      HopCase{"ops@[fe80::1%eth0]:2022|k", true, "", "ops", "fe80::1%eth0", 2022, {"k"}},
                      HopCase{"|", false, "", "", "", 0, {}}));

// Writes three hops, reads the text back and compares them one by one, in order.
TEST(SSHProfileEditorForms, JumpHostLinesReadBackAsWritten)
{
    const QList<SSHJumpHost> hops{{QUuid::createUuid(), "edge", "gw.example", "ops", 2200, {"~/.ssh/a", "~/.ssh/b"}, {}},
                                  {QUuid::createUuid(), "", "inner", "", 22, {}, {}},
                                  // An IPv6 hop is written in brackets, so opening and saving keeps it.
                                  {QUuid::createUuid(), "v6", "fe80::1", "root", 2222, {}, {}}};
    const QString text = F::jumpHostText(hops);
    EXPECT_EQ(text, "edge|ops@gw.example:2200|~/.ssh/a,~/.ssh/b\n@inner:22|\nv6|root@[fe80::1]:2222|");
    // The added lines must leave no trace: blank ones are skipped, and "|nothing" is a key without
    // a target.
    const QList<SSHJumpHost> read = F::parseJumpHosts(text + QStringLiteral("\n\n|nothing\n"));
    ASSERT_EQ(read.size(), hops.size());
    for (qsizetype index = 0; index < hops.size(); ++index) {
        SSHJumpHost expected = hops.at(index);
        // Identifiers are made anew on reading, so the read one is copied over to let the
        // comparison cover the other fields.
        expected.id = read.at(index).id;
        EXPECT_EQ(read.at(index), expected) << index;
        EXPECT_NE(read.at(index).id, hops.at(index).id) << "every save gives hops fresh identifiers";
    }
}

// Six lines go in and three come out, in their order. "LOCAL" shows that case and blanks around
// the bars don't matter; the dynamic line shows that a surplus part is ignored. A missing
// destination, port 0 and an unknown word each cost their line.
TEST(SSHProfileEditorForms, ForwardLinesThatDoNotReadAreDropped)
{
    const QList<SSHPortForward> forwards = F::parsePortForwards(QStringLiteral(
        "LOCAL | 8080 | db.internal:5432\nremote|9000\nlocal|0|db:80\ndynamic|1080|extra\nlocal|[::1]:8080|[fe80::1]:22\nnonsense"));
    ASSERT_EQ(forwards.size(), 3);
    EXPECT_EQ(forwards[0].kind, SSHPortForwardKind::local);
    EXPECT_EQ(forwards[0].bindHost, "");
    EXPECT_EQ(forwards[0].bindPort, 8080);
    EXPECT_EQ(forwards[0].destinationHost, "db.internal");
    EXPECT_EQ(forwards[0].destinationPort, 5432);
    EXPECT_EQ(forwards[1].kind, SSHPortForwardKind::dynamic);
    EXPECT_EQ(forwards[1].bindPort, 1080);
    EXPECT_EQ(forwards[2].bindHost, "::1");
    EXPECT_EQ(forwards[2].destinationHost, "fe80::1");
    // Written again, the text is in its plain spelling: lower case, no blanks, the surplus part
    // gone and the brackets back around the IPv6 hosts.
    EXPECT_EQ(F::portForwardText(forwards), "local|8080|db.internal:5432\ndynamic|1080\nlocal|[::1]:8080|[fe80::1]:22");
    EXPECT_TRUE(F::parsePortForwards(QString()).isEmpty());
}

// The name is trimmed but its case counts, so " Prod " and "Prod" share a group and "prod" has its
// own. A profile without a group name goes under the localized heading. The order checked is the
// one inside a group: a was given before b and comes first.
TEST(SSHProfileEditorForms, GroupsByTheGroupsDisplayNameInInputOrder)
{
    SSHConnectionProfile a, b, c, d;
    a.groupName = QStringLiteral(" Prod ");
    b.groupName = QStringLiteral("Prod");
    c.groupName = QStringLiteral("prod");
    const QString ungrouped = L10n::string(QStringLiteral("ssh.group.ungrouped"));
    const auto groups = F::groupByGroupName({a, b, c, d});
    EXPECT_EQ(groups.size(), 3);
    ASSERT_EQ(groups.value("Prod").size(), 2);
    EXPECT_EQ(groups.value("Prod").first().id, a.id);
    EXPECT_EQ(groups.value("prod").size(), 1);
    ASSERT_EQ(groups.value(ungrouped).size(), 1);
    EXPECT_EQ(groups.value(ungrouped).first().id, d.id);
}

}  // namespace
