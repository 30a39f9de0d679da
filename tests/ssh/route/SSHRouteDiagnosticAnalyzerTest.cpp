/*
 * Checks how the analyzer decides from ssh's output which hop of a route failed, and how the
 * resulting context is worded for the user. Small hand-built profiles cover the matching rules for
 * aliases, ports, address literals and blank output; recorded ssh output then confirms them on
 * real text. Further tests take the context on to its message, where the route, the evidence and
 * an optional known issue shape the lines. The last test pins the text helpers, whose exact
 * trimming the evidence depends on.
 */
#include "ssh/SSHConfigMaterializer.h"
#include "ssh/SSHRouteDiagnosticAnalyzer.h"

#include "platform/L10n.h"

#include "RouteFixtures.h"
#include "RouteTestPrinters.h"

#include <gtest/gtest.h>

#include <QSet>

namespace SSHRouteDiagnosticAnalyzerTestCases {

namespace A = SSHRouteDiagnosticAnalyzer;
using Kind = SSHRouteDiagnosticStepKind;

// The name and the host are set apart because ssh's output may mention a hop by either one.
SSHJumpHost hop(const QString &name, const QString &host, qint64 port)
{
    SSHJumpHost result;
    result.name = name;
    result.host = host;
    result.port = port;
    return result;
}

// Jump host "edge" on gw.example:2200, the target "app" on gw.example:22 (the same machine).
SSHConnectionProfile sharedHost()
{
    SSHConnectionProfile profile;
    profile.name = "app";
    // Written in another letter case than the jump host's "gw.example", so both hops match the
    // same name only if the comparison ignores case. The port is then all that separates them.
    profile.host = "GW.example";
    profile.port = 22;
    profile.jumpHosts = {hop("edge", "gw.example", 2200)};
    return profile;
}

// No jump hosts, so the target is the only hop that can have failed. The IPv6 address is stored
// without brackets, while ssh may print it with them.
SSHConnectionProfile direct()
{
    SSHConnectionProfile profile;
    profile.name = "db";
    profile.host = "fe80::1";
    profile.port = 2201;
    return profile;
}

struct Case {
    const char *name;
    SSHConnectionProfile profile;
    QString output;
    Kind kind;
    // The line expected to be quoted, trimmed; empty when the output holds nothing but white
    // space.
    std::optional<QString> evidence;
};

TEST(SSHRouteDiagnosticAnalyzer, TheLastLineNamingAnEndpointDecidesWhichHopFailed)
{
    const SSHConnectionProfile shared = sharedHost();
    // Taken from the normalized profile rather than spelled out, so the case follows the alias
    // scheme if that changes.
    const QString jumpAlias = SSHConfigMaterializer::hostAliases(shared.normalized()).jumpAliases.at(0);
    // The search runs from the last line back. In the first row the line with the jump's alias and
    // port 2200 comes after one naming the target, so jump 1 is chosen. In the second,
    // "gw.example" fits both hops but port 22 rules out the jump on 2200. The resolution row
    // carries no port, so the first hop with that name wins. The oversized port cannot be
    // converted, and the earlier "edge port 2200" line decides instead. Without any match the
    // evidence is the last line that is not blank.
    const QList<Case> cases{
        {"the jump's alias and port, after a line naming the target",
         shared,
         "ssh: connect to host gw.example port 22: Connection refused\r\n"
         "ssh: connect to host " + jumpAlias + " port 2200: Connection timed out\r\n\r\n",
         Kind::jump(1), "ssh: connect to host " + jumpAlias + " port 2200: Connection timed out"},
        {"a host both hops use, on the target's port: the jump is passed over",
         shared, "ssh: connect to host gw.example port 22: Connection refused", Kind::target(),
         "ssh: connect to host gw.example port 22: Connection refused"},
        {"a resolution failure has no port and takes the first hop that matches",
         shared, "ssh: Could not resolve hostname GW.EXAMPLE.: Name or service not known", Kind::jump(1),
         "ssh: Could not resolve hostname GW.EXAMPLE.: Name or service not known"},
        {"a bracketed address literal matches the plain host", direct(),
         "ssh: connect to host [FE80::1] port 2201: No route to host", Kind::target(),
         "ssh: connect to host [FE80::1] port 2201: No route to host"},
        {"a port too large for an integer gives up that line and searches earlier ones", shared,
         "ssh: connect to host edge port 2200: Connection refused\n"
         "ssh: connect to host gw.example port 99999999999999999999999: x",
         Kind::jump(1), "ssh: connect to host edge port 2200: Connection refused"},
        {"on one line a connect message wins over a resolution message", shared,
         "Could not resolve hostname nothere: x; connect to host gw.example port 22", Kind::target(),
         "Could not resolve hostname nothere: x; connect to host gw.example port 22"},
        {"no endpoint, no jump hosts: the target with the last line", direct(), "line one\n  last words  \n\n",
         Kind::target(), "last words"},
        {"no endpoint, with jump hosts: unknown with the last line", shared, "kex_exchange_identification: banner\n",
         Kind::unknown(), "kex_exchange_identification: banner"},
        {"a blank output gives no evidence", shared, " \n\t\n", Kind::unknown(), std::nullopt},
        {"an endpoint no hop has falls back like no endpoint", direct(),
         "ssh: connect to host elsewhere port 22: Connection refused", Kind::target(),
         "ssh: connect to host elsewhere port 22: Connection refused"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SSHRouteDiagnosticContext> context = A::analyze(c.profile, c.output);
        // Fatal, because the context is dereferenced right after.
        ASSERT_TRUE(context);
        EXPECT_EQ(context->kind, c.kind);
        EXPECT_EQ(context->evidence, c.evidence);
        // Checked for each row, since the route text should not depend on which hop was found, and
        // it comes from the normalized profile.
        EXPECT_EQ(context->routeSummary, c.profile.normalized().routeSummary());
    }
}

TEST(SSHRouteDiagnosticAnalyzer, TheContextCarriesTheHopsNameHostAndPort)
{
    // The same host name as the target's, but port 2200 leads to the jump; the context then
    // carries that hop's own values.
    const std::optional<SSHRouteDiagnosticContext> jump =
        A::analyze(sharedHost(), "ssh: connect to host gw.example port 2200: Connection refused");
    ASSERT_TRUE(jump);
    EXPECT_EQ(jump->displayName, "edge");
    EXPECT_EQ(jump->host, "gw.example");
    EXPECT_EQ(jump->port, 2200);
    // Empty output on a route with a jump host leaves the hop open, so the context exists but
    // names nobody.
    const std::optional<SSHRouteDiagnosticContext> unknown = A::analyze(sharedHost(), "");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->displayName, "");
    EXPECT_FALSE(unknown->host);
    EXPECT_FALSE(unknown->port);

    // A target host of blanks makes the profile unusable as a route, so there is no context at
    // all, although the output names the jump host's endpoint exactly.
    SSHConnectionProfile blank = sharedHost();
    blank.host = "  ";
    EXPECT_FALSE(A::analyze(blank, "ssh: connect to host gw.example port 2200: Connection refused"));
}

TEST(SSHRouteDiagnosticAnalyzer, TheMessageNamesTheHopTheRouteAndTheEvidence)
{
    // The fields in order: kind, display name, host, port, evidence, route summary. The message
    // puts each of its parts on its own line: headline, route, then evidence.
    const SSHRouteDiagnosticContext jump{Kind::jump(2), "edge", "gw.example", 2200, "ssh: it broke", "here -> edge -> app"};
    const QStringList lines = jump.message().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0), L10n::format(QStringLiteral("ssh.route_diagnostic.jump"), 2, QStringLiteral("edge"),
                                        QStringLiteral("gw.example"), 2200));
    EXPECT_EQ(lines.at(1), L10n::format(QStringLiteral("ssh.route_diagnostic.route"), QStringLiteral("here -> edge -> app")));
    EXPECT_EQ(lines.at(2), L10n::format(QStringLiteral("ssh.route_diagnostic.evidence"), QStringLiteral("ssh: it broke")));

    // Without a host or port the display name and port 22 stand in; without evidence, two lines.
    const SSHRouteDiagnosticContext target{Kind::target(), "app", std::nullopt, std::nullopt, std::nullopt, "r"};
    const QStringList targetLines = target.message().split('\n');
    ASSERT_EQ(targetLines.size(), 2);
    EXPECT_EQ(targetLines.at(0), L10n::format(QStringLiteral("ssh.route_diagnostic.target"), QStringLiteral("app"),
                                              QStringLiteral("app"), 22));
    // The headline for an unknown hop takes no arguments, so the empty name, host and port cannot
    // show up in it.
    const SSHRouteDiagnosticContext unknown{Kind::unknown(), "", std::nullopt, std::nullopt, std::nullopt, "r"};
    EXPECT_EQ(unknown.message().split('\n').at(0), L10n::string(QStringLiteral("ssh.route_diagnostic.unknown")));
}

