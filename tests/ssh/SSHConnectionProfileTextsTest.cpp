/*
 * Checks the texts a profile derives from its fields: destination, names, route, recent use,
 * configuration path, capability lines and search. The profiles are filled with stray blanks and
 * unusable hops and never passed through normalized() first, so each text method has to cope with
 * raw fields itself. Expected wording is mostly looked up through L10n, which ties the tests to
 * the string table's keys and arguments and not to one language. hop() supplies jump hosts to both
 * the route and the search tests.
 */
#include "platform/L10n.h"
#include "ssh/SSHConfigMaterializer.h"
#include "ssh/SSHConnectionProfile.h"

#include "TestEnvironment.h"

#include "SSHTestPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace SSHConnectionProfileTextsTestCases {

// Port 22 matters for the route texts, which leave that port out; a test that wants to see a port
// has to change it afterwards.
SSHJumpHost hop(const QString &name, const QString &host, const QString &user = {})
{
    return {QUuid::createUuid(), name, host, user, 22, {}, {}};
}

// Each text has a fallback once blanks are trimmed: a blank name gives way to the destination, a
// blank group to the localized "ungrouped" text, and a blank user leaves the host alone without an
// "@".
TEST(SSHConnectionProfileTexts, DestinationDisplayNameAndGroup)
{
    SSHConnectionProfile profile;
    profile.name = "   ";
    profile.user = " root ";
    profile.host = "db1 ";
    EXPECT_EQ(profile.destination(), "root@db1");
    EXPECT_EQ(profile.displayName(), "root@db1");
    EXPECT_EQ(profile.groupDisplayName(), L10n::string("ssh.group.ungrouped"));
    profile.user = " ";
    EXPECT_EQ(profile.destination(), "db1");
    profile.name = " Primary ";
    profile.groupName = " eu ";
    EXPECT_EQ(profile.displayName(), "Primary");
    EXPECT_EQ(profile.groupDisplayName(), "eu");
}

TEST(SSHConnectionProfileTexts, RouteGoesThroughTheUsableHopsInOrder)
{
    SSHConnectionProfile profile;
    profile.host = "db1";
    profile.user = "ops";
    // The first hop shows its name instead of its host, and the second is skipped for its blank
    // host. The third has no name and falls back to user@host, and the last has neither name nor
    // user, so its host stands alone.
    profile.jumpHosts = {hop(" edge ", "bastion"), hop("", "  "), hop("", "inner", "jump"), hop("", "last")};
    EXPECT_EQ(profile.routeSummary(),
              L10n::string("ssh.route.local") + " -> edge -> jump@inner -> last -> ops@db1");

    // Ports other than 22 are named, an IPv6 address in brackets.
    profile.port = 2250;
    // Index 1 is the skipped hop, so the ports go to 0, 2 and 3. A named hop gets its port after
    // the name, as in edge:2200.
    profile.jumpHosts[0].port = 2200;
    profile.jumpHosts[2].port = 2201;
    // Without brackets the colons of the address would run into the one before the port.
    profile.jumpHosts[3].host = "fe80::1";
    profile.jumpHosts[3].port = 2202;
    EXPECT_EQ(profile.routeSummary(), L10n::string("ssh.route.local")
                                          + " -> edge:2200 -> jump@inner:2201 -> [fe80::1]:2202 -> ops@db1:2250");
}

TEST(SSHConnectionProfileTexts, RecentSummaryOnlyAfterAConnection)
{
    SSHConnectionProfile profile;
    // With no connection time there is no summary at all, not an empty text.
    EXPECT_FALSE(profile.recentSummary());
    profile.lastConnectedAt = QDateTime(QDate(2024, 3, 5), QTime(14, 7), Qt::UTC);
    profile.connectionOpenCount = 12;
    const std::optional<QString> summary = profile.recentSummary();
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->contains("12")) << summary->toStdString();
    // Only the digits of the year are looked for, so the check does not depend on how the date
    // format orders its parts or how long it writes the year.
    EXPECT_TRUE(summary->contains("24") || summary->contains("2024")) << summary->toStdString();
}

