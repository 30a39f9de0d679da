// Session tunnels end to end: a tab with a real shell (bash, dash, busybox sh) on a pseudo-
// terminal, or ssh to a loopback sshd, the real bridge typing the bootstrap, the helper build or
// the fallback script running in that shell, and curl talking to a real HTTP server through the
// local port.
#include "TunnelEndToEnd.h"
#include "TestPorts.h"

#include "LoopbackSSHServer.h"

#include "platform/L10n.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>

namespace {

// Uploads `size` random bytes with PUT; returns the target's answer ("<sha256> <bytes>") and
// the sum of what was sent.
std::pair<QString, QString> uploadThrough(quint16 localPort, qint64 size, const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("upload.bin"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray block(1 << 20, Qt::Uninitialized);
    // The seed is fixed, so every run sends the same bytes. The state carries on from one 1 MiB
    // block to the next, so the blocks differ and a swapped or repeated one would change the sum.
    quint32 state = 12345;
    for (qint64 written = 0; written < size; written += block.size()) {
        for (char &byte : block)
            byte = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
        // The last block is cut to what is left: a size of 2.5 MiB would be written as 1, 1 and
        // 0.5 MiB.
        file.write(block.left(std::min<qint64>(block.size(), size - written)));
    }
    // Closing flushes what QFile still buffers. Without it curl could read a shorter file than the
    // one summed below.
    file.close();
    // With --fail an HTTP error status becomes a non-zero exit code, so an error page is not
    // mistaken for the target's answer. --max-time ends a stuck transfer after 170 seconds.
    const ProgramRun curl = runAsync(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--fail"), QStringLiteral("--max-time"),
                                                       QStringLiteral("170"), QStringLiteral("-T"), path,
                                                       QStringLiteral("http://127.0.0.1:%1/upload").arg(localPort)});
    EXPECT_EQ(curl.exitCode, 0) << curl.errors.toStdString();
    // The second string is put together in the form of the target's answer, sum, space, byte
    // count, so callers can compare the two directly.
    return {QString::fromLatin1(curl.output).trimmed(), fileSha256(path) + u' ' + QString::number(size)};
}

class SessionTunnelShellTest : public ::testing::TestWithParam<std::tuple<Shell, Helper>> {};

TEST_P(SessionTunnelShellTest, CarriesFilesByteForByteBothWaysAndGivesTheShellBack)
{
    const auto [shell, helper] = GetParam();
    // Only dash and busybox may be missing. Without bash the test goes on and fails instead of
    // being skipped.
    if (shell != Shell::bash && QStandardPaths::findExecutable(shellName(shell)).isEmpty())
        GTEST_SKIP() << shellName(shell).toStdString() << " is not installed";
    TargetServer target;
    ASSERT_NE(target.port(), 0);
    // addFile gives back the sum of the content it made, which is what the downloads are compared
    // with further down.
    const QString small = target.addFile(QStringLiteral("small.txt"), 100, 1);
    const QString large = target.addFile(QStringLiteral("large.bin"), 3 << 20, 2);
    TunnelFactory bridges{helper == Helper::build};
    ShellTab shellTab(shell, bridges.make());
    HostedTab &tab = *shellTab.tab;
    ASSERT_TRUE(shellTab.waitForPrompt()) << describe(tab).toStdString();
    QTemporaryDir work;
    const QString modesBefore = work.filePath(QStringLiteral("modes-before"));
    // The shell works out $((40+2)), so "saved-42" can only come from the command's output. The
    // echoed command line contains the expression, not the result. The other markers in these
    // tests work the same way.
    ASSERT_TRUE(shellTab.runAndSee(QStringLiteral("stty -g > %1; echo saved-$((40+2))").arg(modesBefore), QStringLiteral("saved-42")));

    // Port 0 stands for a tunnel that did not get to run, so it is checked before anything
    // connects.
    const quint16 localPort = runningTunnel(tab, QStringLiteral("web"), target.port());
    ASSERT_NE(localPort, 0) << describe(tab).toStdString();

    EXPECT_EQ(downloadThrough(localPort, QStringLiteral("small.txt"), work.filePath(QStringLiteral("small"))), small);
    EXPECT_EQ(downloadThrough(localPort, QStringLiteral("large.bin"), work.filePath(QStringLiteral("large"))), large);
    const auto [answer, sent] = uploadThrough(localPort, 2 << 20, work.path());
    EXPECT_EQ(answer, sent);
    // The counts are published at most every 100 ms: they catch up.
    ASSERT_TRUE(waitFor([&] {
        const std::optional<SessionTunnelStatus> status = tab.session->sessionTunnelStatus();
        // These are lower bounds because the HTTP headers travel through the tunnel as well. For
        // the downloads the bound is 3145728 + 100 = 3145828 bytes, for the upload 2097152.
        return status->downloadedBytes >= (3 << 20) + 100 && status->uploadedBytes >= (2 << 20);
    }));

    // A stop waits for the remote end, then hands the prompt back, in the mode it had.
    tab.session->stopSessionTunnel();
    // A clean stop removes the status altogether, whereas a failure leaves one behind in the
    // failed phase. Waiting for it to be empty therefore also tells the two endings apart.
    ASSERT_TRUE(waitFor([&] { return !tab.session->sessionTunnelStatus(); })) << describe(tab).toStdString();
    EXPECT_FALSE(isLoopbackPortListening(localPort));
    // The remote processes end on their own schedule, so this is polled, while the local port must
    // already be closed when the status goes.
    ASSERT_TRUE(waitFor([&] { return processesNaming(bridges.tokens.last()).isEmpty(); }));
    const QString modesAfter = work.filePath(QStringLiteral("modes-after"));
    ASSERT_TRUE(shellTab.runAndSee(QStringLiteral("stty -g > %1; echo back-$((20+1))").arg(modesAfter), QStringLiteral("back-21")))
        << describe(tab).toStdString();
    // The redirection creates the file before stty writes to it, so the wait is for content and
    // not for the file to exist.
    ASSERT_TRUE(waitFor([&] { return QFile(modesAfter).size() > 0; }));
    QFile before(modesBefore);
    QFile after(modesAfter);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly) && after.open(QIODevice::ReadOnly));
    // stty -g prints all settings as one encoded line, so equal bytes mean that no terminal
    // setting was left changed.
    EXPECT_EQ(before.readAll(), after.readAll()) << "the terminal is left as it was found";
}