// A server that answered and refused the login did not fail to answer: with the issue known,
// the headline says what happened at the hop.
TEST(SSHRouteDiagnosticAnalyzer, TheHeadlineSaysWhatHappenedAtTheHop)
{
    const SSHRouteDiagnosticContext target{Kind::target(), "app", "10.0.0.5", 2222, std::nullopt, "r"};
    const SSHRouteDiagnosticContext jump{Kind::jump(1), "edge", "gw.example", 2200, std::nullopt, "r"};
    // Collects the target headlines to prove below that no two issues share a wording.
    QSet<QString> headlines;
    for (const SSHConnectionIssueKind issue : allCases<SSHConnectionIssueKind>()) {
        SCOPED_TRACE(rawValue(issue).toStdString());
        const QString targetKey = "ssh.route_diagnostic.target." + rawValue(issue);
        const QString jumpKey = "ssh.route_diagnostic.jump." + rawValue(issue);
        // The headline and the expected text look up the same key, so a missing entry could match
        // itself unnoticed; these two checks rule that out first.
        ASSERT_NE(L10n::string(targetKey), targetKey);
        ASSERT_NE(L10n::string(jumpKey), jumpKey);
        const QString headline = target.message(issue).split('\n').at(0);
        EXPECT_EQ(headline, L10n::format(targetKey, QStringLiteral("app"), QStringLiteral("10.0.0.5"), 2222));
        // Comparing with the formatted text alone would also pass if the entry had no place for
        // the host, so the host is looked for directly.
        EXPECT_TRUE(headline.contains("10.0.0.5")) << headline.toStdString();
        EXPECT_EQ(jump.message(issue).split('\n').at(0),
                  L10n::format(jumpKey, 1, QStringLiteral("edge"), QStringLiteral("gw.example"), 2200));
        headlines.insert(headline);
    }
    // Two issues with the same text would fall together in the set and leave it smaller than the
    // number of issues.
    EXPECT_EQ(headlines.size(), allCases<SSHConnectionIssueKind>().size());
    const QString didNotAnswer = target.message(SSHConnectionIssueKind::connectionTimedOut).split('\n').at(0);
    for (const SSHConnectionIssueKind answered :
         {SSHConnectionIssueKind::permissionDenied, SSHConnectionIssueKind::hostKeyVerificationFailed,
          SSHConnectionIssueKind::hostKeyUnknown, SSHConnectionIssueKind::tooManyAuthenticationFailures}) {
        // The literal word ties this check to the English texts; under another language it would
        // not hold. The second check makes sure that the time-out wording is not reused for a
        // server that did reply.
        EXPECT_TRUE(target.message(answered).split('\n').at(0).contains("answered")) << rawValue(answered).toStdString();
        EXPECT_NE(target.message(answered).split('\n').at(0), didNotAnswer);
    }
}