TEST(SSHConnectionProfileTexts, ConfigFileLivesInTheSSHFolderUnderTheUpperCaseId)
{
    SSHConnectionProfile profile;
    // The id is given in lower case while the expected file name is in upper case. On a
    // case-sensitive file system another spelling would be a different file for the same profile.
    profile.id = QUuid("6f9619ff-8b86-d011-b42d-00c04fc964ff");
    EXPECT_EQ(profile.configFilePath(),
              TestEnvironment::home() + "/.local/share/Tidewell/SSH/6F9619FF-8B86-D011-B42D-00C04FC964FF.conf");
}

// The change is applied to a profile that has only a host set, so a row states just what differs
// from the defaults. The lines leave out the heading, which the test adds for the summary.
struct CapabilityCase {
    const char *description;
    std::function<void(SSHConnectionProfile &)> change;
    QStringList lines;
};

// Names the row by its description in failures, since a std::function has no readable printed
// form.
void PrintTo(const CapabilityCase &row, std::ostream *out) { *out << row.description; }

class SSHConnectionProfileCapabilities : public ::testing::TestWithParam<CapabilityCase>
{
};

TEST_P(SSHConnectionProfileCapabilities, UserOptionsWinOverSwitches)
{
    SSHConnectionProfile profile;
    profile.host = "db1";
    GetParam().change(profile);
    EXPECT_EQ(profile.capabilityLines(), GetParam().lines);
    // The summary must be the heading followed by the very same lines, joined by line breaks, so
    // the two methods cannot drift apart.
    EXPECT_EQ(profile.capabilitySummary(),
              (QStringList{L10n::string("ssh.capability.summary")} + GetParam().lines).join('\n'));
}

using L10n::text;

// Looked up when the table is built, after the string table is available.
QString keepAliveOn() { return L10n::format("ssh.capability.keep_alive.enabled", 30, 6); }
// The arguments here and in the functions beside it repeat the profile's defaults, so changing a
// default means changing them too.
QString reuseOn() { return L10n::format("ssh.capability.reuse.enabled", 10); }
QString reconnectOn() { return L10n::format("ssh.capability.reconnect.enabled", 3, 3); }

// The order is fixed: keep-alive, reuse, reconnect, then forward failure. The first three are
// present in each row, as enabled, disabled or manual; the fourth appears only in rows that give
// it a reason.
INSTANTIATE_TEST_SUITE_P(
    Profiles, SSHConnectionProfileCapabilities,
    ::testing::Values(
        CapabilityCase{"defaults", [](SSHConnectionProfile &) {}, {keepAliveOn(), reuseOn(), reconnectOn()}},
        CapabilityCase{"all off",
                       [](SSHConnectionProfile &p) {
                           p.keepAliveEnabled = false;
                           p.connectionReuseEnabled = false;
                           p.automaticReconnectEnabled = false;
                       },
                       {text("ssh.capability.keep_alive.disabled"), text("ssh.capability.reuse.disabled"),
                        text("ssh.capability.reconnect.disabled")}},
        CapabilityCase{"manual keep-alive even when off, comment does not count",
                       [](SSHConnectionProfile &p) {
                           p.keepAliveEnabled = false;
                           // The option name matches in any case and with "=" as separator, and it
                           // wins although the switch is off. The line starting with "#" leaves
                           // reuse at its default wording.
                           p.extraOptions = {"serverAliveInterval=60", "#ControlMaster no"};
                       },
                       {text("ssh.capability.keep_alive.manual"), reuseOn(), reconnectOn()}},
        CapabilityCase{"manual reuse and zero attempts",
                       [](SSHConnectionProfile &p) {
                           // Blanks around the "=" are accepted, and ControlPersist alone is
                           // enough to make reuse manual.
                           p.extraOptions = {"ControlPersist = 5m"};
                           // Zero attempts reads as disabled although the reconnect switch is
                           // still on.
                           p.automaticReconnectAttempts = 0;
                       },
                       {keepAliveOn(), text("ssh.capability.reuse.manual"), text("ssh.capability.reconnect.disabled")}},
        CapabilityCase{"a remote forward is usable",
                       [](SSHConnectionProfile &p) {
                           p.portForwards = {{QUuid::createUuid(), SSHPortForwardKind::remote, "", 9000, "db", 5432}};
                       },
                       {keepAliveOn(), reuseOn(), reconnectOn(), text("ssh.capability.forward_failure.enabled")}},
        CapabilityCase{"manual forward failure; an unusable forward adds nothing",
                       [](SSHConnectionProfile &p) {
                           p.extraOptions = {"ExitOnForwardFailure no"};
                           p.portForwards = {{QUuid::createUuid(), SSHPortForwardKind::dynamic, "", 1080, "", 0}};
                       },
                       {keepAliveOn(), reuseOn(), reconnectOn(), text("ssh.capability.forward_failure.manual")}},
        CapabilityCase{"unusable forward only",
                       [](SSHConnectionProfile &p) {
                           // A local forward without a destination leads nowhere, so no forward
                           // line is added; normalized() drops such a forward as well.
                           p.portForwards = {{QUuid::createUuid(), SSHPortForwardKind::local, "", 8080, "", 80}};
                       },
                       {keepAliveOn(), reuseOn(), reconnectOn()}}));