// Three shells times two helpers give six runs. The generated names may hold only letters, digits
// and underscores, so the parts are joined without a separator.
INSTANTIATE_TEST_SUITE_P(Shells, SessionTunnelShellTest,
                         ::testing::Combine(::testing::Values(Shell::bash, Shell::dash, Shell::busybox),
                                            ::testing::Values(Helper::build, Helper::script)),
                         [](const auto &info) {
                             return shellName(std::get<0>(info.param)).toStdString()
                                    + (std::get<1>(info.param) == Helper::build ? "WithTheHelperBuild" : "WithTheScript");
                         });

TEST(SessionTunnelLocalTest, ATakenPortEndsTheTunnelBeforeAnythingIsTyped)
{
    TunnelFactory bridges;
    ShellTab shellTab(Shell::bash, bridges.make());
    HostedTab &tab = *shellTab.tab;
    ASSERT_TRUE(shellTab.waitForPrompt());
    // This server holds the port for the whole test, so the tunnel's own listener cannot bind it.
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    // An empty result means only that the start was accepted. The listener's failure arrives
    // afterwards, through the status.
    ASSERT_EQ(tab.session->startSessionTunnel({QStringLiteral("db"), QStringLiteral("127.0.0.1"), 5432, other.serverPort()}),
              std::nullopt);
    ASSERT_TRUE(waitForPhase(tab, SessionTunnelPhase::failed));
    // The system's own reason follows the fixed text and varies, so the message is formatted with
    // an empty reason, trimmed, and compared as a prefix.
    EXPECT_TRUE(tab.session->sessionTunnelStatus()->errorMessage->startsWith(
        L10n::format(QStringLiteral("session_tunnel.error.local_listener"), QString()).trimmed()));
    // Nothing reached the shell: it still takes commands, and no probe ran there.
    ASSERT_TRUE(shellTab.runAndSee(QStringLiteral("echo free-$((3*3))"), QStringLiteral("free-9")));
    // This is looked at after the echo has answered, when anything typed into the shell earlier
    // would already be on the screen.
    EXPECT_FALSE(tab.view()->visibleText().contains(QStringLiteral("_tdw_os")));
}

