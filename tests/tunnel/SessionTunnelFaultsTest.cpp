// Session tunnels under faults, end to end in a real bash tab: Stop pressed at each step of
// the bootstrap, and a local client much slower than the remote end.
#include "TunnelEndToEnd.h"
#include "TestPorts.h"

#include "tunnel/views/SessionTunnelInspectorView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPushButton>

#include <atomic>

namespace {

// Bridges as the application makes them, whose Stop button (in the tab's inspector) is
// pressed right after the n-th piece the bridge types has gone to the terminal: 2 the probe,
// 3 the loader, 4 the payload.
class StopAtStep
{
public:
    StopAtStep(bool withBuilds, int step) : m_bridges(withBuilds), m_step(step) {}

    SessionTunnelBridging::Factory make()
    {
        return [this, inner = m_bridges.make()](const SessionTunnelConfiguration &configuration, const QString &token,
                                                SessionTunnelBridging::Callbacks callbacks) {
            tokens.append(token);
            auto typed = std::make_shared<std::atomic<int>>(0);
            // On the bridge's thread: the bytes are queued for the terminal first, the press
            // after them, before any answer of the remote shell can come back.
            callbacks.sendToRemote = [this, typed, send = callbacks.sendToRemote](const QByteArray &bytes) {
                send(bytes);
                if (++*typed == m_step)
                    QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { pressStop(); }, Qt::QueuedConnection);
            };
            return inner(configuration, token, std::move(callbacks));
        };
    }

    void pressStop()
    {
        ASSERT_TRUE(inspector && inspector->stopButton());
        QTest::mouseClick(inspector->stopButton(), Qt::LeftButton);
        ++presses;
    }

    QStringList tokens;
    std::unique_ptr<SessionTunnelInspectorView> inspector;
    int presses = 0;

private:
    TunnelFactory m_bridges;
    const int m_step;
};

struct StopCase {
    const char *name;
    bool withBuilds;
    int step;  // 0: once the tunnel runs
    friend void PrintTo(const StopCase &value, std::ostream *out) { *out << value.name; }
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
    QTemporaryDir work;
    const QString modesBefore = work.filePath(QStringLiteral("modes-before"));
    ASSERT_TRUE(shellTab.runAndSee(QStringLiteral("stty -g > %1; echo saved-$((40+2))").arg(modesBefore), QStringLiteral("saved-42")));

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
    const QString modesAfter = work.filePath(QStringLiteral("modes-after"));
    ASSERT_TRUE(shellTab.runAndSee(QStringLiteral("stty -g > %1; echo back-$((20+1))").arg(modesAfter), QStringLiteral("back-21")))
        << describe(tab).toStdString();
    ASSERT_TRUE(waitFor([&] { return QFile(modesAfter).size() > 0; }));
    QFile before(modesBefore);
    QFile after(modesAfter);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly) && after.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), after.readAll()) << "the terminal is left as it was found";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SessionTunnelStopTest,
    ::testing::Values(StopCase{"AfterTheProbe", true, 2}, StopCase{"WhileTheBuildsLoaderStarts", true, 3},
                      StopCase{"WhileTheBuildIsSent", true, 4}, StopCase{"OnceTheBuildRuns", true, 0},
                      StopCase{"WhileTheStubStarts", false, 3}, StopCase{"WhileTheScriptIsSent", false, 4},
                      StopCase{"OnceTheScriptRuns", false, 0}),
    [](const ::testing::TestParamInfo<StopCase> &info) { return std::string(info.param.name); });

TEST(SessionTunnelSlowClientTest, HoldsTheRemoteEndBackInsteadOfGrowingAndDeliversEveryByte)
{
    TargetServer target;
    ASSERT_NE(target.port(), 0);
    TunnelFactory bridges;
    ShellTab shellTab(Shell::bash, bridges.make());
    HostedTab &tab = *shellTab.tab;
    ASSERT_TRUE(shellTab.waitForPrompt()) << describe(tab).toStdString();
    const quint16 localPort = TestPorts::forServer();
    ASSERT_EQ(tab.session->startSessionTunnel({QStringLiteral("web"), QStringLiteral("127.0.0.1"), target.port(), localPort}),
              std::nullopt);
    ASSERT_TRUE(waitForPhase(tab, SessionTunnelPhase::running)) << describe(tab).toStdString();
    expectSlowClientHoldsTheTunnelBack(tab, target, localPort);
}

}  // namespace