struct SearchCase {
    const char *search;
    // Without a value there is no tag filter; with one, both the words and the tag have to match.
    std::optional<const char *> tag;
    bool matches;
};

class SSHConnectionProfileSearch : public ::testing::TestWithParam<SearchCase>
{
protected:
    static SSHConnectionProfile profile()
    {
        SSHConnectionProfile profile;
        profile.name = "Payments DB";
        profile.host = "pg-main.eu.internal";
        profile.user = "ops";
        profile.groupName = "Databases";
        // The tag keeps its "#" here because the profile is not cleaned, so the search has to deal
        // with the mark itself.
        profile.tags = {"#Postgres", "critical"};
        profile.isFavorite = true;
        profile.environment = TerminalEnvironmentKind::staging;
        profile.jumpHosts = {hop("", "bastion.eu", "jumper")};
        return profile;
    }
};

TEST_P(SSHConnectionProfileSearch, EveryWordMustBeFoundSomewhere)
{
    const SearchCase &row = GetParam();
    const std::optional<QString> tag = row.tag ? std::optional(QString::fromUtf8(*row.tag)) : std::nullopt;
    EXPECT_EQ(profile().matches(QString::fromUtf8(row.search), tag), row.matches)
        << row.search << " / " << (row.tag ? *row.tag : "-");
}

// Words are looked up separately and in any case: "PG-MAIN postgres" finds one in the host and one
// in a tag, while "oracle" is found nowhere and fails the row. "ops@pg" matches across user and
// host, as they are joined in the destination. For the tag filter the stored "#" is ignored but
// the filter's own is not, so "POSTGRES" matches and "#Postgres" does not.
INSTANTIATE_TEST_SUITE_P(
    Queries, SSHConnectionProfileSearch,
    ::testing::Values(SearchCase{"", std::nullopt, true}, SearchCase{" \t\n", std::nullopt, true},
                      SearchCase{"PG-MAIN postgres", std::nullopt, true}, SearchCase{"pg-main oracle", std::nullopt, false},
                      SearchCase{"ops@pg", std::nullopt, true}, SearchCase{"star", std::nullopt, true},
                      SearchCase{"recent", std::nullopt, false}, SearchCase{"jumper bastion", std::nullopt, true},
                      SearchCase{"databases", std::nullopt, true},
                      SearchCase{"staging", std::nullopt, true},
                      SearchCase{"", "POSTGRES", true}, SearchCase{"", "#Postgres", false},
                      SearchCase{"payments", "other", false}, SearchCase{"payments", "Critical", true}));

// A plain TEST does not derive from the fixture of the same name, so profile() is out of reach and
// a bare profile is built, neither favourite nor ever connected.
TEST(SSHConnectionProfileSearch, RecentAndStarFollowTheBookkeeping)
{
    SSHConnectionProfile profile;
    profile.host = "db1";
    EXPECT_FALSE(profile.matches("star"));
    EXPECT_FALSE(profile.matches("recent"));
    profile.lastConnectedAt = QDateTime::currentDateTimeUtc();
    EXPECT_TRUE(profile.matches("recent"));
    // The localized group title finds the profile as well as the fixed word "recent", so a user
    // can search by what the list shows.
    EXPECT_TRUE(profile.matches(L10n::string("ssh.group.recent")));
}

}  // namespace SSHConnectionProfileTextsTestCases