TEST(SessionTunnelLocalTest, AnUploadToATargetThatPausesLosesNothing)
{
    TargetServer target(10 << 20, 5.0);
    TunnelFactory bridges;
    ShellTab shellTab(Shell::bash, bridges.make());
    HostedTab &tab = *shellTab.tab;
    ASSERT_TRUE(shellTab.waitForPrompt());
    const quint16 localPort = runningTunnel(tab, QStringLiteral("up"), target.port());
    ASSERT_NE(localPort, 0) << describe(tab).toStdString();
    QTemporaryDir work;
    // The upload is 50 MiB, five times the 10 MiB given to the target, so plenty of data is still
    // to come after that mark.
    const auto [answer, sent] = uploadThrough(localPort, 50 << 20, work.path());
    EXPECT_EQ(answer, sent);
    // The status is read without a check because nothing has stopped the tunnel: the transfer is
    // over but the tunnel still runs.
    EXPECT_FALSE(tab.session->sessionTunnelStatus()->notice);
}

TEST(SessionTunnelLocalTest, AKilledShellEndsTheTunnelAndLeavesNoHelper)
{
    TargetServer target;
    TunnelFactory bridges;
    ShellTab shellTab(Shell::bash, bridges.make());
    HostedTab &tab = *shellTab.tab;
    ASSERT_TRUE(shellTab.waitForPrompt());
    const quint16 localPort = runningTunnel(tab, QStringLiteral("web"), target.port());
    ASSERT_NE(localPort, 0) << describe(tab).toStdString();
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, localPort);
    // The connection is opened before the kill so that the test can also show it being closed with
    // the tunnel.
    ASSERT_TRUE(client.waitForConnected(30000));
    ::kill(static_cast<pid_t>(tab.pty().processId()), SIGKILL);
    // SIGKILL leaves the shell no chance to clean up or report, so the session has to notice the
    // end of its process by itself.
    ASSERT_TRUE(waitForPhase(tab, SessionTunnelPhase::failed)) << describe(tab).toStdString();
    EXPECT_EQ(tab.session->sessionTunnelStatus()->errorMessage,
              L10n::string(QStringLiteral("session_tunnel.error.process_terminated")));
    ASSERT_TRUE(waitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_FALSE(isLoopbackPortListening(localPort));
    // The helper was started from the killed shell but is a process of its own, so its end has to
    // be checked separately.
    ASSERT_TRUE(waitFor([&] { return processesNaming(bridges.tokens.last()).isEmpty(); }));
}

TEST(SessionTunnelLocalTest, ClosingTheTabLeavesNoListenerNoHelperAndNoConnection)
{
    TargetServer target;
    target.addFile(QStringLiteral("f"), 1000, 3);
    TunnelFactory bridges{false};
    // Held by pointer so that the tab can be destroyed at a chosen point, after the checks.
    auto shellTab = std::make_unique<ShellTab>(Shell::bash, bridges.make());
    HostedTab &tab = *shellTab->tab;
    ASSERT_TRUE(shellTab->waitForPrompt());
    const quint16 localPort = runningTunnel(tab, QStringLiteral("web"), target.port());
    ASSERT_NE(localPort, 0) << describe(tab).toStdString();
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, localPort);
    ASSERT_TRUE(client.waitForConnected(30000));
    // A connect succeeds as soon as the kernel has queued it, before the tunnel has accepted it.
    // Waiting for the client to show in the status makes sure that terminate() meets a connection
    // in use.
    ASSERT_TRUE(waitFor([&] { return tab.session->sessionTunnelStatus()->clients.size() == 1; }));
    const QString token = bridges.tokens.last();
    // Without this, the later check that no process is left could pass merely because none had
    // ever been found.
    EXPECT_FALSE(processesNaming(token).isEmpty());
    // The tab goes as the workspace closes it: its host ends the tunnel and the shell.
    tab.session->terminate();
    // The status and the listener must be gone when terminate() returns, so neither is polled. The
    // client's socket and the helper learn of it later and are waited for.
    EXPECT_FALSE(tab.session->sessionTunnelStatus());
    EXPECT_FALSE(isLoopbackPortListening(localPort));
    ASSERT_TRUE(waitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
    ASSERT_TRUE(waitFor([&] { return processesNaming(token).isEmpty(); }));
    // Destroyed only now, so the checks above show the effect of terminate() and not of the
    // destructors. The tab reference is invalid from here on.
    shellTab.reset();
}

