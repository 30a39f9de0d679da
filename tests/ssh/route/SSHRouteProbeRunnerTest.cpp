/*
 * Runs small shell commands through the probe runner and checks what comes back: exit status,
 * output, timeout, and which runs go unreported. Four of the tests go through runToEnd, which
 * starts a command, waits for finished and returns the run carried as the signal's second
 * argument. The last test watches the signal itself, because it starts runs under two keys and
 * expects a single report. Each test builds its own runner, and the waits spin the event loop that
 * delivers the report.
 */
#include "ssh/SSHRouteProbeRunner.h"

#include "TestProcesses.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace SSHRouteProbeRunnerTestCases {

constexpr int patienceMs = 60000;

// Runs the command under key 1 and waits for its report.
SSHRouteProbeRun runToEnd(SSHRouteProbeRunner &runner, const QString &command)
{
    QSignalSpy finished(&runner, &SSHRouteProbeRunner::finished);
    runner.start(1, command);
    // wait() counts only signals that arrive while it waits, so a report sent from within start()
    // would make it return false; the isEmpty() check accepts that case.
    if (!finished.wait(patienceMs) && finished.isEmpty()) {
        ADD_FAILURE() << "no report for " << command.toStdString();
        return {};
    }
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().at(0).toInt(), 1);
    return finished.first().at(1).value<SSHRouteProbeRun>();
}

TEST(SSHRouteProbeRunner, ReportsTheExitStatusAndBothOutputChannels)
{
    SSHRouteProbeRunner runner;
    const SSHRouteProbeRun run = runToEnd(runner, "printf 'out\\n'; printf 'err\\n' >&2; exit 3");
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_EQ(run.output, "out\nerr\n");
    EXPECT_FALSE(run.timedOut);
    EXPECT_FALSE(runner.isRunning());
}

// ssh asks for passwords and host keys on /dev/tty; a probe must never reach the terminal
// the application was started from, nor wait for input.
TEST(SSHRouteProbeRunner, ACommandHasNoTerminalNoInputAndEnglishMessages)
{
    SSHRouteProbeRunner runner;
    // cat would hang if input stayed open, so getting past it shows that input ends at once. The
    // subshell tries to open /dev/tty, which fails without a controlling terminal and leads to
    // "no-tty".
    const SSHRouteProbeRun run =
        runToEnd(runner, "cat; (exec 3</dev/tty) 2>/dev/null && echo tty || echo no-tty; "
                         "echo \"$SSH_ASKPASS_REQUIRE $LC_ALL\"; ls /nonexistent-route-probe 2>&1 | grep -c 'No such file'");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, "no-tty\nnever C.UTF-8\n1\n");
}

TEST(SSHRouteProbeRunner, ARunPastTheTimeoutIsKilledWithEverythingItStarted)
{
    QTemporaryDir folder;
    const QString pidFile = folder.filePath("pid");
    SSHRouteProbeRunner runner;
    runner.setTimeout(300);
    // The timeout is 300 milliseconds but both sleeps last 300 seconds, so neither can end by
    // itself. The background one writes its pid to a file, which lets the test look for it after
    // the run is killed.
    const SSHRouteProbeRun run = runToEnd(runner, "sleep 300 & echo $! > '" + pidFile + "'; echo started; sleep 300");
    EXPECT_TRUE(run.timedOut);
    EXPECT_FALSE(run.exitStatus);
    EXPECT_EQ(run.output, "started\n");
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const qint64 background = file.readAll().trimmed().toLongLong();
    ASSERT_GT(background, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !processIsAlive(background); }, patienceMs));
}

TEST(SSHRouteProbeRunner, AChattyRunKeepsItsBeginningAndItsEnd)
{
    SSHRouteProbeRunner runner;
    const SSHRouteProbeRun run =
        runToEnd(runner, "echo BEGIN; head -c 1000000 /dev/zero | tr '\\0' x; echo; echo END");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(run.output.startsWith("BEGIN\nxxx"));
    EXPECT_TRUE(run.output.endsWith("xxx\nEND\n"));
    EXPECT_TRUE(run.output.contains("\n[...]\n"));
    // The 7 is the length of the "\n[...]\n" marker between the two kept parts.
    EXPECT_LE(run.output.size(), 2 * SSHRouteProbeRunner::keptOutputBytes + 7);
}

TEST(SSHRouteProbeRunner, ACancelledOrReplacedRunIsNeverReported)
{
    SSHRouteProbeRunner runner;
    QSignalSpy finished(&runner, &SSHRouteProbeRunner::finished);
    runner.start(1, "sleep 300");
    runner.start(2, "sleep 300");
    EXPECT_TRUE(runner.isRunning(1));
    runner.cancel(1);
    EXPECT_FALSE(runner.isRunning(1));
    EXPECT_TRUE(runner.isRunning());
    // Starting again under a key replaces the run going under it.
    runner.start(2, "echo second");
    EXPECT_TRUE(finished.wait(patienceMs));
    // Gives a late report from a replaced or cancelled run the chance to arrive before the count
    // is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().at(0).toInt(), 2);
    EXPECT_EQ(finished.first().at(1).value<SSHRouteProbeRun>().output, "second\n");
    EXPECT_FALSE(runner.isRunning());
}

}  // namespace SSHRouteProbeRunnerTestCases
