#include "platform/L10n.h"
#include "sidebar/LocalServiceScanner.h"

#include "FakeLsof.h"
#include "LocalListeners.h"
#include "SidebarTestPrinters.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

using Failure = LocalServiceScanner::ScanOutcome::Failure;
// In milliseconds. A wait ends as soon as its condition holds, so only a failing test takes this
// long.
constexpr int patience = 30000;

LocalServiceScanner::ScanOutcome scanWith(const FakeLsof &lsof, std::chrono::milliseconds timeout = LocalServiceScanner::runTimeout)
{
    return LocalServiceScanner::scan(lsof.path(), timeout);
}

// The first script answers the run that lists sockets, the second the run that lists directories.
// Process 300 appears three times in the listing but once in "-p 20,300", which is also in
// ascending order rather than lsof's.
TEST(LocalServiceScan, RunsLsofTwiceWithTheArgumentsAndJoinsDirectoriesAndServices)
{
    const FakeLsof lsof(QStringLiteral("printf 'p300\\ncnode\\nPTCP\\nn127.0.0.1:5173\\np20\\ncpostgres\\nn*:5432\\n"
                                       "p300\\ncnode\\nn[::1]:5173\\np300\\ncnode\\nn*:47999\\n'"),
                        QStringLiteral("printf 'p20\\nn/var/lib/postgresql\\np300\\nn/home/ana/app\\n'"));
    const LocalServiceScanner::ScanOutcome outcome = scanWith(lsof);
    // An assertion that stops the test, like the one on the size below, since the rows are then
    // read by index.
    ASSERT_EQ(outcome.failure, Failure::none);
    EXPECT_EQ(lsof.runs(), (QStringList{"-nP -iTCP -sTCP:LISTEN -F pcPn", "-nP -a -d cwd -F pn -p 20,300"}));
    ASSERT_EQ(outcome.ports.size(), 4);
    // Rows come by port: 5173 twice in lsof's order, then 5432, then 47999. The directory of 300
    // is joined to each of its rows.
    EXPECT_EQ(outcome.ports[0].endpoint, "127.0.0.1:5173");
    EXPECT_EQ(outcome.ports[0].serviceName, QStringLiteral("vite"));
    EXPECT_EQ(outcome.ports[0].workingDirectory, QStringLiteral("/home/ana/app"));
    EXPECT_EQ(outcome.ports[1].endpoint, "[::1]:5173");
    EXPECT_EQ(outcome.ports[2].command, "postgres");
    EXPECT_EQ(outcome.ports[2].serviceName, QStringLiteral("postgres"));
    EXPECT_EQ(outcome.ports[2].workingDirectory, QStringLiteral("/var/lib/postgresql"));
    EXPECT_EQ(outcome.ports[3].port, 47999);
    EXPECT_EQ(outcome.ports[3].serviceName, std::nullopt);
}

struct OutcomeCase {
    const char *name;
    // Shell code for the run that lists sockets; directoryRun is the same for the second run.
    const char *listingRun;
    const char *directoryRun;
    Failure failure;
    const char *description;
    qsizetype portCount;
    // Checked on the first row only, so it has no effect in cases that expect no rows.
    bool withDirectory;
    // 1 where the listing gives no rows: without process IDs there is nothing to look up, and the
    // second run is left out.
    int runCount;
};

class LsofOutcome : public ::testing::TestWithParam<OutcomeCase>
{
};

