// Session tunnels under faults, end to end in real shell tabs: Stop pressed at each step of the
// bootstrap, a start that ends while the helper crosses a slow link, and a local client much
// slower than the remote end.
#include "TunnelEndToEnd.h"
#include "TestPorts.h"

#include "platform/L10n.h"

#include <gtest/gtest.h>

#include <QFile>


namespace {

struct StopCase {
    const char *name;
    bool withBuilds;
    int step;  // 0: once the tunnel runs
    friend void PrintTo(const StopCase &value, std::ostream *out) { *out << value.name; }
};

// The terminal's modes as the shell sees them, saved before a tunnel and compared after it: the
// shell taking the command (and printing what only the shell computes) shows that it has the
// terminal again.
class ShellModes
{
public:
    bool save(ShellTab &shellTab)
    {
        return write(shellTab, QStringLiteral("before"), QStringLiteral("saved-$((40+2))"), QStringLiteral("saved-42"));
    }

    void expectUnchanged(ShellTab &shellTab)
    {
        ASSERT_TRUE(write(shellTab, QStringLiteral("after"), QStringLiteral("back-$((20+1))"), QStringLiteral("back-21")))
            << describe(*shellTab.tab).toStdString();
        ASSERT_TRUE(waitFor([&] { return QFile(m_work.filePath(QStringLiteral("after"))).size() > 0; }));
        QFile before(m_work.filePath(QStringLiteral("before")));
        QFile after(m_work.filePath(QStringLiteral("after")));
        ASSERT_TRUE(before.open(QIODevice::ReadOnly) && after.open(QIODevice::ReadOnly));
        EXPECT_EQ(before.readAll(), after.readAll()) << "the terminal is left as it was found";
    }

private:
    bool write(ShellTab &shellTab, const QString &name, const QString &echoed, const QString &seen)
    {
        return shellTab.runAndSee(QStringLiteral("stty -g > %1; echo %2").arg(m_work.filePath(name), echoed), seen);
    }

    QTemporaryDir m_work;
};

class SessionTunnelStopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(SessionTunnelStopTest, HandsTheShellBackAtItsPromptInItsModes)
{
    TargetServer target;
    ASSERT_NE(target.port(), 0);
    StopAtStep bridges(GetParam().withBuilds, GetParam().step);
    ShellTab shellTab(Shell::bash, bridges.make());
    HostedTab &tab = *shellTab.tab;
    ASSERT_TRUE(shellTab.waitForPrompt()) << describe(tab).toStdString();
    ShellModes modes;
    ASSERT_TRUE(modes.save(shellTab));

    const quint16 localPort = TestPorts::forServer();
    ASSERT_EQ(tab.session->startSessionTunnel({QStringLiteral("web"), QStringLiteral("127.0.0.1"), target.port(), localPort}),
              std::nullopt);
    bridges.inspector = std::make_unique<SessionTunnelInspectorView>(tab.session.get(), tab.settings.preferences, [] {});
    bridges.inspector->show();
    if (GetParam().step == 0) {
        ASSERT_TRUE(waitForPhase(tab, SessionTunnelPhase::running)) << describe(tab).toStdString();
        bridges.pressStop();
    }
    ASSERT_TRUE(waitFor([&] { return bridges.presses == 1; }));