// Through ssh to a loopback sshd: the remote shell is the user's login shell there.
class SessionTunnelSSHTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip returns from this function only. A derived SetUp that calls this one goes on
        // running and has to ask IsSkipped() itself.
        if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")))
            GTEST_SKIP() << "sshd is not installed";
        sshPort = servers.start();
        ASSERT_NE(sshPort, 0) << servers.problem().toStdString();
    }

    // Opens a tab over ssh to the server on sshPort and returns once its remote shell is idle, so
    // callers can start a tunnel or type at once. The startup commands run in that shell, which
    // lets a test change its environment first.
    std::unique_ptr<HostedTab> sshTab(SessionTunnelBridging::Factory bridges, const QStringList &startupCommands = {},
                                      const QStringList &extraOptions = {})
    {
        SSHConnectionProfile profile = servers.profile(sshPort);
        profile.extraOptions += extraOptions;
        profile.remoteShellIntegrationEnabled = false;
        // The marker comes after the caller's commands, so by the time its result shows they have
        // been run.
        profile.startupCommands = startupCommands + QStringList{QStringLiteral("echo tdw-ssh-$((6*7))")};
        auto tab = std::make_unique<HostedTab>(TerminalLaunchConfiguration::ssh(profile), QSize(900, 600), std::move(bridges));
        // Up once the startup line has run in the remote shell.
        EXPECT_TRUE(waitFor([&] {
            // Both conditions are needed: the marker shows that the remote shell ran the line, and
            // the controller must have finished typing, or its text could mix with what the test
            // sends next.
            return tab->view()->visibleText().contains(QStringLiteral("tdw-ssh-42")) && !tab->controller()->isTypingStartupText();
        })) << tab->controller()->visibleScreenText().toStdString();
        return tab;
    }

    // As members of the fixture the servers outlive the tabs, which are locals of the test bodies.
    LoopbackSSHServers servers;
    // The port that sshTab connects to. A derived fixture can start another server and put its
    // port here before the test body runs.
    quint16 sshPort = 0;
};

TEST_F(SessionTunnelSSHTest, CarriesFilesAndManyParallelRequestsWithBothHelpers)
{
    TargetServer target;
    const QString large = target.addFile(QStringLiteral("large.bin"), 4 << 20, 4);
    const QString small = target.addFile(QStringLiteral("small.txt"), 700, 5);
    // Each pass makes its own factory, tab and ssh connection, so the second helper starts from a
    // fresh shell.
    for (const bool withBuilds : {true, false}) {
        SCOPED_TRACE(withBuilds ? "helper build" : "fallback script");
        TunnelFactory bridges{withBuilds};
        auto tab = sshTab(bridges.make());
        const quint16 localPort = runningTunnel(*tab, QStringLiteral("web"), target.port());
        ASSERT_NE(localPort, 0) << describe(*tab).toStdString();
        QTemporaryDir work;
        EXPECT_EQ(downloadThrough(localPort, QStringLiteral("large.bin"), work.filePath(QStringLiteral("large"))), large);

        // 200 short requests at once, each with its own connection and channel.
        const QString outputs = work.filePath(QStringLiteral("parallel"));
        QDir().mkpath(outputs);
        // The range [1-200] in the query gives 200 different URLs for one file, and #1 in the
        // output path becomes the number, so the answers land in files 1 to 200. "Connection:
        // close" prevents reuse of a connection, and --parallel-max lifts curl's lower default
        // limit.
        const ProgramRun curl = runAsync(QStringLiteral("curl"),
                                  {QStringLiteral("-sS"), QStringLiteral("--fail"), QStringLiteral("-Z"), QStringLiteral("--parallel-max"),
                                   QStringLiteral("200"), QStringLiteral("--max-time"), QStringLiteral("170"), QStringLiteral("-H"),
                                   QStringLiteral("Connection: close"), QStringLiteral("-o"), outputs + QStringLiteral("/#1"),
                                   QStringLiteral("http://127.0.0.1:%1/small.txt?[1-200]").arg(localPort)});
        EXPECT_EQ(curl.exitCode, 0) << curl.errors.toStdString();
        int matching = 0;
        // Counting the matches instead of stopping at the first bad file makes a failure report
        // how many of the 200 arrived whole.
        for (int i = 1; i <= 200; ++i)
            matching += fileSha256(QDir(outputs).filePath(QString::number(i))) == small ? 1 : 0;
        EXPECT_EQ(matching, 200);

        tab->session->stopSessionTunnel();
        ASSERT_TRUE(waitFor([&] { return !tab->session->sessionTunnelStatus(); })) << describe(*tab).toStdString();
        ASSERT_TRUE(waitFor([&] { return processesNaming(bridges.tokens.last()).isEmpty(); }));
        // The remote shell takes commands again, in its normal mode.
        tab->type(QStringLiteral("stty -a | grep -o ' icanon' ; echo after-$((5*5))"));
        tab->press(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return tab->view()->visibleText().contains(QStringLiteral("after-25")); }))
            << describe(*tab).toStdString();
        EXPECT_TRUE(tab->view()->visibleText().contains(QStringLiteral(" icanon")));
    }
}