TEST_P(LsofOutcome, IsPublishedAsThePartSays)
{
    const OutcomeCase &c = GetParam();
    const FakeLsof lsof(QString::fromUtf8(c.listingRun), QString::fromUtf8(c.directoryRun));
    const LocalServiceScanner::ScanOutcome outcome = scanWith(lsof);
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(outcome.failureDescription, QString::fromUtf8(c.description));
    EXPECT_EQ(outcome.ports.size(), c.portCount);
    // first() needs a list that is not empty.
    if (!outcome.ports.isEmpty()) {
        EXPECT_EQ(outcome.ports.first().workingDirectory.has_value(), c.withDirectory);
    }
    EXPECT_EQ(lsof.runs().size(), c.runCount);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LsofOutcome,
    ::testing::Values(
        // How lsof says that nothing listens: status 1 and no output at all.
        OutcomeCase{"nothingListens", "exit 1", "exit 0", Failure::none, "", 0, false, 1},
        OutcomeCase{"anErrorOnStandardErrorIsTheMessage", "printf '  lsof: no pwd entry for UID 1000\\n\\n' >&2; exit 1",
                    "exit 0", Failure::failed, "lsof: no pwd entry for UID 1000", 0, false, 1},
        OutcomeCase{"anErrorThatIsNotUtf8CountsAsNothing", "printf '\\xff\\xfe' >&2; exit 1", "exit 0", Failure::none, "", 0,
                    false, 1},
        OutcomeCase{"aFailingRunWithOutputIsRead", "printf 'p5\\ncx\\nn*:80\\n'; echo warning >&2; exit 1",
                    "printf 'p5\\nn/srv\\n'", Failure::none, "", 1, true, 2},
        OutcomeCase{"outputThatIsNotUtf8CountsAsEmpty", "printf 'p5\\ncx\\xff\\nn*:80\\n'", "exit 0", Failure::none, "", 0,
                    false, 1},
        // One process whose directory cannot be read fails the whole second run.
        OutcomeCase{"aFailedDirectoryRunLeavesNoDirectories", "printf 'p5\\ncx\\nn*:80\\n'", "printf 'p5\\nn/srv\\n'; exit 1",
                    Failure::none, "", 1, false, 2},
        OutcomeCase{"aCrashedDirectoryRunLeavesNoDirectories", "printf 'p5\\ncx\\nn*:80\\n'", "kill -SEGV $$",
                    Failure::none, "", 1, false, 2},
        OutcomeCase{"aTruncatedRunYieldsTheRowsItCanRead",
                    "printf 'p5\\ncx\\nn*:80\\np6\\ncy\\nn127.0.0.1:44'; kill -KILL $$", "exit 0", Failure::none, "", 2, false,
                    2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LocalServiceScan, AMissingOrUnrunnableLsofIsLsofUnavailable)
{
    QTemporaryDir folder;
    EXPECT_EQ(LocalServiceScanner::scan(folder.filePath(QStringLiteral("missing"))).failure, Failure::lsofUnavailable);
    EXPECT_EQ(LocalServiceScanner::scan(QString()).failure, Failure::lsofUnavailable);
    // This file exists but is not made executable, unlike the one in the next test.
    TestFiles::write(folder.filePath(QStringLiteral("plain")), "#!/bin/sh\n");
    EXPECT_EQ(LocalServiceScanner::scan(folder.filePath(QStringLiteral("plain"))).failure, Failure::lsofUnavailable);
    // A folder usually has its execute bits set, so the permission alone must not make it count as
    // a program.
    EXPECT_EQ(LocalServiceScanner::scan(folder.path()).failure, Failure::lsofUnavailable);
}

TEST(LocalServiceScan, AProgramThatCannotStartFailsWithTheSystemsReason)
{
    QTemporaryDir folder;
    // Executable, but no program the system can run.
    const QString broken = folder.filePath(QStringLiteral("lsof"));
    TestFiles::write(broken, "#!/nonexistent/interpreter\n");
    // With the execute bit set the file passes for a program, so the error comes from starting it
    // and the result is failed, not lsofUnavailable.
    QFile::setPermissions(broken, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const LocalServiceScanner::ScanOutcome outcome = LocalServiceScanner::scan(broken);
    EXPECT_EQ(outcome.failure, Failure::failed);
    // The wording is the system's and differs between machines, so only its presence is checked.
    EXPECT_FALSE(outcome.failureDescription.isEmpty());
}

TEST(LocalServiceScan, ARunThatDoesNotEndInTimeIsEndedAndReported)
{
    // With exec the sleep takes the shell's place, so ending that process ends the sleep as well
    // and leaves no child behind.
    const FakeLsof lsof(QStringLiteral("exec sleep 30"));
    QElapsedTimer clock;
    clock.start();
    const LocalServiceScanner::ScanOutcome outcome = scanWith(lsof, std::chrono::milliseconds(400));
    EXPECT_EQ(outcome.failure, Failure::timedOut);
    // Well below the 30 seconds of the sleep, so a scan that waited for the program to end by
    // itself would fail here.
    EXPECT_LT(clock.elapsed(), 10000);
    // An outcome that holds nothing but the kind of failure is enough for errorText; the 15 in the
    // message is not taken from the 400 ms above.
    LocalServiceScanner::ScanOutcome timedOut;
    timedOut.failure = Failure::timedOut;
    EXPECT_EQ(LocalServiceScanner::errorText(timedOut), L10n::format(QStringLiteral("task_panel.error_lsof_timeout"), 15));
}

// A program blocks when it writes to a full pipe. The script fills standard error first, so a scan
// that read standard output to its end before the other pipe would wait until its timeout.
TEST(LocalServiceScan, MuchOutputOnBothPipesNeverStallsTheRun)
{
    // 6 MB on standard error and 3000 sockets on standard output, far past a pipe's buffer.
    const FakeLsof lsof(QStringLiteral("head -c 6000000 /dev/zero | tr '\\0' e >&2\n"
                                       "for i in $(seq 1 3000); do printf 'p%d\\nccmd\\nn127.0.0.1:%d\\n' $((i + 100)) $((i + 20000)); done"),
                        QStringLiteral("exit 0"));
    const LocalServiceScanner::ScanOutcome outcome = scanWith(lsof, std::chrono::milliseconds(20000));
    ASSERT_EQ(outcome.failure, Failure::none);
    EXPECT_EQ(outcome.ports.size(), 3000);
}

class ScannerObject : public ::testing::Test
{
protected:
    bool waitForScanEnd(LocalServiceScanner &scanner)
    {
        // qWaitFor keeps the event loop running, which a plain sleep would not; the scanner needs
        // it to receive its result. Gives false once patience has run out.
        return QTest::qWaitFor([&scanner] { return !scanner.isScanning(); }, patience);
    }
};

TEST_F(ScannerObject, PublishesScanningThenTheResultAndIgnoresARefreshWhileScanning)
{
    // The 0.3 seconds keep the first scan running while refresh() is called twice more.
    const FakeLsof lsof(QStringLiteral("sleep 0.3; printf 'p5\\ncx\\nn*:80\\n'"), QStringLiteral("printf 'p5\\nn/srv\\n'"));
    LocalServiceScanner scanner(lsof.path());
    // Connected before the first refresh(), so that the signal for the start of the scan is
    // counted too.
    QSignalSpy changes(&scanner, &LocalServiceScanner::changed);
    EXPECT_FALSE(scanner.isScanning());
    EXPECT_FALSE(scanner.updatedAt());
    scanner.refresh();
    EXPECT_TRUE(scanner.isScanning());
    scanner.refresh();
    scanner.refresh();
    ASSERT_TRUE(waitForScanEnd(scanner));
    // One scan is two runs, the listing and the directories. Had the extra calls started or queued
    // scans, there would be more.
    EXPECT_EQ(lsof.runs().size(), 2);
    ASSERT_EQ(scanner.ports().size(), 1);
    EXPECT_EQ(scanner.ports().first().workingDirectory, QStringLiteral("/srv"));
    EXPECT_TRUE(scanner.errorMessage().isEmpty());
    ASSERT_TRUE(scanner.updatedAt());
    EXPECT_LE(qAbs(scanner.updatedAt()->secsTo(QDateTime::currentDateTime())), 5);
    // One signal when scanning starts and one when the result is in; the ignored calls send none.
    EXPECT_EQ(changes.size(), 2);
}

TEST_F(ScannerObject, AFailureKeepsThePortsAndTheTimeAndTheNextRefreshClearsIt)
{
    QTemporaryDir folder;
    const QString mode = folder.filePath(QStringLiteral("mode"));
    TestFiles::write(mode, "ok");
    // The script looks at the mode file each time it runs, so one scanner sees the same lsof
    // succeed, fail and succeed again.
    const FakeLsof lsof(QStringLiteral("if grep -q ok '%1'; then printf 'p5\\ncx\\nn*:80\\n'; "
                                       "else echo 'lsof: status error' >&2; exit 1; fi").arg(mode));
    LocalServiceScanner scanner(lsof.path());
    scanner.refresh();
    ASSERT_TRUE(waitForScanEnd(scanner));
    ASSERT_EQ(scanner.ports().size(), 1);
    // Kept to show that the failed scan below leaves the time of the last good one unchanged.
    const std::optional<QDateTime> firstUpdate = scanner.updatedAt();

    TestFiles::write(mode, "fail");
    scanner.refresh();
    ASSERT_TRUE(waitForScanEnd(scanner));
    EXPECT_EQ(scanner.errorMessage(), "lsof: status error");
    EXPECT_EQ(scanner.ports().size(), 1);
    EXPECT_EQ(scanner.updatedAt(), firstUpdate);

    TestFiles::write(mode, "ok");
    scanner.refresh();
    // Checked before waiting: the old message goes when the new scan starts, not when it succeeds.
    EXPECT_TRUE(scanner.errorMessage().isEmpty());
    ASSERT_TRUE(waitForScanEnd(scanner));
    EXPECT_TRUE(scanner.errorMessage().isEmpty());
}

TEST_F(ScannerObject, AMissingLsofShowsItsOwnMessageNotAnEmptySuccess)
{
    QTemporaryDir folder;
    LocalServiceScanner scanner(folder.filePath(QStringLiteral("lsof")));
    scanner.refresh();
    ASSERT_TRUE(waitForScanEnd(scanner));
    EXPECT_EQ(scanner.errorMessage(), L10n::string(QStringLiteral("task_panel.error_lsof_unavailable")));
    // Only a scan that worked sets the time, so it stays unset here.
    EXPECT_FALSE(scanner.updatedAt());
}

TEST_F(ScannerObject, AScannerDestroyedWhileItScansGetsNoResultAndBlocksNothing)
{
    // lsof runs until the test lets it end: a scanner whose end waited for the scan would wait
    // for the scan's timeout.
    QTemporaryDir folder;
    const QString release = folder.filePath(QStringLiteral("release"));
    // The loop ends once the release file exists, and the script then prints its row. Later runs
    // find the file already there and answer at once.
    const FakeLsof lsof(QStringLiteral("while [ ! -e '%1' ]; do sleep 0.02; done; printf 'p5\\ncx\\nn*:80\\n'").arg(release));
    QElapsedTimer clock;
    {
        LocalServiceScanner scanner(lsof.path());
        scanner.refresh();
        // Makes sure that lsof is really running when the scanner is destroyed, not just about to
        // be started.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !lsof.runs().isEmpty(); }, patience));
        // Started as the last step in the block, so that it measures little more than the
        // scanner's destructor.
        clock.start();
    }
    EXPECT_LT(clock.elapsed(), std::chrono::milliseconds(LocalServiceScanner::runTimeout).count() / 2);
    // Must come before the wait for the next scanner, whose scan cannot begin until the first lsof
    // has ended.
    TestFiles::write(release, "");
    // The next scanner's scan waits behind the first one on the shared thread.
    LocalServiceScanner next(lsof.path());
    next.refresh();
    ASSERT_TRUE(waitForScanEnd(next));
    EXPECT_EQ(next.ports().size(), 1);
}

// A scan still running when the application quits ends with the application object, before
// main returns and the tables the scan reads are destroyed.
TEST(LocalServiceScannerExit, AScanRunningAtQuitEndsWithTheApplicationObject)
{
    QTemporaryDir folder;
    const QString pidFile = folder.filePath(QStringLiteral("lsof.pid"));
    // exec keeps the process ID, so the number written by echo is also that of the sleep. The line
    // break from echo tells the probe that the number is complete.
    const FakeLsof lsof(QStringLiteral("echo $$ > '%1'; exec sleep 600").arg(pidFile));
    QProcess probe;
    // A process of its own, because the test needs an application object that quits and is
    // destroyed while a scan runs.
    probe.start(TestEnvironment::binaryPath(QStringLiteral("local_service_scanner_exit_probe")), {lsof.path(), pidFile});
    // Longer than the probe's own limit of 60 seconds, after which it exits with 3 if the ID file
    // was never complete.
    ASSERT_TRUE(probe.waitForFinished(120000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    EXPECT_EQ(probe.readAllStandardOutput().trimmed().toStdString(), "ended");
    const pid_t left = pid_t(TestFiles::read(pidFile).trimmed().toLongLong());
    // Signal 0 only asks whether the process exists. The test for a positive number matters
    // because kill() takes 0 and negative values as process groups. This keeps a sleep of 600
    // seconds from outliving a failed test.
    if (left > 0 && ::kill(left, 0) == 0)
        ::kill(left, SIGKILL);
}

// The real lsof of this machine, with real listeners: python's http.server and nc.
TEST_F(ScannerObject, RealListenersAppearWithTheirPidsDirectoriesAndServices)
{
    LocalListeners listeners;
    const LocalListeners::Listener http = listeners.startHttpServer();
    const LocalListeners::Listener nc = listeners.startNetcat();
    // A listener that could not be started has process ID 0.
    ASSERT_GT(http.pid, 0);
    ASSERT_GT(nc.pid, 0);
    LocalServiceScanner scanner;
    ASSERT_FALSE(LocalServiceScanner::defaultLsofProgram().isEmpty());
    // Gives a copy of the row, which stays valid when a later scan replaces the scanner's list.
    const auto find = [&scanner](const LocalListeners::Listener &listener) -> std::optional<LocalListeningPort> {
        for (const LocalListeningPort &port : scanner.ports())
            if (port.port == listener.port)
                return port;
        return std::nullopt;
    };
    // A listener of another test that ends between lsof's two runs leaves the whole scan
    // without working directories (lsof then ends with status 1), so scans are repeated until
    // one has them.
    const auto withDirectory = [&find](const LocalListeners::Listener &listener) {
        const std::optional<LocalListeningPort> port = find(listener);
        return port && port->workingDirectory;
    };
    // The condition is tried again and again while events are handled. It starts a scan only when
    // none is running: the first pass finds no rows and begins one, and later passes either accept
    // its result or scan again.
    const bool found = QTest::qWaitFor(
        [&] {
            if (!scanner.isScanning()) {
                if (withDirectory(http) && withDirectory(nc))
                    return true;
                scanner.refresh();
            }
            return false;
        },
        patience);
    ASSERT_TRUE(found) << scanner.errorMessage().toStdString();
    // The wait succeeded only because both rows were found, so the optionals here and below hold a
    // value.
    const LocalListeningPort web = *find(http);
    EXPECT_EQ(web.pid, http.pid);
    // Only the start is compared, since the command may carry a version number.
    EXPECT_TRUE(web.command.startsWith(QStringLiteral("python"))) << web.command.toStdString();
    EXPECT_EQ(web.endpoint, QStringLiteral("127.0.0.1:%1").arg(http.port));
    EXPECT_EQ(web.workingDirectory, http.directory);
    const LocalListeningPort netcat = *find(nc);
    EXPECT_EQ(netcat.pid, nc.pid);
    EXPECT_EQ(netcat.command, QStringLiteral("nc"));
    EXPECT_EQ(netcat.workingDirectory, nc.directory);
    // The port is chosen at run time, so the expected name, or its absence, is looked up instead
    // of written here.
    EXPECT_EQ(netcat.serviceName, LocalServiceScanner::serviceName(nc.port, QStringLiteral("tcp")));
}

}  // namespace
