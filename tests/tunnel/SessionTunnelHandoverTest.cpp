// How a tunnel hands its tab's terminal back, end to end in real shell tabs: keys typed while it
// stops, a loader that fails on the remote side, a remote end that never answers the stop, and
// starts over slow links, moving or stalled.
#include "TunnelEndToEnd.h"
#include "TestPorts.h"

#include "platform/L10n.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>

namespace {

using namespace std::chrono_literals;

bool isInstalled(Shell shell)
{
    return shell == Shell::bash || !QStandardPaths::findExecutable(shellName(shell)).isEmpty();
}

std::optional<SessionTunnelStatus> statusOf(HostedTab &tab) { return tab.session->sessionTunnelStatus(); }

bool waitForEndWith(HostedTab &tab, const QString &message, int timeoutMs = 60000)
{
    return QTest::qWaitFor([&] {
        const std::optional<SessionTunnelStatus> status = statusOf(tab);
        return status && status->phase == SessionTunnelPhase::failed && status->errorMessage == message;
    }, timeoutMs);
}

// The helper itself, of the processes of the tunnel: the one run from the file the loader
// wrote it to.
qint64 helperProcess(const QString &token)
{
    for (const qint64 pid : processesNaming(token)) {
        QFile arguments(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!arguments.open(QIODevice::ReadOnly))
            continue;
        const QString program = QString::fromLocal8Bit(arguments.readAll().split('\0').value(0));
        if (QFileInfo(program).fileName().startsWith(QStringLiteral(".tdw")))
            return pid;
    }
    return 0;
}

struct TypingCase {
    const char *name;
    Shell shell;
    int linkBytesPerSecond;
    bool withBuilds;
    // Keys typed one at a time, this far apart, on past the moment the terminal is handed
    // back; with none, a few typed at once right after Stop.
    std::chrono::milliseconds keyInterval;
    friend void PrintTo(const TypingCase &value, std::ostream *out) { *out << value.name; }
};

// Types letters in turn, one key every `interval` as a user types, until ten keys after the
// tunnel gave the terminal back; returns what it typed.
QString typeThroughTheHandover(HostedTab &tab, std::chrono::milliseconds interval)
{
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    QString typed;
    int keysOnceBack = 0;
    QTimer pace;
    QObject::connect(&pace, &QTimer::timeout, [&] {
        if (!statusOf(tab))
            ++keysOnceBack;
        const QString key = letters.at(typed.size() % letters.size());
        tab.type(key);
        typed += key;
        if (keysOnceBack == 10)
            pace.stop();
    });
    pace.start(interval);
    if (!QTest::qWaitFor([&] { return !pace.isActive(); }, 120000))
        ADD_FAILURE() << "the tunnel never gave the terminal back while keys were typed";
    return typed;
}

class SessionTunnelTypingDuringStopTest : public ::testing::TestWithParam<TypingCase> {};

// Keys typed right after Stop, while the tunnel still holds the terminal, wait for the shell and
// reach it before the keys typed once it is back: the line runs once, whole, in order, and no
// frame or report of the shell's shows as text.
TEST_P(SessionTunnelTypingDuringStopTest, TheLineRunsOnceWholeAndInOrder)
{
    const TypingCase &typing = GetParam();
    if (!isInstalled(typing.shell))
        GTEST_SKIP() << shellName(typing.shell).toStdString() << " is not installed";
    TargetServer target;
    TunnelFactory bridges{typing.withBuilds};
    ShellTab shellTab(typing.shell, bridges.make(), typing.linkBytesPerSecond);
    HostedTab &tab = *shellTab.tab;
    ASSERT_TRUE(shellTab.waitForPrompt()) << describe(tab).toStdString();
    QTemporaryDir work;
    const QString written = work.filePath(QStringLiteral("written"));
    ASSERT_EQ(tab.session->startSessionTunnel({QStringLiteral("web"), QStringLiteral("127.0.0.1"), target.port(), TestPorts::forServer()}),
              std::nullopt);
    ASSERT_TRUE(waitForPhase(tab, SessionTunnelPhase::running)) << describe(tab).toStdString();

    SessionTunnelInspectorView inspector(tab.session.get(), tab.settings.preferences, [] {});
    inspector.show();
    QTest::mouseClick(inspector.stopButton(), Qt::LeftButton);
    // Typed at once, one key after another: the stop cannot have ended before the last.
    QString line = QStringLiteral("MARK-");
    tab.type(QStringLiteral("echo ") + line);
    ASSERT_TRUE(statusOf(tab)) << "the keys were typed while the tunnel held the terminal";
    if (typing.keyInterval > 0ms) {
        line += typeThroughTheHandover(tab, typing.keyInterval);
        ASSERT_FALSE(statusOf(tab)) << describe(tab).toStdString();
    } else {
        line += QStringLiteral("abcdefghijklm");
        tab.type(QStringLiteral("abcdefghijklm"));
        ASSERT_TRUE(waitFor([&] { return !statusOf(tab); })) << describe(tab).toStdString();
    }
    tab.type(QStringLiteral("-0123456789 >> ") + written);
    tab.press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return QFileInfo(written).size() > 0; })) << describe(tab).toStdString();
    ASSERT_TRUE(shellTab.runAndSee(QStringLiteral("echo done-$((2*3))"), QStringLiteral("done-6"))) << describe(tab).toStdString();

    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(file.readAll()), line + QStringLiteral("-0123456789\n"));
    const QString screen = tab.view()->bufferText();
    EXPECT_FALSE(screen.contains(QStringLiteral("not found"))) << screen.toStdString();
    EXPECT_FALSE(screen.contains(QStringLiteral("context="))) << screen.toStdString();
    EXPECT_FALSE(screen.contains(bridges.tokens.last())) << screen.toStdString();
    EXPECT_FALSE(screen.contains(QStringLiteral("\"type\""))) << screen.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Shells, SessionTunnelTypingDuringStopTest,
    ::testing::Values(TypingCase{"BashThatReportsItsPrompt", Shell::bash, 0, true, 0ms},
                      TypingCase{"BashAt64KBs", Shell::bash, 65536, true, 0ms},
                      TypingCase{"BashAt64KBsOneKeyEvery40ms", Shell::bash, 65536, true, 40ms},
                      TypingCase{"BusyboxAt3KBsWithTheScript", Shell::busybox, 3000, false, 0ms}),
    [](const ::testing::TestParamInfo<TypingCase> &info) { return std::string(info.param.name); });

