/*
 * Runs real child processes, mostly bash scripts, on a PseudoTerminal and checks what passes in
 * each direction and how the child's end is reported. A typical test starts a script through
 * ChildRun and waits for its "ready" before acting, so that traps and terminal modes are in place
 * by then. Input goes in through write or writeReply, and the collected output, byte counts and
 * exit status are compared once the child has ended. What the terminal cannot tell about itself,
 * such as leftover processes, inherited signals or open descriptors, is read from /proc or asked
 * of the child's own tools.
 */
#include "pty/PseudoTerminal.h"

#include "PseudoTerminalTestSupport.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace terminal;
using namespace terminal::testing;

namespace {

// Processes of the group that are still alive (zombies are not), read from /proc so that the
// answer does not depend on whether the machine's init reaps orphans promptly.
int livingMembers(qint64 group)
{
    int count = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        // /proc also holds directories that are not processes, such as sys; only names that are
        // whole numbers pass.
        bool isPid = false;
        entry.toInt(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // A process can end between the listing and this open. It is then no longer alive, so it
        // is left out of the count.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // pid (comm) state ppid pgrp ...; comm may hold blanks and parentheses.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // The cut after the last parenthesis makes the state field 0, the parent 1 and the group
        // 2: "12 (a b) S 1 12 12" becomes "S 1 12 12", which counts for group 12.
        if (fields.size() > 2 && fields[2].toLongLong() == group && fields[0] != "Z")
            ++count;
    }
    return count;
}

}  // namespace

TEST(PseudoTerminal, DeliversTheChildsBytesExactly)
{
    struct Case {
        const char *script;
        QByteArray expected;
    };
    // The doubled backslashes leave the octal escapes to the shell's printf. The third expected
    // value states its length, 9, because it begins with a zero byte, which would end a plain C
    // string at once.
    const Case cases[] = {
        {"printf hello", "hello"},
        // The line discipline turns each line feed into CR LF on the way out.
        {"printf 'a\\nb\\n'", "a\r\nb\r\n"},
        {"printf '\\000\\033[31m\\377\\376\\r'", QByteArray("\0\x1b[31m\xff\xfe\r", 9)},
        {"printf 'caf\\303\\251 \\360\\237\\231\\202'", "caf\xc3\xa9 \xf0\x9f\x99\x82"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        ChildRun run;
        run.start(bash(QString::fromUtf8(c.script)));
        ASSERT_TRUE(run.waitForExit()) << failureContext(run).toStdString();
        // Compared as hex so that a failure shows control bytes and invalid UTF-8 legibly.
        EXPECT_EQ(run.output.toHex(' '), c.expected.toHex(' '));
        EXPECT_EQ(run.exit->exitCode, 0);
    }
}

TEST(PseudoTerminal, ChildSeesTheSizeItWasStartedWith)
{
    // Three ways a program can learn its size: stty asks the terminal, tput goes through terminfo,
    // and the ioctl also yields the pixel size, which is the last two of its four 16-bit fields.
    const QString script = QStringLiteral(
        "stty size; tput cols; tput lines; "
        "/usr/bin/python3 -c 'import fcntl, struct, termios; "
        "print(*struct.unpack(\"4H\", fcntl.ioctl(0, termios.TIOCGWINSZ, bytes(8)))[2:])'");
    const PseudoTerminal::WindowSize sizes[] = {{80, 24, 0, 0}, {132, 50, 1188, 900}, {20, 3, 160, 51}};
    for (const PseudoTerminal::WindowSize &size : sizes) {
        SCOPED_TRACE(size.columns);
        ChildRun run;
        run.start(bash(script), size);
        ASSERT_TRUE(run.waitForExit()) << failureContext(run).toStdString();
        // stty prints rows before columns, hence %2 ahead of %1. For {132, 50, 1188, 900} the
        // lines are "50 132", "132", "50" and "1188 900".
        const QByteArray expected = QStringLiteral("%2 %1\r\n%1\r\n%2\r\n%3 %4\r\n")
                                        .arg(size.columns)
                                        .arg(size.rows)
                                        .arg(size.pixelWidth)
                                        .arg(size.pixelHeight)
                                        .toUtf8();
        EXPECT_EQ(run.output, expected);
    }
}

TEST(PseudoTerminal, ChildIsToldOfEveryResize)
{
    // A bash trap would drop a second WINCH that arrives while its handler for the first still
    // runs; a Python handler only counts, and the loop reports the size the child sees.
    ChildRun run;
    run.start({QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), QStringLiteral(
                   "import fcntl, signal, struct, termios, time\n"
                   "count = [0]\n"
                   "signal.signal(signal.SIGWINCH, lambda *_: count.__setitem__(0, count[0] + 1))\n"
                   "print('ready', flush=True)\n"
                   "seen = 0\n"
                   "while True:\n"
                   "    time.sleep(0.05)\n"
                   "    if count[0] != seen:\n"
                   "        seen = count[0]\n"
                   "        rows, cols = struct.unpack('hh', fcntl.ioctl(0, termios.TIOCGWINSZ, bytes(4)))\n"
                   "        print('resized', rows, cols, flush=True)\n")},
               {}, standardEnvironment(), {}});
    ASSERT_TRUE(run.waitForOutput("ready"));
    ASSERT_TRUE(run.terminal->setWindowSize({100, 40, 800, 640}));
    // The second resize must wait for this report. Ordinary signals do not queue, so two resizes
    // in quick succession could reach the child as a single WINCH and the first size would never
    // be printed.
    EXPECT_TRUE(run.waitForOutput("resized 40 100")) << failureContext(run).toStdString();
    ASSERT_TRUE(run.terminal->setWindowSize({57, 13, 0, 0}));
    EXPECT_TRUE(run.waitForOutput("resized 13 57")) << failureContext(run).toStdString();
    run.terminal->terminate();
    EXPECT_TRUE(run.waitForExit());
}

