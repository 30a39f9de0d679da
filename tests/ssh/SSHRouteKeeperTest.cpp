// The keeper of a shared connection's jump route, run as ssh runs a ProxyCommand (its streams
// are pipes to the ssh that uses the route), with a stand-in route that ignores hang-ups and
// starts a process of its own: the hang-up of its group ends nothing, and the route ends with
// everything it started once no one holds the other ends of the pipes, or when it ends itself,
// or when the keeper is asked to end.
#include "TestProcesses.h"
#include "ssh/SSHConfigMaterializer.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <functional>
#include <unistd.h>

namespace {

struct KeeperCase {
    const char *name;
    // What ends the route, given the keeper's process.
    std::function<void(QProcess &)> end;
    int keeperStatus;
};

void PrintTo(const KeeperCase &row, std::ostream *out) { *out << row.name; }

class SSHRouteKeeper : public ::testing::TestWithParam<KeeperCase>
{
};

TEST_P(SSHRouteKeeper, TheRouteOutlivesTheHangUpAndEndsWithEverythingItStarted)
{
    // A number no other process has on its command line.
    const QString child = QString::number(QRandomGenerator::global()->bounded(1000000, 9000000));
    QProcess keeper;
    // A group of its own, as the tab's ssh has, so its hang-up reaches no one else.
    keeper.setChildProcessModifier([] { ::setsid(); });
    keeper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The route answers each line, ends with 7 on "end", and at the end of its input lingers
    // as an ssh -W whose far end never closes does.
    keeper.start(SSHConfigMaterializer::routeKeeperExecutable(),
                 {QStringLiteral("/bin/bash"), QStringLiteral("-c"),
                  QStringLiteral("trap '' HUP; sleep %1 & while read line; do echo \"got $line\";"
                                 " if [ \"$line\" = end ]; then exit 7; fi; done; sleep 600")
                      .arg(child)});
    ASSERT_TRUE(keeper.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !livingProcessesWithArgument(child).isEmpty(); }, 60000));

    ::kill(-pid_t(keeper.processId()), SIGHUP);
    // The route still answers after the hang-up.
    keeper.write("ping\n");
    QByteArray answers;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        answers += keeper.readAllStandardOutput();
        return answers.contains("got ping") || keeper.state() != QProcess::Running;
    }, 60000));
    EXPECT_TRUE(answers.contains("got ping"));

    GetParam().end(keeper);
    ASSERT_TRUE(keeper.waitForFinished(60000));
    EXPECT_EQ(keeper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(keeper.exitCode(), GetParam().keeperStatus);
    EXPECT_TRUE(QTest::qWaitFor([&] { return livingProcessesWithArgument(child).isEmpty(); }, 60000))
        << "what the route started still runs";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, SSHRouteKeeper,
    ::testing::Values(KeeperCase{"NoOneHoldsTheRouteAnyMore", [](QProcess &keeper) { keeper.closeWriteChannel(); }, 255},
                      KeeperCase{"TheRouteEndsItself", [](QProcess &keeper) { keeper.write("end\n"); }, 7},
                      KeeperCase{"TheKeeperIsAskedToEnd",
                                 [](QProcess &keeper) { ::kill(pid_t(keeper.processId()), SIGTERM); }, 255}),
    [](const ::testing::TestParamInfo<KeeperCase> &info) { return std::string(info.param.name); });

}  // namespace