// What real ssh printed (fixtures/capture.sh) names the right hop.
TEST(SSHRouteDiagnosticAnalyzer, RealSSHOutputNamesTheFailingHop)
{
    using RouteFixtures::capture;
    using RouteFixtures::profile;
    const auto jump = std::pair{QStringLiteral("127.0.0.1"), RouteFixtures::jumpPort()};
    struct Real {
        const char *capture;
        SSHConnectionProfile profile;
        Kind kind;
        const char *evidence;
    };
    // The profiles take their ports from the manifest, but the evidence spells out 2299. A new
    // capture made with another closed port needs these strings changed as well.
    const QList<Real> cases{
        {"verbose-closed", profile("127.0.0.1", RouteFixtures::closedPort()), Kind::target(),
         "ssh: connect to host 127.0.0.1 port 2299: Connection refused"},
        {"verbose-invalid", profile("nohost.invalid", 22), Kind::target(),
         "ssh: Could not resolve hostname nohost.invalid: Name or service not known"},
        {"verbose-jump-invalid", profile("127.0.0.1", RouteFixtures::targetPort(), std::pair{QStringLiteral("nohost-jump.invalid"), 22}),
         Kind::jump(1), "ssh: Could not resolve hostname nohost-jump.invalid: Name or service not known"},
        // The jump host could not reach the target: its verbose output names the endpoint.
        {"verbose-jump-closed", profile("127.0.0.1", RouteFixtures::closedPort(), jump), Kind::target(),
         "debug1: channel_connect_stdio_fwd: 127.0.0.1:2299"},
        // A changed host key: the warning line, not the banner's frame nor the last line.
        {"verbose-hostkey", profile("127.0.0.1", RouteFixtures::targetPort()), Kind::target(),
         "WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!"},
    };
    for (const Real &c : cases) {
        SCOPED_TRACE(c.capture);
        // Only the text of the capture is used; the analyzer takes no exit status.
        const std::optional<SSHRouteDiagnosticContext> context = A::analyze(c.profile, capture(c.capture).output);
        ASSERT_TRUE(context);
        EXPECT_EQ(context->kind, c.kind);
        EXPECT_EQ(context->evidence, QString::fromUtf8(c.evidence));
    }
}