TEST(PseudoTerminal, ReportsHowTheChildEnded)
{
    struct Case {
        const char *script;
        // Either an exit code or a signal is set, never both, in these cases; shellStatus folds
        // the two into the one number a shell would show in $?, for instance 128 + 15 = 143 for
        // SIGTERM.
        ProcessExitStatus expected;
        int shellStatus;
    };
    const Case cases[] = {
        {"exit 0", {0, std::nullopt}, 0},
        {"exit 3", {3, std::nullopt}, 3},
        {"kill -TERM $$", {std::nullopt, SIGTERM}, 128 + SIGTERM},
        {"kill -KILL $$", {std::nullopt, SIGKILL}, 128 + SIGKILL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        ChildRun run;
        run.start(bash(QString::fromUtf8(c.script)));
        ASSERT_TRUE(run.waitForExit());
        EXPECT_EQ(*run.exit, c.expected);
        EXPECT_EQ(run.exit->shellStatus(), c.shellStatus);
        EXPECT_FALSE(run.terminal->isRunning());
        // The end is announced once, not a second time when the terminal itself closes.
        EXPECT_EQ(run.finishedCount, 1);
    }
}

TEST(PseudoTerminal, LargeOutputIsDeliveredWholeBeforeTheEnd)
{
    constexpr qsizetype total = 8'000'000;
    ChildRun run;
    run.start(bash(QStringLiteral("head -c %1 /dev/zero | tr '\\0' x; exit 4").arg(total)));
    ASSERT_TRUE(run.waitForExit());
    // The output as it stood at the end is checked apart from the final output: the first shows
    // that nothing was still missing when the end was reported, the second that nothing followed
    // it.
    EXPECT_EQ(run.outputAtExit.size(), total);
    EXPECT_EQ(run.outputAtExit.count('x'), total);
    EXPECT_EQ(run.output.size(), total);
    EXPECT_EQ(run.exit->exitCode, 4);
    // However much is waiting, a single delivery stays within this bound.
    EXPECT_LE(run.largestChunk, PseudoTerminal::maxReadPerTurn);
}

TEST(PseudoTerminal, PacedOutputIsDeliveredWholeBeforeTheEnd)
{
    // The receiver has no room while the child writes and ends, so its output still waits in
    // the terminal when the end is known; then it makes room for a part of it at a time.
    constexpr qsizetype total = 8000;  // well within what the terminal holds
    constexpr qsizetype part = 1000;
    for (const bool bypassed : {true, false}) {
        SCOPED_TRACE(bypassed ? "handed to the bypass" : "handed on as dataReceived");
        ChildRun run;
        // Both counters are running totals: room is how many bytes have been allowed since the
        // start, not how many are free now. They are atomic so that the callbacks may run on a
        // thread other than the test's.
        std::atomic<qsizetype> received = 0;
        std::atomic<qsizetype> room = 0;
        // The bypass and the signal add to the same counter, so bytes handed on by both routes
        // would be counted twice and push the sum past the total.
        run.terminal->setOutputBypass([&](const QByteArray &bytes) {
            received += bytes.size();
            return OutputBypassResult::taken;
        });
        QObject::connect(run.terminal.get(), &PseudoTerminal::dataReceived,
                         [&](const QByteArray &bytes) { received += bytes.size(); });
        OutputPacing pacing;
        // Starts at 0 - 0, no room at all. After the first grant it is 1000 - 0, and it falls back
        // to 0 once those 1000 bytes have arrived.
        pacing.room = [&] { return room - received; };
        pacing.caughtUp = [] { return true; };
        run.terminal->setOutputPacing(std::move(pacing));
        run.terminal->setOutputBypassed(bypassed);
        run.start(bash(QStringLiteral("head -c %1 /dev/zero | tr '\\0' x").arg(total)));
        // Reaped: the terminal has been asked to hand on what it still holds.
        ASSERT_TRUE(waitUntil([&] { return ::kill(pid_t(run.pid), 0) != 0 && errno == ESRCH; }));
        while (!run.exit) {
            room += part;
            // The pacing callback is not told when room changes, so the terminal has to be
            // prompted after each grant.
            run.terminal->outputResumer()();
            // Eight grants of 1000 cover all 8000 bytes. If the end has not been reported by then,
            // a ninth raises room to 9000, which can never be filled, and only the check for the
            // exit ends that wait.
            ASSERT_TRUE(waitUntil([&] { return run.exit || received >= room; }));
        }
        EXPECT_EQ(received, total);
    }
}

TEST(PseudoTerminal, NumberedLinesArriveInOrderAndWholeBeforeTheEnd)
{
    // The terminal is read ahead on another thread; what the receiver sees must still be the
    // stream itself, every line once and in order, ending with the child's last words.
    constexpr int lines = 400000;
    ChildRun run;
    // With onlcr off the line discipline adds no carriage returns, so each line is the bare number
    // that seq printed.
    run.start(bash(QStringLiteral("stty -onlcr; seq 1 %1; printf done; exit 6").arg(lines)));
    ASSERT_TRUE(run.waitForExit());
    EXPECT_EQ(run.exit->exitCode, 6);
    ASSERT_TRUE(run.outputAtExit.endsWith("done")) << run.outputAtExit.right(200).toStdString();
    // Without the four letters of "done" the text ends in a line feed, which is where the extra
    // empty piece comes from.
    const QList<QByteArray> received = run.outputAtExit.chopped(4).split('\n');
    ASSERT_EQ(received.size(), lines + 1);  // the last line break leaves an empty piece
    for (int i = 0; i < lines; ++i)
        ASSERT_EQ(received[i].toInt(), i + 1) << "line " << i;
}

TEST(PseudoTerminal, WaitingOutputIsHandedOnAtOnceBeforeInput)
{
    // What the child wrote before the user's next key must reach the receivers before that
    // key is handled, whether the reading thread has got to it yet or not; the event loop
    // does not run here, so only deliverWaitingOutput can hand it on.
    const QString wrote = TestEnvironment::home() + QStringLiteral("/wrote");
    ChildRun run;
    // The file is created only after printf has written, so its existence proves that the bytes
    // are in the terminal. The cat keeps the child alive, so that no end of the child can bring
    // the output out instead.
    run.start(bash(QStringLiteral("printf 'written before'; : > \"$1\"; exec cat"), {QStringLiteral("bash"), wrote}));
    // Plain sleeps, at most 3000 times 10 ms or 30 s, because a wait that runs the event loop
    // could deliver the output early and prove nothing.
    for (int i = 0; i < 3000 && !QFile::exists(wrote); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(QFile::exists(wrote));
    EXPECT_TRUE(run.output.isEmpty());
    run.terminal->deliverWaitingOutput();
    EXPECT_EQ(run.output, "written before");
    run.terminal->terminate();
    ASSERT_TRUE(run.waitForExit());
    // Checked again after the end, since output already handed on must not be delivered a second
    // time.
    EXPECT_EQ(run.output, "written before");
}

TEST(PseudoTerminal, EndIsReportedWhileADescendantKeepsTheTerminalOpen)
{
    // A background job that survives the hangup keeps the terminal open, so the terminal
    // never reports EIO; the end must not wait for that job.
    ChildRun run;
    // An ignored signal stays ignored in the processes a shell starts, so the sleep outlives the
    // hangup. Its process id is printed because nothing else here would end it for ten minutes.
    run.start(bash(QStringLiteral("trap '' HUP; sleep 600 & echo \"started $!\"; exit 3")));
    ASSERT_TRUE(run.waitForExit());
    EXPECT_EQ(run.exit->exitCode, 3);
    const QList<QByteArray> words = run.outputAtExit.trimmed().split(' ');
    // Must hold before words[1] is used below as the process to kill.
    ASSERT_EQ(words.size(), 2) << failureContext(run).toStdString();
    EXPECT_EQ(words[0], "started");
    ::kill(static_cast<pid_t>(words[1].toLongLong()), SIGKILL);
}

TEST(PseudoTerminal, BigWriteLeavesTheEventLoopRunning)
{
    constexpr qsizetype total = 8 * 1024 * 1024;
    QByteArray data(total, Qt::Uninitialized);
    QRandomGenerator generator(20240611);
    // fillRange counts 32-bit numbers, not bytes: 8 MiB are 2097152 of them. The fixed seed gives
    // the same data on every run.
    generator.fillRange(reinterpret_cast<quint32 *>(data.data()), total / 4);
    const QString target = TestEnvironment::home() + QStringLiteral("/received");

    ChildRun run;
    // Raw and without echo, every byte value reaches the reader unchanged.
    run.start(bash(QStringLiteral("stty raw -echo; echo ready; head -c %1 > \"$1\"").arg(total),
                   {QStringLiteral("bash"), target}));
    ASSERT_TRUE(run.waitForOutput("ready"));

    int ticksWhileWriting = 0;
    QTimer ticker;
    // An interval of 0 fires on every pass of the event loop, so a tick seen while bytes are
    // pending shows that the loop turned during the transfer.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (run.terminal->pendingWriteBytes() > 0)
            ++ticksWhileWriting;
    });
    ticker.start();
    ASSERT_TRUE(run.terminal->write(data));
    // No event has been handled since the write, so this shows that it queued the data and
    // returned instead of blocking until the child had read it.
    EXPECT_GT(run.terminal->pendingWriteBytes(), 0);
    ASSERT_TRUE(run.waitForExit());
    ticker.stop();

    EXPECT_EQ(run.exit->exitCode, 0);
    EXPECT_EQ(run.written, total);
    EXPECT_GT(ticksWhileWriting, 0);
    QFile received(target);
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    EXPECT_TRUE(received.readAll() == data);
}