TEST_F(SessionTunnelSSHTest, ASlowLocalClientHoldsTheRemoteEndBackThroughSSH)
{
    TargetServer target;
    TunnelFactory bridges;
    auto tab = sshTab(bridges.make());
    const quint16 localPort = runningTunnel(*tab, QStringLiteral("web"), target.port());
    ASSERT_NE(localPort, 0) << describe(*tab).toStdString();
    expectSlowClientHoldsTheTunnelBack(*tab, target, localPort);
}

TEST_F(SessionTunnelSSHTest, ARemoteWithoutPython3UsesTheBuildOrSaysWhyNot)
{
    // A search path with the loaders' tools and no python3.
    QTemporaryDir tools;
    // The links are made on this machine and still work in the remote shell, because the sshd is
    // on loopback and sees the same files.
    for (const char *tool : {"sh", "uname", "stty", "mktemp", "head", "base64", "gzip", "chmod", "rm", "sha256sum", "cat", "grep"})
        QFile::link(QStandardPaths::findExecutable(QString::fromLatin1(tool)), tools.filePath(QString::fromLatin1(tool)));
    // Replaces the search path instead of adding to it, so python3 is not found even where it is
    // installed.
    const QStringList noPython{QStringLiteral("export PATH=") + tools.path()};
    TargetServer target;
    const QString file = target.addFile(QStringLiteral("f.bin"), 1 << 20, 6);

    // The same shell without python3 is tried twice: with the builds on offer the tunnel must run,
    // and with only the script it must fail and give the reason.
    TunnelFactory builds{true};
    auto tab = sshTab(builds.make(), noPython);
    const quint16 localPort = runningTunnel(*tab, QStringLiteral("web"), target.port());
    ASSERT_NE(localPort, 0) << describe(*tab).toStdString();
    QTemporaryDir work;
    EXPECT_EQ(downloadThrough(localPort, QStringLiteral("f.bin"), work.filePath(QStringLiteral("f"))), file);
    tab->session->stopSessionTunnel();
    ASSERT_TRUE(waitFor([&] { return !tab->session->sessionTunnelStatus(); })) << describe(*tab).toStdString();

    TunnelFactory scriptOnly{false};
    auto bare = sshTab(scriptOnly.make(), noPython);
    // Started directly because a failure is expected here. The local port is the one the first
    // tunnel used, free again since that tunnel was stopped.
    ASSERT_EQ(bare->session->startSessionTunnel({QStringLiteral("web"), QStringLiteral("127.0.0.1"), target.port(), localPort}),
              std::nullopt);
    ASSERT_TRUE(waitForPhase(*bare, SessionTunnelPhase::failed)) << describe(*bare).toStdString();
    EXPECT_EQ(bare->session->sessionTunnelStatus()->errorMessage,
              L10n::string(QStringLiteral("session_tunnel.error.helper_unavailable")));
    // A failed start must leave the terminal to the user, so the shell is asked to run one more
    // command.
    bare->type(QStringLiteral("echo still-$((4+4))"));
    bare->press(Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return bare->view()->visibleText().contains(QStringLiteral("still-8")); }));
}