class SessionTunnelLoaderFailureTest : public ::testing::TestWithParam<Shell> {};

// A temporary folder that cannot be written (as a startup file that sets TMPDIR makes it): the
// loader cannot make the helper's file. The start ends at once with that reason and the shell
// has its terminal back, in either shell.
TEST_P(SessionTunnelLoaderFailureTest, EndsTheStartWithItsReasonAndTheShellIsBack)
{
    if (!isInstalled(GetParam()))
        GTEST_SKIP() << shellName(GetParam()).toStdString() << " is not installed";
    TunnelFactory bridges;
    ShellTab shellTab(GetParam(), bridges.make());
    HostedTab &tab = *shellTab.tab;
    ASSERT_TRUE(shellTab.waitForPrompt()) << describe(tab).toStdString();
    ASSERT_TRUE(shellTab.runAndSee(QStringLiteral("export TMPDIR=/nonexistent; echo set-$((1+1))"), QStringLiteral("set-2")));

    ASSERT_EQ(tab.session->startSessionTunnel({QStringLiteral("web"), QStringLiteral("127.0.0.1"), 9, TestPorts::forServer()}),
              std::nullopt);
    ASSERT_TRUE(waitForEndWith(tab, L10n::string(QStringLiteral("session_tunnel.error.loader.temporary_file"))))
        << describe(tab).toStdString();
    EXPECT_TRUE(waitFor([&] { return processesNaming(bridges.tokens.last()).isEmpty(); }));
    ASSERT_TRUE(shellTab.runAndSee(QStringLiteral("echo back-$((3+4))"), QStringLiteral("back-7"))) << describe(tab).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shells, SessionTunnelLoaderFailureTest, ::testing::Values(Shell::bash, Shell::busybox),
                         [](const ::testing::TestParamInfo<Shell> &info) { return shellName(info.param).toStdString(); });