// A program that floods queries and reads nothing: the answers waiting for it stay bounded
// and the excess is dropped, while every byte the user typed still arrives, in order.
TEST(PseudoTerminal, AnswersWaitingForTheChildAreBoundedAndInputIsNot)
{
    const QString gate = TestEnvironment::home() + QStringLiteral("/gate");
    // Opening a fifo to read blocks until somebody opens it to write. That holds the script at its
    // read, with the terminal's input untouched, until the test opens the gate.
    ASSERT_EQ(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
    const QString target = TestEnvironment::home() + QStringLiteral("/received");

    ChildRun run;
    // Reads nothing until the test names how many bytes to take.
    run.start(bash(QStringLiteral("stty raw -echo; echo ready; read -r count < \"$1\"; head -c \"$count\" > \"$2\""),
                   {QStringLiteral("bash"), gate, target}));
    ASSERT_TRUE(run.waitForOutput("ready"));

    const QByteArray answer("\x1B[?62;22c");
    QByteArray expected;
    qint64 dropped = 0;
    qint64 largestPending = 0;
    // Only accepted answers are added to what the child should receive, so a refused answer that
    // was partly queued would show up as a difference at the end.
    const auto flood = [&](int answers) {
        for (int i = 0; i < answers; ++i) {
            if (run.terminal->writeReply(answer))
                expected += answer;
            else
                ++dropped;
            // Sampled after each answer, since a peak between two rounds would otherwise go
            // unnoticed.
            largestPending = std::max(largestPending, run.terminal->pendingReplyBytes());
        }
        QCoreApplication::processEvents();  // lets the terminal take what it can
    };
    // Returns nothing because ASSERT_TRUE can only be used in a void function; a failure leaves
    // this lambda, not the test.
    const auto type = [&](const QByteArray &input) {
        ASSERT_TRUE(run.terminal->write(input));
        expected += input;
    };
    // Typed input is mixed in between the floods, so that an answer overtaking a key, or a key
    // dropped along with the excess answers, changes the received bytes.
    for (int round = 0; round < 20; ++round) {
        flood(5000);
        type("typed " + QByteArray::number(round) + ";");
    }
    type(QByteArray(3 * PseudoTerminal::maxPendingReplyBytes, 'x'));  // a paste bigger than the bound
    flood(5000);

    EXPECT_GT(dropped, 0);
    EXPECT_LE(largestPending, PseudoTerminal::maxPendingReplyBytes);
    // The paste is 3 times the bound and the answers at most 1. The 4096 leaves space for the
    // typed pieces, which come to 10 * 8 + 10 * 9 = 170 bytes.
    EXPECT_LT(run.terminal->pendingWriteBytes(), 4 * PseudoTerminal::maxPendingReplyBytes + 4096)
        << "the queue holds the input and at most the bound of answers";
    QCoreApplication::processEvents();
    EXPECT_LT(run.written, expected.size()) << "bytes the terminal could not take yet are not reported as written";

    QFile fifo(gate);
    // The size is known only now, after the last answer was kept or dropped. Opening to write
    // waits for the script to reach its end of the fifo, and the line feed completes the line its
    // read expects.
    ASSERT_TRUE(fifo.open(QIODevice::WriteOnly));
    fifo.write(QByteArray::number(expected.size()) + "\n");
    fifo.close();
    ASSERT_TRUE(run.waitForExit()) << failureContext(run).constData();
    QFile received(target);
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    const QByteArray bytes = received.readAll();
    EXPECT_EQ(bytes.size(), expected.size());
    EXPECT_TRUE(bytes == expected) << "answers kept and input arrive in the order they were queued";
    EXPECT_EQ(run.written, expected.size());
    EXPECT_EQ(run.terminal->pendingReplyBytes(), 0);
}

TEST(PseudoTerminal, ReportsTheLineDisciplineModes)
{
    struct Case {
        const char *stty;
        bool canonical;
        bool echo;
    };
    // The flags are varied separately to show that each is read on its own. raw ends line mode but
    // leaves echo alone, so the last case has to name -echo as well.
    const Case cases[] = {
        {"sane", true, true},
        {"-echo", true, false},
        {"-icanon", false, true},
        {"raw -echo", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stty);
        ChildRun run;
        // The sleep keeps the child alive while its modes are read; once it has ended there are
        // none to report, as the last check requires.
        run.start(bash(QStringLiteral("stty %1; echo ready; sleep 60").arg(QString::fromUtf8(c.stty))));
        ASSERT_TRUE(run.waitForOutput("ready"));
        const auto modes = run.terminal->terminalModes();
        ASSERT_TRUE(modes.has_value());
        EXPECT_EQ(modes->canonical, c.canonical);
        EXPECT_EQ(modes->echo, c.echo);
        run.terminal->terminate();
        ASSERT_TRUE(run.waitForExit());
        EXPECT_FALSE(run.terminal->terminalModes().has_value());
    }
}

TEST(PseudoTerminal, EchoIsOffWhileReadSilentWaits)
{
    ChildRun run;
    run.start(bash(QStringLiteral("echo ready; read -s secret; echo \"got ${#secret}\"; read line; echo \"line $line\"")));
    ASSERT_TRUE(run.waitForOutput("ready"));
    // "ready" is printed before read -s changes the terminal, so the modes have to be polled.
    // Typing sooner could echo the text and fail the check on the output further down.
    ASSERT_TRUE(waitUntil([&] {
        const auto modes = run.terminal->terminalModes();
        return modes && modes->canonical && !modes->echo;
    }));
    run.terminal->write("hunter2\n");
    // The script prints only the length, which proves that the text arrived without bringing it
    // into the output. By then read has returned and put the echo back, so the modes can be
    // checked at once.
    ASSERT_TRUE(run.waitForOutput("got 7")) << failureContext(run).toStdString();
    const auto modes = run.terminal->terminalModes();
    ASSERT_TRUE(modes.has_value());
    EXPECT_TRUE(modes->canonical);
    EXPECT_TRUE(modes->echo);
    run.terminal->write("visible\n");
    ASSERT_TRUE(run.waitForExit());
    EXPECT_FALSE(run.output.contains("hunter2"));
    // The typed line shows up twice, first as the terminal's echo and then in the script's own
    // answer.
    EXPECT_TRUE(run.output.contains("visible\r\nline visible")) << failureContext(run).toStdString();
}

TEST(PseudoTerminal, ChildSeesArgumentZeroAsGiven)
{
    struct Case {
        QString execName;
        QByteArray expected;
    };
    // Without an execName the child sees the program's path. A leading dash is the convention that
    // makes a shell a login shell, and bash confirms it through login_shell.
    const Case cases[] = {
        {QString(), "$0=/bin/bash plain"},
        {QStringLiteral("tidewell-shell"), "$0=tidewell-shell plain"},
        {QStringLiteral("-bash"), "$0=-bash login"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.constData());
        ProcessLaunch launch = bash(QStringLiteral("shopt -q login_shell && kind=login || kind=plain; echo \"\\$0=$0 $kind\""));
        launch.execName = c.execName;
        ChildRun run;
        run.start(launch);
        ASSERT_TRUE(run.waitForExit());
        EXPECT_EQ(run.output, c.expected + "\r\n");
    }
}

TEST(PseudoTerminal, ChildGetsExactlyTheGivenEnvironmentAndDirectory)
{
    const QString directory = TestEnvironment::home() + QStringLiteral("/folder with blanks/ünïcode");
    ASSERT_TRUE(QDir().mkpath(directory));
    // Listed in sorted order because the lines are sorted before they are compared; env prints
    // them in whatever order it was given. The values include an empty one and one that contains a
    // blank and an equals sign.
    const QStringList environment{QStringLiteral("EMPTY="), QStringLiteral("PATH=/usr/bin:/bin"),
                                  QStringLiteral("TIDEWELL_A=1"), QStringLiteral("TIDEWELL_B=two words=é")};

    ChildRun env;
    env.start({QStringLiteral("/usr/bin/env"), {}, {}, environment, directory});
    ASSERT_TRUE(env.waitForExit());
    QStringList lines = QString::fromUtf8(env.output).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    lines.sort();
    EXPECT_EQ(lines, environment);

    ChildRun pwd;
    pwd.start({QStringLiteral("/bin/pwd"), {QStringLiteral("-P")}, {}, environment, directory});
    ASSERT_TRUE(pwd.waitForExit());
    // pwd -P resolves symbolic links, so the expected path has to be resolved as well in case the
    // home directory is reached through one.
    EXPECT_EQ(QString::fromUtf8(pwd.output), QDir(directory).canonicalPath() + QStringLiteral("\r\n"));
}

TEST(PseudoTerminal, ChildLeadsASessionOnTheTerminalWithNothingInherited)
{
    // State of the application that must not reach the child: a descriptor opened without
    // close-on-exec, an ignored signal and a blocked one.
    const int stray = ::open("/dev/null", O_RDONLY);
    // Below 3 it would take the place of a standard stream, and a leak could not be told from the
    // terminal's own descriptors.
    ASSERT_GE(stray, 3);
    struct sigaction ignore {};
    struct sigaction previousPipe {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previousPipe);
    sigset_t blocked;
    sigset_t previousMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);
    // A launcher may leave the C library's reserved signals ignored; the C library cannot
    // change them, so set that up through the kernel as such a launcher would.
    struct KernelSignalAction {
        // The order the kernel itself reads on x86-64, with the mask last, which is not the layout
        // of the C library's struct sigaction.
        void (*handler)(int);
        unsigned long flags;
        void (*restorer)();
        unsigned long mask;
    };
    const KernelSignalAction ignoreReserved{SIG_IGN, 0, nullptr, 0};
    KernelSignalAction previousReserved{};
    // The last argument is the size of the signal set, here 8 bytes; the kernel refuses the call
    // if it differs from its own.
    ASSERT_EQ(::syscall(SYS_rt_sigaction, 32, &ignoreReserved, &previousReserved, sizeof ignoreReserved.mask), 0);

    // Both children are started while the altered state is in force. It is put back before either
    // is checked, because a failing ASSERT returns from the test and would leave that state to the
    // tests that follow.
    ChildRun session;
    session.start(bash(QStringLiteral("ps -o pid=,pgid=,sid=,tty= -p $$; ls /proc/$$/fd; stty -a; echo end")));
    // grep is started directly, without a shell, so /proc/self/status describes the very process
    // the terminal launched.
    ChildRun signalState;
    signalState.start({QStringLiteral("/bin/grep"), {QStringLiteral("-E"), QStringLiteral("^Sig(Blk|Ign)"),
                                                   QStringLiteral("/proc/self/status")},
                   {}, standardEnvironment(), {}});

    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    ::sigaction(SIGPIPE, &previousPipe, nullptr);
    ::syscall(SYS_rt_sigaction, 32, &previousReserved, nullptr, sizeof previousReserved.mask);
    ::close(stray);

    ASSERT_TRUE(session.waitForExit());
    // Collapses padding and line ends into single blanks, so positions are fixed: 0 to 2 are the
    // ids, 3 the terminal, 4 to 6 the descriptors. Word 7 is then the first word of stty's report,
    // unless another descriptor was listed before it.
    const QStringList words = QString::fromUtf8(session.output).simplified().split(QLatin1Char(' '));
    ASSERT_GE(words.size(), 4) << failureContext(session).toStdString();
    const QString pid = QString::number(session.pid);
    EXPECT_EQ(words.mid(0, 3), (QStringList{pid, pid, pid}));  // its own process group and session
    EXPECT_TRUE(words[3].startsWith(QStringLiteral("pts/")));  // the controlling terminal
    EXPECT_EQ(words.mid(4, 3), (QStringList{"0", "1", "2"}));  // nothing but the terminal
    EXPECT_EQ(words[7], QStringLiteral("speed")) << "a descriptor leaked: " << words[7].toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("iutf8")));

    ASSERT_TRUE(signalState.waitForExit());
    EXPECT_EQ(QString::fromUtf8(signalState.output).toStdString(),
              "SigBlk:\t0000000000000000\r\nSigIgn:\t0000000000000000\r\n");
}

