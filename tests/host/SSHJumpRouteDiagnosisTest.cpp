// A route through a jump host that fails, against loopback sshds as bastion and target: the
// tab names the hop and ssh's own reason, and its reconnect line agrees with them.
#include "HostedTab.h"

#include "LoopbackSSHServer.h"
#include "TestPorts.h"
#include "platform/L10n.h"
#include "ssh/SSHDisconnectReasonKind.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

struct RouteFailure {
    const char *name;
    bool strangerKeyOnBastion;  // else the target's port is closed
    bool connectionReuse;
};

void PrintTo(const RouteFailure &row, std::ostream *out) { *out << row.name; }

class SSHJumpRouteFailureTest : public ::testing::TestWithParam<RouteFailure>
{
};

TEST_P(SSHJumpRouteFailureTest, TheTabNamesTheFailingHopAndItsReasonAndItsReconnectLineAgrees)
{
    if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
        GTEST_SKIP() << "sshd is not installed";
    LoopbackSSHServers servers;
    const quint16 target = servers.start();
    ASSERT_NE(target, 0) << servers.problem().toStdString();
    const quint16 bastion = servers.start();
    ASSERT_NE(bastion, 0) << servers.problem().toStdString();
    const RefusingLoopbackPort refusing;
    const RouteFailure &row = GetParam();
    const quint16 targetPort = row.strangerKeyOnBastion ? target : refusing.port();

    SSHConnectionProfile profile = servers.profile(targetPort);
    profile.connectionReuseEnabled = row.connectionReuse;
    profile.automaticReconnectEnabled = true;
    profile.automaticReconnectAttempts = 1;
    profile.automaticReconnectDelaySeconds = 1;
    const QStringList trusting = {"UserKnownHostsFile " + servers.knownHosts(), "GlobalKnownHostsFile /dev/null",
                                  "StrictHostKeyChecking yes", "BatchMode yes"};
    profile.jumpHosts = {SSHJumpHost{QUuid::createUuid(), QStringLiteral("bastion"), QStringLiteral("127.0.0.1"),
                                     LoopbackSSHServers::userName(), bastion,
                                     {row.strangerKeyOnBastion ? servers.strangerKey() : servers.clientKey()}, trusting}};
    HostedTab tab(TerminalLaunchConfiguration::ssh(profile));
    ASSERT_TRUE(waitFor([&] { return tab.session->state().exited; })) << tab.view()->bufferText().toStdString();
    const QString screen = tab.view()->bufferText();

    const SSHConnectionIssueKind issue =
        row.strangerKeyOnBastion ? SSHConnectionIssueKind::permissionDenied : SSHConnectionIssueKind::connectionRefused;
    const QString hop = row.strangerKeyOnBastion
                            ? L10n::format(QStringLiteral("ssh.route_diagnostic.jump.permissionDenied"), 1,
                                           QStringLiteral("bastion"), QStringLiteral("127.0.0.1"), bastion)
                            : L10n::format(QStringLiteral("ssh.route_diagnostic.target.connectionRefused"),
                                           QStringLiteral("loopback"), QStringLiteral("127.0.0.1"), targetPort);
    const QString evidence = row.strangerKeyOnBastion ? QStringLiteral("Permission denied (publickey).")
                                                      : QStringLiteral("open failed: connect failed: Connection refused");
    EXPECT_TRUE(screen.contains(localizedTitle(issue))) << screen.toStdString();
    EXPECT_TRUE(screen.contains(hop)) << screen.toStdString();
    EXPECT_FALSE(screen.contains(L10n::string(QStringLiteral("ssh.route_diagnostic.unknown")))) << screen.toStdString();
    const qsizetype evidenceLine = screen.indexOf(L10n::format(QStringLiteral("ssh.route_diagnostic.evidence"), QString()));
    ASSERT_GE(evidenceLine, 0) << screen.toStdString();
    EXPECT_TRUE(screen.mid(evidenceLine, screen.indexOf('\n', evidenceLine) - evidenceLine).contains(evidence))
        << screen.toStdString();

    // The end reads as the diagnosis does: a refused login stops, a connection never made is
    // retried and given up; never a server that closed a session.
    const SSHDisconnectReasonKind reason = row.strangerKeyOnBastion ? SSHDisconnectReasonKind::authenticationOrSecurityStopped
                                                                    : SSHDisconnectReasonKind::notConnected;
    const QString ending = row.strangerKeyOnBastion
                               ? L10n::format(QStringLiteral("ssh.reconnect.stopped_with_reason"), localizedDescription(reason))
                               : L10n::format(QStringLiteral("ssh.reconnect.exhausted_with_reason"), localizedDescription(reason));
    EXPECT_TRUE(screen.contains(ending)) << screen.toStdString();
    EXPECT_FALSE(screen.contains(localizedDescription(SSHDisconnectReasonKind::remoteClosedConnection)))
        << screen.toStdString();
    EXPECT_EQ(tab.session->state(), TerminalSession::State::exitedWith(255));
}

INSTANTIATE_TEST_SUITE_P(Routes, SSHJumpRouteFailureTest,
                         ::testing::Values(RouteFailure{"WrongKeyOnBastion", true, false},
                                           RouteFailure{"WrongKeyOnBastionSharedConnection", true, true},
                                           RouteFailure{"ClosedTargetPort", false, false},
                                           RouteFailure{"ClosedTargetPortSharedConnection", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