    // The tunnel ends as a stop ends (no error), the listener and the remote side are gone,
    // and the shell takes commands again, in the modes it had.
    ASSERT_TRUE(waitFor([&] { return !tab.session->sessionTunnelStatus(); })) << describe(tab).toStdString();
    EXPECT_FALSE(isLoopbackPortListening(localPort));
    EXPECT_TRUE(waitFor([&] { return processesNaming(bridges.tokens.last()).isEmpty(); }));
    modes.expectUnchanged(shellTab);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SessionTunnelStopTest,
    ::testing::Values(StopCase{"AfterTheProbe", true, 2}, StopCase{"WhileTheBuildsLoaderStarts", true, 3},
                      StopCase{"WhileTheBuildIsSent", true, 4}, StopCase{"OnceTheBuildRuns", true, 0},
                      StopCase{"WhileTheStubStarts", false, 3}, StopCase{"WhileTheScriptIsSent", false, 4},
                      StopCase{"OnceTheScriptRuns", false, 0}),
    [](const ::testing::TestParamInfo<StopCase> &info) { return std::string(info.param.name); });

struct PacedCase {
    const char *name;
    bool withBuilds;
    // Stop is pressed as the payload starts to go out; else the link stalls once the upload
    // moves, and the start limit ends the start.
    bool pressStop;
    int linkBytesPerSecond;
    std::chrono::milliseconds startLimit;
    friend void PrintTo(const PacedCase &value, std::ostream *out) { *out << value.name; }
};

class SessionTunnelPacedLinkTest : public ::testing::TestWithParam<PacedCase> {};

// The start is ended while the loader reads the terminal as its payload: by Stop, or by the start
// limit when the link stalls (the limit counts from the last block taken, and its text names the
// upload). The loader must end, with the terminal restored, before the tab is the user's again,
// or every key typed would be read as payload.
TEST_P(SessionTunnelPacedLinkTest, AStartEndedDuringTheUploadHandsTheShellBack)
{
    const PacedCase &paced = GetParam();
    StopAtStep bridges(paced.withBuilds, paced.pressStop ? 4 : 0);
    bridges.options().startTimeout = paced.startLimit;
    // However slowly the end's word crosses the link, the loader's answer is waited for.
    bridges.options().stopGrace = std::chrono::seconds(40);
    ShellTab shellTab(Shell::dash, bridges.make(), paced.linkBytesPerSecond);
    HostedTab &tab = *shellTab.tab;
    ASSERT_TRUE(shellTab.waitForPrompt()) << describe(tab).toStdString();
    ShellModes modes;
    ASSERT_TRUE(modes.save(shellTab));

    ASSERT_EQ(tab.session->startSessionTunnel({QStringLiteral("web"), QStringLiteral("127.0.0.1"), 9, TestPorts::forServer()}),
              std::nullopt);
    bridges.inspector = std::make_unique<SessionTunnelInspectorView>(tab.session.get(), tab.settings.preferences, [] {});
    bridges.inspector->show();
    const QString token = bridges.tokens.last();

    // The tunnel ends as a stop or the time-out ends it, once the loader said it restored the
    // terminal, and nothing of it is left on the remote side.
    if (paced.pressStop) {
        ASSERT_TRUE(waitFor([&] { return !tab.session->sessionTunnelStatus(); })) << describe(tab).toStdString();
    } else {
        stallTheLinkDuringTheUpload(tab, bridges);
        ASSERT_TRUE(waitFor([&] {
            const std::optional<SessionTunnelStatus> status = tab.session->sessionTunnelStatus();
            return status && status->phase == SessionTunnelPhase::failed;
        })) << describe(tab).toStdString();
        const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(paced.startLimit).count();
        EXPECT_EQ(tab.session->sessionTunnelStatus()->errorMessage,
                  L10n::format(QStringLiteral("session_tunnel.error.start_timeout.upload"),
                               L10n::format(QStringLiteral("session_tunnel.duration.seconds"), seconds)));
    }
    EXPECT_EQ(bridges.presses, paced.pressStop ? 1 : 0);
    EXPECT_TRUE(waitFor([&] { return processesNaming(token).isEmpty(); })) << describe(tab).toStdString();
    modes.expectUnchanged(shellTab);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SessionTunnelPacedLinkTest,
    ::testing::Values(PacedCase{"StopWhileTheBuildCrosses", true, true, 32 * 1024, std::chrono::seconds(8)},
                      PacedCase{"TimeOutWhenTheLinkStallsAsTheBuildCrosses", true, false, 32 * 1024, std::chrono::seconds(8)},
                      PacedCase{"StopWhileTheScriptCrosses", false, true, 512, std::chrono::seconds(9)}),
    [](const ::testing::TestParamInfo<PacedCase> &info) { return std::string(info.param.name); });

TEST(SessionTunnelSlowClientTest, HoldsTheRemoteEndBackInsteadOfGrowingAndDeliversEveryByte)
{
    TargetServer target;
    ASSERT_NE(target.port(), 0);
    TunnelFactory bridges;
    ShellTab shellTab(Shell::bash, bridges.make());
    HostedTab &tab = *shellTab.tab;
    ASSERT_TRUE(shellTab.waitForPrompt()) << describe(tab).toStdString();
    const quint16 localPort = runningTunnel(tab, QStringLiteral("web"), target.port());
    ASSERT_NE(localPort, 0) << describe(tab).toStdString();
    expectSlowClientHoldsTheTunnelBack(tab, target, localPort);
}

}  // namespace