TEST(PseudoTerminal, ReportsTheForegroundJob)
{
    // /proc shows physical paths.
    const QString home = QDir(TestEnvironment::home()).canonicalPath();
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/sub")));
    ProcessLaunch launch = bash({});
    // Only an interactive shell gives each job its own process group. The startup files are
    // skipped so that they cannot replace the prompt the test waits for.
    launch.arguments = QStringList{QStringLiteral("--noprofile"), QStringLiteral("--norc"), QStringLiteral("-i")};
    launch.environment << QStringLiteral("PS1=prompt> ");

    ChildRun run;
    run.start(launch);
    ASSERT_TRUE(run.waitForOutput("prompt> "));
    // At the prompt the shell itself is in the foreground, and as leader of its group its process
    // id is also the group's.
    EXPECT_EQ(run.terminal->foregroundProcessGroup(), run.pid);
    EXPECT_EQ(run.terminal->foregroundProcessName(), QStringLiteral("bash"));
    EXPECT_EQ(run.terminal->foregroundWorkingDirectory(), home);

    run.terminal->write("cd sub && sleep 60\n");
    // Waits for the name and not merely for a new group: between fork and exec the job already has
    // its own group but still carries the shell's name.
    ASSERT_TRUE(waitUntil([&] { return run.terminal->foregroundProcessName() == QLatin1String("sleep"); }));
    EXPECT_NE(run.terminal->foregroundProcessGroup(), run.pid);
    EXPECT_EQ(run.terminal->foregroundWorkingDirectory(), home + QStringLiteral("/sub"));

    run.terminal->write("\x03");  // Ctrl-C interrupts the job, the shell takes the terminal back
    // The next line is meant for the shell, so it is typed only after the interrupted job has
    // given up the foreground.
    ASSERT_TRUE(waitUntil([&] { return run.terminal->foregroundProcessGroup() == run.pid; }));
    run.terminal->write("exit 5\n");
    ASSERT_TRUE(run.waitForExit());
    EXPECT_EQ(run.exit->exitCode, 5);
}