TEST_F(SessionTunnelSSHTest, AKilledRemoteShellEndsTheTunnelAndClosingLeavesNothing)
{
    TargetServer target;
    QTemporaryDir work;
    const QString pidFile = work.filePath(QStringLiteral("remote-shell.pid"));
    TunnelFactory bridges;
    // $$ is the process ID of the remote shell itself, not of the ssh client that runs in the tab.
    auto tab = sshTab(bridges.make(), {QStringLiteral("echo $$ > ") + pidFile});
    ASSERT_TRUE(waitFor([&] { return QFile(pidFile).size() > 0; }));
    QFile pidText(pidFile);
    ASSERT_TRUE(pidText.open(QIODevice::ReadOnly));
    const qint64 remoteShell = pidText.readAll().trimmed().toLongLong();
    // toLongLong gives 0 for text that is not a number, and kill() with 0 would signal the test's
    // own process group.
    ASSERT_GT(remoteShell, 0);
    const quint16 localPort = runningTunnel(*tab, QStringLiteral("web"), target.port());
    ASSERT_NE(localPort, 0) << describe(*tab).toStdString();
    ::kill(static_cast<pid_t>(remoteShell), SIGKILL);
    // Here the local process is ssh, so the death of the shell behind it has to reach the session
    // through the connection.
    ASSERT_TRUE(waitForPhase(*tab, SessionTunnelPhase::failed)) << describe(*tab).toStdString();
    EXPECT_FALSE(isLoopbackPortListening(localPort));
    ASSERT_TRUE(waitFor([&] { return processesNaming(bridges.tokens.last()).isEmpty(); }));

    // A second tab closed while its tunnel runs and serves a connection.
    TunnelFactory second;
    auto other = sshTab(second.make());
    // Takes the same local port again, which works only if the failed tunnel really released it.
    ASSERT_EQ(other->session->startSessionTunnel({QStringLiteral("web"), QStringLiteral("127.0.0.1"), target.port(), localPort}),
              std::nullopt);
    ASSERT_TRUE(waitForPhase(*other, SessionTunnelPhase::running)) << describe(*other).toStdString();
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, localPort);
    ASSERT_TRUE(client.waitForConnected(30000));
    const QString token = second.tokens.last();
    other->session->terminate();
    EXPECT_FALSE(other->session->sessionTunnelStatus());
    EXPECT_FALSE(isLoopbackPortListening(localPort));
    ASSERT_TRUE(waitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
    ASSERT_TRUE(waitFor([&] { return processesNaming(token).isEmpty(); }));
}

// Through ssh to the user's login shell (bash) and to busybox sh (a forced command), as at a
// local shell: keys typed while a tunnel stops run whole once it is back, a loader that fails
// ends the start with its reason, and no other program there can read the token or act for the
// tunnel.
class SessionTunnelRemoteShellTest : public SessionTunnelSSHTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        SessionTunnelSSHTest::SetUp();
        // A skip in the base SetUp has only returned from that function, so it is looked at here.
        // Without a parameter of true the bash server started there is the one used.
        if (IsSkipped() || !GetParam())
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("busybox")).isEmpty())
            GTEST_SKIP() << "busybox is not installed";
        // Starts a further server whose forced command replaces the login shell, and points
        // sshPort at it, so the unchanged sshTab reaches busybox.
        sshPort = servers.start(QStringLiteral("exec busybox sh -l"));
        ASSERT_NE(sshPort, 0) << servers.problem().toStdString();
    }
};

TEST_P(SessionTunnelRemoteShellTest, KeysTypedWhileTheTunnelStopsRunWholeOnceItIsBack)
{
    TargetServer target;
    TunnelFactory bridges;
    QTemporaryDir work;
    const QString written = work.filePath(QStringLiteral("written"));
    auto tab = sshTab(bridges.make());
    ASSERT_EQ(tab->session->startSessionTunnel({QStringLiteral("web"), QStringLiteral("127.0.0.1"), target.port(), TestPorts::forServer()}),
              std::nullopt);
    ASSERT_TRUE(waitForPhase(*tab, SessionTunnelPhase::running)) << describe(*tab).toStdString();
    SessionTunnelInspectorView inspector(tab->session.get(), tab->settings.preferences, [] {});
    inspector.show();
    QTest::mouseClick(inspector.stopButton(), Qt::LeftButton);
    // Half a command, without Return, typed between the click on Stop and the end of the tunnel.
    // The other half follows once the terminal is back, and together they must form one line.
    tab->type(QStringLiteral("echo MARK-abcdefghijklm"));
    // Proves the timing that the test depends on: had the tunnel already ended, the keys would
    // have gone straight to the shell and nothing would have been tested.
    ASSERT_TRUE(tab->session->sessionTunnelStatus()) << "the keys were typed while the tunnel held the terminal";
    ASSERT_TRUE(waitFor([&] { return !tab->session->sessionTunnelStatus(); })) << describe(*tab).toStdString();
    tab->type(QStringLiteral("nopqrstuvwxyz-0123456789 >> ") + written);
    tab->press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return QFileInfo(written).size() > 0; })) << describe(*tab).toStdString();
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Lost, repeated or reordered keys would change this text. Had the first half been run on its
    // own, the second would have been taken for a command and "not found" would show.
    EXPECT_EQ(file.readAll(), "MARK-abcdefghijklmnopqrstuvwxyz-0123456789\n");
    const QString screen = tab->view()->bufferText();
    EXPECT_FALSE(screen.contains(QStringLiteral("not found"))) << screen.toStdString();
    EXPECT_FALSE(screen.contains(bridges.tokens.last())) << screen.toStdString();
}

