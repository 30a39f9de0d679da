/*
 * Checks the state a session holds and derives: its launch values, process control, attention
 * events, nonce and tab titles. Tests that need a process use a hosted session, whose fake host
 * counts the calls it gets and reports as running whatever the test sets. The others use a bare
 * session and never start anything. Titles come from the launch profile for ssh tabs, and for
 * local tabs from the terminal's title, the directory and the tab number, in that order.
 */
#include "session/TerminalSession.h"

#include "SessionTestDoubles.h"
#include "SessionTestPrinters.h"

#include "records/TerminalLocalMachine.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSysInfo>

namespace TerminalSessionTestCases {

// Has neither a name nor an environment, so a test that cares about one sets it itself.
SSHConnectionProfile buildBox()
{
    SSHConnectionProfile profile;
    profile.host = QStringLiteral("build.example");
    profile.user = QStringLiteral("deploy");
    return profile;
}

TEST(Session, ANewLocalTabStartsFromItsLaunch)
{
    TerminalSession session(3, TerminalLaunchConfiguration::localShell(QStringLiteral("/srv/app")));
    EXPECT_EQ(session.title(), QStringLiteral("Tab 3"));
    EXPECT_EQ(session.currentDirectory(), QStringLiteral("/srv/app"));
    EXPECT_EQ(session.state(), TerminalSession::State::running());
    EXPECT_TRUE(session.commandBlocks().isEmpty());
    EXPECT_EQ(session.executionContext().workingDirectory, QStringLiteral("/srv/app"));
    // The directory comes from the launch alone; no shell has confirmed it yet.
    EXPECT_EQ(session.executionContext().confidence, TerminalExecutionContextConfidence::inferred);
    EXPECT_EQ(session.environmentKind(), TerminalEnvironmentKind::local);
    EXPECT_EQ(session.sshSafetyPolicy(), SSHSafetyConfirmationPolicy::inherit);
}

TEST(Session, ANewSshTabIsNamedAfterItsProfile)
{
    SSHConnectionProfile profile = buildBox();
    profile.environment = TerminalEnvironmentKind::staging;
    TerminalSession session(1, TerminalLaunchConfiguration::ssh(profile));
    // With no profile name the title falls back to user and host, and the tab number is not used.
    EXPECT_EQ(session.title(), QStringLiteral("deploy@build.example"));
    // The directory on the remote side is unknown, which is different from an empty one.
    EXPECT_EQ(session.currentDirectory(), std::nullopt);
    EXPECT_EQ(session.environmentKind(), TerminalEnvironmentKind::staging);
}

TEST(Session, TheControllerIsMadeOnFirstUseOnly)
{
    HostedSession hosted;
    TerminalSession &session = hosted.session;
    EXPECT_FALSE(session.isProcessRunning());
    EXPECT_FALSE(session.didCreateController());
    // Neither asking about the process nor ending it may create a controller, or closing an unused
    // tab would first build one.
    session.terminate();
    EXPECT_FALSE(session.didCreateController());

    session.startProcessIfNeeded();
    // Asserted because the lines below go through the host pointer.
    ASSERT_TRUE(session.didCreateController());
    EXPECT_EQ(hosted.host->startRequests, 1);
    hosted.host->running = true;
    EXPECT_TRUE(session.isProcessRunning());
    session.prewarm(nullptr);
    EXPECT_EQ(hosted.host->prewarms, 1);
    session.terminate();
    // The count is one, so the terminate call made before there was a controller was not saved up
    // for it.
    EXPECT_EQ(hosted.host->terminations, 1);

    // An ssh tab is never prewarmed.
    HostedSession ssh(TerminalLaunchConfiguration::ssh(buildBox()));
    ssh.session.prewarm(nullptr);
    EXPECT_EQ(ssh.fakeHost().prewarms, 0);
}

TEST(Session, OnlyAnEndedSshTabReconnects)
{
    HostedSession local;
    // The process has ended here too, so it is the kind of tab that rules out reconnecting.
    local.session.setState(TerminalSession::State::exitedWith(1));
    EXPECT_FALSE(local.session.canReconnectSSH());

    HostedSession ssh(TerminalLaunchConfiguration::ssh(buildBox()));
    EXPECT_FALSE(ssh.session.canReconnectSSH());
    ssh.session.setState(TerminalSession::State::exitedWith(255));
    EXPECT_TRUE(ssh.session.canReconnectSSH());
    // The question is answered from the launch and the state, without creating a controller; the
    // reconnect below is what creates it.
    EXPECT_FALSE(ssh.session.didCreateController());
    ssh.session.reconnectSSH();
    EXPECT_EQ(ssh.host->restarts, 1);
    ssh.host->running = true;
    EXPECT_FALSE(ssh.session.canReconnectSSH());
    // Does nothing while a process runs, so the restart count stays at one.
    ssh.session.reconnectSSH();
    EXPECT_EQ(ssh.host->restarts, 1);
}

TEST(Session, AttentionGoesToAReporterWhileItLives)
{
    TerminalSession session(1);
    session.reportBell();  // no reporter: nothing happens
    // Owned by the test, so that it can be destroyed below while the session still refers to it.
    auto reporter = std::make_unique<RecordingReporter>();
    session.setAttentionReporter(reporter.get());
    session.reportBell();
    // An exit without a known status is passed on as such and not turned into 0.
    session.reportProcessExit(std::nullopt);
    session.reportProcessExit(2);
    // Three and not four: the bell rung before there was a reporter is lost, not delivered late.
    ASSERT_EQ(reporter->events.size(), 3);
    EXPECT_EQ(reporter->events.at(0).kind, TerminalAttentionEventKind::Kind::bell);
    EXPECT_EQ(reporter->events.at(1).kind, TerminalAttentionEventKind::Kind::processExited);
    EXPECT_EQ(reporter->events.at(1).exitStatus, std::nullopt);
    EXPECT_EQ(reporter->events.at(2).exitStatus, 2);
    reporter.reset();
    session.reportBell();  // held weakly: a gone reporter is no crash
}

TEST(Session, TheUnreadBadgeAnnouncesOnlyChanges)
{
    TerminalSession session(1);
    QSignalSpy changed(&session, &TerminalSession::hasUnreadAttentionChanged);
    session.markUnreadAttention();
    session.markUnreadAttention();
    EXPECT_TRUE(session.hasUnreadAttention());
    session.clearUnreadAttention();
    session.clearUnreadAttention();
    // Four calls but two changes: the first mark sets the badge, the first clear removes it, and
    // the repeats are silent.
    EXPECT_EQ(changed.count(), 2);
}

TEST(Session, EachLaunchGetsItsOwnNonce)
{
    TerminalSession session(1);
    const QByteArray first = session.prepareLaunch();
    const QByteArray second = session.prepareLaunch();
    EXPECT_EQ(first.size(), 32);
    EXPECT_NE(first, second);
    // The later launch replaces the nonce, so the session holds one at a time.
    EXPECT_EQ(session.shellIntegrationNonce(), second);
}

TEST(Session, StateText)
{
    TerminalSession session(1);
    EXPECT_EQ(session.stateText(), QStringLiteral("running"));
    session.setState(TerminalSession::State::exitedWith(1));
    EXPECT_EQ(session.stateText(), QStringLiteral("exited(1)"));
    // Without a status the text has no brackets at all.
    session.setState(TerminalSession::State::exitedWith(std::nullopt));
    EXPECT_EQ(session.stateText(), QStringLiteral("exited"));
}

// Built from the real login name, so the expectations hold on whatever computer runs the tests.
QString localUserAt(const QString &host) { return TerminalLocalMachine::loginName() + QLatin1Char('@') + host; }

// A missing directory means that none is known; a missing subtitle means that the tab must show
// none.
struct TitleCase {
    const char *name;
    QString terminalTitle;
    std::optional<QString> directory;
    QString title;
    std::optional<QString> subtitle;
};

// Lets a failing row be reported by its name instead of as raw bytes.
void PrintTo(const TitleCase &row, std::ostream *out) { *out << row.name; }

// The rows run under the suite name Titles/TabTitle, so the plain TabTitle tests further down do
// not clash with them.
class TabTitle : public ::testing::TestWithParam<TitleCase>
{
};

TEST_P(TabTitle, ShowsRemoteUserAndHostElseTheDirectory)
{
    const TitleCase &row = GetParam();
    TerminalSession session(4);
    session.setCurrentDirectory(row.directory);
    session.setTitle(row.terminalTitle);
    EXPECT_EQ(session.tabTitle(), row.title);
    EXPECT_EQ(session.tabSubtitle(), row.subtitle);
}

// For "root@web01: /srv" in /home/me/src the title is root@web01 and the subtitle "src": the path
// inside the terminal's title is ignored. In "(root@web01)" the name follows a bracket and does
// not count, so /srv gives "srv". An unknown directory and "~" both leave the tab number as title,
// with "~" below it.
INSTANTIATE_TEST_SUITE_P(
    Titles, TabTitle,
    ::testing::Values(
        TitleCase{"LocalUserOnThisComputer", localUserAt(QSysInfo::machineHostName()) + ":~/src", "/home/me/src", "src",
                  std::nullopt},
        TitleCase{"LocalHostWithSuffix", localUserAt(QSysInfo::machineHostName() + ".local") + ": ~", "/tmp", "tmp",
                  std::nullopt},
        TitleCase{"RemoteUserAndHost", "root@web01: /srv", "/home/me/src", "root@web01", "src"},
        TitleCase{"NothingBetterThanTheNumber", "zsh", std::nullopt, "Tab 4", "~"},
        TitleCase{"HomeIsNoName", "zsh", "~", "Tab 4", "~"},
        TitleCase{"MatchMustStartAWord", "(root@web01)", "/srv", "srv", std::nullopt},
        TitleCase{"FileUrlWithSlash", "", "file:///home/me/project/", "project", std::nullopt},
        TitleCase{"RootDirectory", "", "/", "/", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// The profile's name takes the title, which moves user and host to the subtitle, followed by the
// number of jump hosts.
TEST(TabTitle, AnSshTabShowsItsProfileWhateverTheTerminalSays)
{
    SSHConnectionProfile profile = buildBox();
    profile.name = QStringLiteral("Builds");
    SSHJumpHost jump;
    jump.host = QStringLiteral("bastion");
    profile.jumpHosts = {jump};
    TerminalSession session(1, TerminalLaunchConfiguration::ssh(profile));
    session.setTitle(QStringLiteral("root@elsewhere: /"));
    EXPECT_EQ(session.tabTitle(), QStringLiteral("Builds"));
    EXPECT_EQ(session.tabSubtitle(), QStringLiteral("deploy@build.example via 1 jump host"));
}

TEST(TabTitle, LocalUserAtHost)
{
    const QString host = QSysInfo::machineHostName();
    EXPECT_TRUE(TerminalSession::isLocalUserAtHost(localUserAt(host)));
    // Case and a domain after the host name make no difference: for a host "box",
    // "BOX.example.org" is still this computer.
    EXPECT_TRUE(TerminalSession::isLocalUserAtHost(localUserAt(host.toUpper() + ".example.org")));
    EXPECT_TRUE(TerminalSession::isLocalUserAtHost(localUserAt(host.left(1))));  // a prefix of this host
    // The host alone is not enough, the user has to match as well.
    EXPECT_FALSE(TerminalSession::isLocalUserAtHost(QStringLiteral("someone-else@") + host));
    // A bare login name has no host part, so it does not count.
    EXPECT_FALSE(TerminalSession::isLocalUserAtHost(TerminalLocalMachine::loginName()));
    // The match is found inside a longer title: "ssh: " is skipped, and the digits, dash and dot
    // stay part of the host.
    EXPECT_EQ(TerminalSession::userAtHost(QStringLiteral("ssh: deploy@build-01.example")),
              QStringLiteral("deploy@build-01.example"));
    // Nothing follows the @, so there is no host and no match.
    EXPECT_EQ(TerminalSession::userAtHost(QStringLiteral("mail me@")), std::nullopt);
}

}  // namespace TerminalSessionTestCases