TEST(SSHRouteDiagnosticAnalyzer, CaptureGroupsLeaveOutGroupsThatTookNoPart)
{
    // Element 0 is the whole match, "AB", found despite the letter case. The optional x group
    // matched nothing and is dropped, so the later groups move up: "B" is at index 2, not 3.
    // Callers cannot rely on fixed group numbers when a pattern has optional groups.
    EXPECT_EQ(A::captureGroups("(a)(x)?(b)", "zAB"), QStringList({"AB", "A", "B"}));
    // An invalid pattern gives the same empty answer as one that does not match.
    EXPECT_FALSE(A::captureGroups("(unclosed", "x"));
    EXPECT_FALSE(A::captureGroups("q", "x"));
    // The Unicode line separator and the blanks after it do not count as a last line, and the
    // result is trimmed, leaving "b".
    EXPECT_EQ(A::lastNonEmptyLine("a\r\nb \u2028  \n"), "b");
    EXPECT_EQ(A::evidenceLine("a\r\nb \u2028  \n"), "b");
    // Three lines could be quoted here. The rows of @ carry no words, and the closing line says
    // less than the warning, so the warning is picked and its frame and padding are removed.
    EXPECT_EQ(A::evidenceLine("@@@@\r\n@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\r\n@@@@\r\n"
                              "Host key verification failed.\r\n"),
              "WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!");
    // Blanks, brackets, the trailing dot and the letter case are all dropped, so the two sides of
    // a host comparison must both go through this function.
    EXPECT_EQ(A::comparableHost(" [Example.ORG.] "), "example.org");
}

}  // namespace SSHRouteDiagnosticAnalyzerTestCases