TEST_P(SessionTunnelRemoteShellTest, ALoaderThatCannotWriteItsFileEndsTheStartWithThatReason)
{
    TunnelFactory bridges;
    // mktemp takes its directory from TMPDIR, so a directory that does not exist makes the
    // loader's temporary file fail.
    auto tab = sshTab(bridges.make(), {QStringLiteral("export TMPDIR=/nonexistent")});
    // No target server is needed for port 9, because the start ends before any connection is
    // carried.
    ASSERT_EQ(tab->session->startSessionTunnel({QStringLiteral("web"), QStringLiteral("127.0.0.1"), 9, TestPorts::forServer()}),
              std::nullopt);
    ASSERT_TRUE(waitForPhase(*tab, SessionTunnelPhase::failed)) << describe(*tab).toStdString();
    EXPECT_EQ(tab->session->sessionTunnelStatus()->errorMessage,
              L10n::string(QStringLiteral("session_tunnel.error.loader.temporary_file")));
    tab->type(QStringLiteral("echo back-$((3+4))"));
    tab->press(Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return tab->view()->visibleText().contains(QStringLiteral("back-7")); })) << describe(*tab).toStdString();
}

TEST_P(SessionTunnelRemoteShellTest, NoOtherProgramThereCanReadTheTokenOrActForTheTunnel)
{
    TargetServer target;
    TunnelFactory bridges;
    QTemporaryDir work;
    const QString terminalName = work.filePath(QStringLiteral("terminal"));
    // tty writes the path of the remote terminal's device, which the shared check below needs to
    // address that terminal from outside the shell.
    auto tab = sshTab(bridges.make(), {QStringLiteral("tty > ") + terminalName});
    ASSERT_TRUE(waitFor([&] { return QFile(terminalName).size() > 0; }));
    QFile named(terminalName);
    ASSERT_TRUE(named.open(QIODevice::ReadOnly));
    expectOtherProgramsCannotActForTheTunnel(*tab, bridges, target, QString::fromUtf8(named.readAll().trimmed()));
}

INSTANTIATE_TEST_SUITE_P(Shells, SessionTunnelRemoteShellTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return std::string(info.param ? "Busybox" : "Bash"); });

// One way of ending a start while the helper build is still on its way to the remote shell.
struct SlowLinkCase {
    const char *name;
    int linkBytesPerSecond;
    // Stop is pressed once the n-th piece of the bootstrap went out (see StopAtStep); with 0,
    // the link stalls once the upload moves, and the start limit ends the start.
    int stopStep;
    // Long where Stop is to end the start, so that the limit does not get there first, and a few
    // seconds where the limit itself is under test.
    std::chrono::milliseconds startLimit;
    friend void PrintTo(const SlowLinkCase &value, std::ostream *out) { *out << value.name; }
};

class SessionTunnelSlowLinkSSHTest : public SessionTunnelSSHTest, public ::testing::WithParamInterface<SlowLinkCase>
{
};