TEST(PseudoTerminal, TerminateEndsTheWholeProcessGroup)
{
    struct Case {
        const char *script;
        int signal;
    };
    // In the second script the sleep inherits the ignored signals from the shell, so neither
    // process reacts to HUP or TERM and only SIGKILL ends them.
    const Case cases[] = {
        {"echo ready; sleep 60", SIGHUP},
        // Ignoring the hangup only delays the end: the group is killed 2 s later.
        {"trap '' HUP TERM; echo ready; sleep 600; echo not reached", SIGKILL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        ChildRun run;
        run.start(bash(QString::fromUtf8(c.script)));
        ASSERT_TRUE(run.waitForOutput("ready"));
        run.terminal->terminate();
        ASSERT_TRUE(run.waitForExit());
        EXPECT_EQ(run.exit->signal, c.signal);
        // The child's end says nothing about other members of its group, which may take a moment
        // longer to go. The child's process id can be used for the group because it leads it.
        EXPECT_TRUE(waitUntil([&] { return livingMembers(run.pid) == 0; }));
    }
}

TEST(PseudoTerminal, ReapsItsOwnChildAndNoOther)
{
    // A child the terminals know nothing about. It ends at once and stays unreaped while they
    // collect theirs; a wait for just any child would take its status and make the last waitpid
    // here fail.
    const pid_t foreign = ::fork();
    ASSERT_GE(foreign, 0);
    // _exit skips the exit handlers and buffers copied from the test process, which must not run
    // twice.
    if (foreign == 0)
        ::_exit(7);

    ChildRun ended;
    ended.start(bash(QStringLiteral("exit 2")));
    ChildRun killed;
    killed.start(bash(QStringLiteral("trap '' HUP; echo ready; while :; do sleep 0.2; done")));
    ASSERT_TRUE(killed.waitForOutput("ready"));
    killed.terminal->terminate();
    ASSERT_TRUE(ended.waitForExit());
    ASSERT_TRUE(killed.waitForExit());
    EXPECT_EQ(ended.exit->exitCode, 2);

    for (qint64 pid : {ended.pid, killed.pid}) {
        EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(pid))) << "zombie " << pid;
        // -1 means the process is no longer a child of this one to wait for, so its status has
        // already been collected.
        EXPECT_EQ(::waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG), -1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(foreign, &status, 0), foreign);
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(PseudoTerminal, DestroyingTheTerminalStillEndsAndReapsTheChild)
{
    auto run = std::make_unique<ChildRun>();
    run->start(bash(QStringLiteral("trap '' HUP; echo ready; while :; do sleep 0.2; done")));
    ASSERT_TRUE(run->waitForOutput("ready"));
    // Copied first, because the ChildRun that holds it is gone after the reset.
    const qint64 pid = run->pid;
    run.reset();
    // A zombie keeps its /proc entry, so the entry disappearing shows that the child was reaped
    // and not merely killed.
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }));
    // The loop's current sleep is a separate process in the same group and has to end too.
    EXPECT_TRUE(waitUntil([&] { return livingMembers(pid) == 0; }));
}