// A helper that cannot answer (stopped on the remote side) keeps the terminal past the stop's
// grace and its interrupt, and the mask says so; a second Stop gives the terminal back at once,
// saying that the remote side may still hold it. Once the helper goes on, the interrupt that
// waited for it ends it, and the shell takes commands again.
TEST(SessionTunnelStopAgainTest, ASecondStopGivesTheTerminalBackFromAHelperThatDoesNotAnswer)
{
    TargetServer target;
    TunnelFactory bridges;
    bridges.options.stopGrace = 1s;
    ShellTab shellTab(Shell::bash, bridges.make());
    HostedTab &tab = *shellTab.tab;
    ASSERT_TRUE(shellTab.waitForPrompt());
    const quint16 localPort = runningTunnel(tab, QStringLiteral("web"), target.port());
    ASSERT_NE(localPort, 0) << describe(tab).toStdString();
    const qint64 helper = helperProcess(bridges.tokens.last());
    ASSERT_GT(helper, 0);
    ::kill(static_cast<pid_t>(helper), SIGSTOP);

    SessionTunnelInspectorView inspector(tab.session.get(), tab.settings.preferences, [] {});
    inspector.show();
    QTest::mouseClick(inspector.stopButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] {
        const std::optional<SessionTunnelStatus> status = statusOf(tab);
        return status && status->notice == L10n::string(QStringLiteral("session_tunnel.notice.remote_busy"));
    })) << describe(tab).toStdString();
    EXPECT_EQ(statusOf(tab)->phase, SessionTunnelPhase::stopping);
    QTest::mouseClick(inspector.stopButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForEndWith(tab, L10n::string(QStringLiteral("session_tunnel.error.remote_unconfirmed"))))
        << describe(tab).toStdString();
    EXPECT_FALSE(isLoopbackPortListening(localPort));

    ::kill(static_cast<pid_t>(helper), SIGCONT);
    EXPECT_TRUE(waitFor([&] { return processesNaming(bridges.tokens.last()).isEmpty(); }));
    ASSERT_TRUE(shellTab.runAndSee(QStringLiteral("echo back-$((3+4))"), QStringLiteral("back-7"))) << describe(tab).toStdString();
}

struct SlowStartCase {
    const char *name;
    int linkBytesPerSecond;
    std::chrono::milliseconds startLimit;
    friend void PrintTo(const SlowStartCase &value, std::ostream *out) { *out << value.name; }
};

class SessionTunnelSlowStartTest : public ::testing::TestWithParam<SlowStartCase> {};

// The helper takes longer to cross the link than the start limit (some 200 s at 3 KB/s against
// 3 minutes; 9 s at 64 KB/s against 4): the limit counts from the last block the remote host
// took, so the start goes on while the upload moves, and the tunnel then carries a file.
TEST_P(SessionTunnelSlowStartTest, AStartWhoseUploadKeepsMovingOutlastsTheLimit)
{
    const SlowStartCase &slow = GetParam();
    TargetServer target;
    const QString file = target.addFile(QStringLiteral("f.bin"), 20000, 7);
    TunnelFactory bridges;
    bridges.options.startTimeout = slow.startLimit;
    ShellTab shellTab(Shell::dash, bridges.make(), slow.linkBytesPerSecond);
    HostedTab &tab = *shellTab.tab;
    ASSERT_TRUE(shellTab.waitForPrompt()) << describe(tab).toStdString();
    const quint16 localPort = TestPorts::forServer();
    ASSERT_EQ(tab.session->startSessionTunnel({QStringLiteral("web"), QStringLiteral("127.0.0.1"), target.port(), localPort}),
              std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const std::optional<SessionTunnelStatus> status = statusOf(tab);
        return status && status->phase != SessionTunnelPhase::starting;
    }, 480000)) << describe(tab).toStdString();
    ASSERT_EQ(statusOf(tab)->phase, SessionTunnelPhase::running) << describe(tab).toStdString();
    QTemporaryDir work;
    EXPECT_EQ(downloadThrough(localPort, QStringLiteral("f.bin"), work.filePath(QStringLiteral("f"))), file);
}

INSTANTIATE_TEST_SUITE_P(
    Links, SessionTunnelSlowStartTest,
    ::testing::Values(SlowStartCase{"At64KBsAgainstFourSeconds", 65536, 4s}, SlowStartCase{"At3KBsAgainstThreeMinutes", 3000, 180s}),
    [](const ::testing::TestParamInfo<SlowStartCase> &info) { return std::string(info.param.name); });

}  // namespace