// The build crosses a slow link to the remote shell (ssh through a ProxyCommand that carries
// what ssh sends at a fixed pace; the build would take minutes at 3 KB/s) when Stop is pressed
// or the link stalls past the start limit. ssh takes at once whatever the terminal is given, so the loader
// must be ended before the terminal is the user's again: the first line typed then runs in the
// shell, in its normal modes, and nothing of the tunnel's frames ever shows.
TEST_P(SessionTunnelSlowLinkSSHTest, AnEndDuringTheUploadHandsTheShellBackForGood)
{
    const SlowLinkCase &slow = GetParam();
    StopAtStep bridges(true, slow.stopStep);
    // Set before make(), so that the bridge for this tab is created with the limit of the case.
    bridges.options().startTimeout = slow.startLimit;
    // arg() fills in only %1 and %2. The %p is left alone for ssh, which replaces it with the
    // server's port when it runs the command.
    auto tab = sshTab(bridges.make(), {},
                      {QStringLiteral("ProxyCommand python3 %1 %2 --tcp 127.0.0.1 %p")
                           .arg(QStringLiteral(TUNNEL_TEST_DIR "/paced-relay.py"))
                           .arg(slow.linkBytesPerSecond)});
    ASSERT_EQ(tab->session->startSessionTunnel({QStringLiteral("web"), QStringLiteral("127.0.0.1"), 9, TestPorts::forServer()}),
              std::nullopt);
    // Made after the start and handed to bridges, which also counts the presses of Stop that are
    // checked below.
    bridges.inspector = std::make_unique<SessionTunnelInspectorView>(tab->session.get(), tab->settings.preferences, [] {});
    bridges.inspector->show();
    const QString token = bridges.tokens.last();
    if (slow.stopStep == 0)
        stallTheLinkDuringTheUpload(*tab, bridges);

    // The terminal is handed back as a stop or the time-out ends a tunnel, with nothing added.
    ASSERT_TRUE(waitFor([&] {
        // Accepts either ending, as a stop clears the status and a time-out leaves it failed.
        // Which of them it should have been is checked next.
        const std::optional<SessionTunnelStatus> status = tab->session->sessionTunnelStatus();
        return !status || status->phase == SessionTunnelPhase::failed;
    })) << describe(*tab).toStdString();
    // Shows that the intended cause ended the start: one press in the stop case, and none in the
    // stall cases, where only the limit may act.
    EXPECT_EQ(bridges.presses, slow.stopStep > 0 ? 1 : 0);
    // The time-out message names the upload as the stage reached and gives the limit in whole
    // seconds, 8 or 5 in the cases below.
    if (slow.stopStep > 0)
        EXPECT_FALSE(tab->session->sessionTunnelStatus()) << describe(*tab).toStdString();
    else
        EXPECT_EQ(tab->session->sessionTunnelStatus()->errorMessage,
                  L10n::format(QStringLiteral("session_tunnel.error.start_timeout.upload"),
                               L10n::format(QStringLiteral("session_tunnel.duration.seconds"),
                                            std::chrono::duration_cast<std::chrono::seconds>(slow.startLimit).count())));

    // Typed at once, the line reaches the shell, not a loader still reading its payload.
    tab->type(QStringLiteral("stty -a | grep -o ' icanon' ; echo after-$((5*5))"));
    tab->press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return tab->view()->visibleText().contains(QStringLiteral("after-25")); }))
        << describe(*tab).toStdString();
    EXPECT_TRUE(tab->view()->visibleText().contains(QStringLiteral(" icanon")));
    // Not polled, unlike in the other tests: once the shell has run the typed line, no process of
    // the tunnel may be left.
    EXPECT_TRUE(processesNaming(token).isEmpty());
    const QString screen = tab->controller()->visibleScreenText();
    EXPECT_FALSE(screen.contains(token)) << screen.toStdString();
    EXPECT_FALSE(screen.contains(QStringLiteral("shell_ready"))) << screen.toStdString();
}

// At 3000 bytes a second the limit of 8 seconds lets at most 24000 bytes through, and at 65536 the
// limit of 5 seconds at most 327680. The stop case presses at the sixth piece and has three
// minutes to get there.
INSTANTIATE_TEST_SUITE_P(
    Ends, SessionTunnelSlowLinkSSHTest,
    ::testing::Values(SlowLinkCase{"StopAt3KBs", 3000, 6, std::chrono::minutes(3)},
                      SlowLinkCase{"StallAt3KBs", 3000, 0, std::chrono::seconds(8)},
                      SlowLinkCase{"StallAt64KBs", 65536, 0, std::chrono::seconds(5)}),
    [](const ::testing::TestParamInfo<SlowLinkCase> &info) { return std::string(info.param.name); });

}  // namespace