TEST(PseudoTerminal, FailedStartsSayWhy)
{
    // Created below as an ordinary file without execute permission, so it exists but cannot be
    // run.
    const QString notExecutable = TestEnvironment::home() + QStringLiteral("/plain-file");
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    struct Case {
        ProcessLaunch launch;
        QString mentioned;
    };
    const Case cases[] = {
        {{QStringLiteral("/nonexistent/shell"), {}, {}, {}, {}}, QStringLiteral("/nonexistent/shell")},
        {{notExecutable, {}, {}, {}, {}}, notExecutable},
        {{QStringLiteral("/bin/sh"), {}, {}, {}, QStringLiteral("/nonexistent/folder")}, QStringLiteral("/nonexistent/folder")},
    };
    // One terminal serves all the cases, so a failed start must leave it ready for another
    // attempt. As each case looks for its own path, a message left over from the previous one
    // would not pass.
    PseudoTerminal terminal;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mentioned.toStdString());
        EXPECT_FALSE(terminal.start(c.launch, {}));
        EXPECT_FALSE(terminal.isRunning());
        EXPECT_TRUE(terminal.errorString().contains(c.mentioned)) << terminal.errorString().toStdString();
    }
}

TEST(PseudoTerminal, StartsAgainAfterTheChildEnded)
{
    ChildRun run;
    run.start(bash(QStringLiteral("echo first")));
    EXPECT_FALSE(run.terminal->start(bash(QStringLiteral("echo second")), {}));  // one child at a time
    ASSERT_TRUE(run.waitForExit());
    EXPECT_FALSE(run.terminal->write("late"));

    // The first child's status has to be cleared, or it would be taken for the end of the second
    // and the wait would be over too soon.
    run.exit.reset();
    run.output.clear();
    run.start(bash(QStringLiteral("read line; echo \"again $line\"")));
    ASSERT_TRUE(run.terminal->write("input\n"));
    ASSERT_TRUE(run.waitForExit());
    // The first line is the terminal's echo of the input, the second the script's answer; nothing
    // of the first child's output may reappear.
    EXPECT_EQ(run.output, "input\r\nagain input\r\n");
    // Two ends for two children: the refused start above must not count as one.
    EXPECT_EQ(run.finishedCount, 2);
}
