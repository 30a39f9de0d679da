/*
 * Drives one ssh tab per row through a bastion to a target and reads the outcome from the tab's
 * text. Each of three failures runs with connection reuse off and on, which makes six rows, and
 * both settings must give the same result. The row first shapes the profile (key, target host or
 * target port), then selects the texts expected on screen. The checks run only after the session
 * has exited, because the diagnosis and the reconnect line are compared in one snapshot of the
 * buffer.
 */
#include "HostedTab.h"

#include "LoopbackSSHServer.h"
#include "TestPorts.h"
#include "platform/L10n.h"
#include "ssh/SSHDisconnectReasonKind.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// The first value fails at the bastion's login; the other two pass the bastion and fail on the way
// from it to the target.
enum class Failure { wrongKeyOnBastion, closedTargetPort, unresolvableTarget };

struct RouteFailure {
    const char *name;
    Failure failure;
    bool connectionReuse;
};

// GoogleTest finds this by overload and prints the row's name in failure messages instead of the
// struct's raw bytes.
void PrintTo(const RouteFailure &row, std::ostream *out) { *out << row.name; }

class SSHJumpRouteFailureTest : public ::testing::TestWithParam<RouteFailure>
{
};

// A route through a jump host that fails, against loopback sshds as bastion and target: the
// tab names the hop, ssh's own reason and what to mend where (behind the bastion it is the
// bastion that looks names up and opens ports, as the route diagnosis probes it), and its
// reconnect line agrees with them.
TEST_P(SSHJumpRouteFailureTest, TheTabNamesTheFailingHopAndItsReasonAndItsReconnectLineAgrees)
{
    if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
        GTEST_SKIP() << "sshd is not installed";
    LoopbackSSHServers servers;
    // Both servers come from one LoopbackSSHServers, so they share its keys and known hosts file
    // and differ by port.
    const quint16 target = servers.start();
    ASSERT_NE(target, 0) << servers.problem().toStdString();
    const quint16 bastion = servers.start();
    ASSERT_NE(bastion, 0) << servers.problem().toStdString();
    const RefusingLoopbackPort refusing;
    const RouteFailure &row = GetParam();
    // Only the row for the closed port leaves the running target: ClosedTargetPort takes
    // refusing.port(), while the other rows keep the port that start() returned.
    const quint16 targetPort = row.failure == Failure::closedTargetPort ? refusing.port() : target;
    // The .invalid top-level domain is reserved and never resolves, so the lookup fails whatever
    // network the test runs on.
    const QString targetHost = row.failure == Failure::unresolvableTarget ? QStringLiteral("no-such-host.invalid")
                                                                         : QStringLiteral("127.0.0.1");

    SSHConnectionProfile profile = servers.profile(targetPort);
    profile.host = targetHost;
    profile.connectionReuseEnabled = row.connectionReuse;
    profile.automaticReconnectEnabled = true;
    // One attempt after one second lets the retries run out quickly, which the "exhausted" ending
    // below depends on.
    profile.automaticReconnectAttempts = 1;
    profile.automaticReconnectDelaySeconds = 1;
    // These options keep ssh from asking anything at the bastion: an unknown host key is refused,
    // and BatchMode turns off password and passphrase prompts. A question would leave the tab
    // waiting instead of exiting.
    const QStringList trusting = {"UserKnownHostsFile " + servers.knownHosts(), "GlobalKnownHostsFile /dev/null",
                                  "StrictHostKeyChecking yes", "BatchMode yes"};
    const bool strangerKey = row.failure == Failure::wrongKeyOnBastion;
    // The stranger's key is offered to the bastion only; the target's settings stay as the profile
    // has them, so a refusal can come from hop 1 alone.
    profile.jumpHosts = {SSHJumpHost{QUuid::createUuid(), QStringLiteral("bastion"), QStringLiteral("127.0.0.1"),
                                     LoopbackSSHServers::userName(), bastion,
                                     {strangerKey ? servers.strangerKey() : servers.clientKey()}, trusting}};
    HostedTab tab(TerminalLaunchConfiguration::ssh(profile));
    // The text is read after the exit so that it includes what the tab writes at the end.
    ASSERT_TRUE(waitFor([&] { return tab.session->state().exited; })) << tab.view()->bufferText().toStdString();
    const QString screen = tab.view()->bufferText();

    struct Expected {
        SSHConnectionIssueKind issue;
        QString hop;
        const char *evidence;  // none: whatever the resolver says
        const char *suggestion;
        // Without a value the ending is not compared, as in the rows for the unresolvable target.
        std::optional<QString> ending;
    };
    // The lambda is called on the spot so that the result of the switch can be const.
    const Expected expected = [&]() -> Expected {
        switch (row.failure) {
        case Failure::wrongKeyOnBastion:
            // The 1 is the hop's number in the route, and the address is the bastion's own port
            // rather than targetPort.
            return {SSHConnectionIssueKind::permissionDenied,
                    L10n::format(QStringLiteral("ssh.route_diagnostic.jump.permissionDenied"), 1,
                                 QStringLiteral("bastion"), QStringLiteral("127.0.0.1"), bastion),
                    "Permission denied (publickey).", nullptr,
                    L10n::format(QStringLiteral("ssh.reconnect.stopped_with_reason"),
                                 localizedDescription(SSHDisconnectReasonKind::authenticationOrSecurityStopped))};
        case Failure::closedTargetPort:
            return {SSHConnectionIssueKind::connectionRefused,
                    L10n::format(QStringLiteral("ssh.route_diagnostic.target.connectionRefused"), QStringLiteral("loopback"),
                                 QStringLiteral("127.0.0.1"), targetPort),
                    "open failed: connect failed: Connection refused",
                    "ssh.diagnostic_recommendation.tcpFailure.action_behind_jump",
                    L10n::format(QStringLiteral("ssh.reconnect.exhausted_with_reason"),
                                 localizedDescription(SSHDisconnectReasonKind::notConnected))};
        case Failure::unresolvableTarget:
            // This hop text takes no port, unlike the one for a refused connection, and the
            // resolver's wording is left open because it varies between systems.
            return {SSHConnectionIssueKind::hostNameNotResolved,
                    L10n::format(QStringLiteral("ssh.route_diagnostic.target.hostNameNotResolved"), QStringLiteral("loopback"),
                                 targetHost),
                    nullptr, "ssh.diagnostic_recommendation.dnsFailure.action_behind_jump", std::nullopt};
        }
        return {};
    }();
    EXPECT_TRUE(screen.contains(localizedTitle(expected.issue))) << screen.toStdString();
    EXPECT_TRUE(screen.contains(expected.hop)) << screen.toStdString();
    EXPECT_FALSE(screen.contains(L10n::string(QStringLiteral("ssh.route_diagnostic.unknown")))) << screen.toStdString();
    // Formatting with an empty argument leaves the label alone, which finds where the evidence
    // starts whatever reason follows it.
    const qsizetype evidenceLine = screen.indexOf(L10n::format(QStringLiteral("ssh.route_diagnostic.evidence"), QString()));
    // This must be fatal: the position is used below to cut out the line.
    ASSERT_GE(evidenceLine, 0) << screen.toStdString();
    if (expected.evidence) {
        // Cuts from the label to the next line break: with the label at 40 and the break at 95, 55
        // characters are taken. Matching in this line alone keeps the same words elsewhere on the
        // screen from passing the check.
        const QString line = screen.mid(evidenceLine, screen.indexOf('\n', evidenceLine) - evidenceLine);
        EXPECT_TRUE(line.contains(QLatin1String(expected.evidence))) << screen.toStdString();
    }
    // What to try names the resolver and the network that failed: the bastion's, not this
    // computer's.
    if (expected.suggestion) {
        EXPECT_TRUE(screen.contains(L10n::text(expected.suggestion))) << screen.toStdString();
        EXPECT_FALSE(screen.contains(localizedSuggestion(expected.issue))) << screen.toStdString();
    }

    // The end reads as the diagnosis does: a refused login stops, a connection never made is
    // retried and given up; never a server that closed a session.
    if (expected.ending) {
        EXPECT_TRUE(screen.contains(*expected.ending)) << screen.toStdString();
    }
    EXPECT_FALSE(screen.contains(localizedDescription(SSHDisconnectReasonKind::remoteClosedConnection)))
        << screen.toStdString();
    // ssh exits with 255 for its own errors, while a remote command's status would be passed
    // through.
    EXPECT_EQ(tab.session->state(), TerminalSession::State::exitedWith(255));
}

// The last argument names each test after its row, so the names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Routes, SSHJumpRouteFailureTest,
                         ::testing::Values(RouteFailure{"WrongKeyOnBastion", Failure::wrongKeyOnBastion, false},
                                           RouteFailure{"WrongKeyOnBastionSharedConnection", Failure::wrongKeyOnBastion, true},
                                           RouteFailure{"ClosedTargetPort", Failure::closedTargetPort, false},
                                           RouteFailure{"ClosedTargetPortSharedConnection", Failure::closedTargetPort, true},
                                           RouteFailure{"UnresolvableTarget", Failure::unresolvableTarget, false},
                                           RouteFailure{"UnresolvableTargetSharedConnection", Failure::unresolvableTarget, true}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
