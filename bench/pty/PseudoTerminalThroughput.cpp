// Measures how fast bytes cross the pseudo-terminal in each direction, and how long the event
// loop goes without a turn meanwhile (what a user would feel as a frozen window; a gap of
// 1 ms is the timer's own period).
//
//   bench_pty_throughput [MEGABYTES]      (default 64)

#include "pty/PseudoTerminal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcessEnvironment>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace terminal;

namespace {

struct Measurement {
    double seconds = 0;
    double longestTurnGapMs = 0;
    double enqueueMs = 0;
    bool ok = false;
};

ProcessLaunch bash(const QString &script)
{
    return {QStringLiteral("/bin/bash"),
            {QStringLiteral("--noprofile"), QStringLiteral("--norc"), QStringLiteral("-c"), script},
            {},
            QProcessEnvironment::systemEnvironment().toStringList(),
            {}};
}

// Runs the terminal until the child ends, timing the gaps between event-loop turns.
Measurement run(PseudoTerminal &terminal, const std::function<void()> &afterStart)
{
    Measurement result;
    QEventLoop loop;
    QElapsedTimer clock;
    QElapsedTimer sinceTurn;
    // A timer every millisecond rather than a zero timer: a zero timer keeps the thread busy,
    // which takes a core from the threads that read and write the terminal.
    QTimer turns;
    turns.setTimerType(Qt::PreciseTimer);
    turns.setInterval(1);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        result.longestTurnGapMs = std::max(result.longestTurnGapMs, sinceTurn.nsecsElapsed() / 1e6);
        sinceTurn.restart();
    });
    QObject::connect(&terminal, &PseudoTerminal::finished, &loop, [&](const ProcessExitStatus &status) {
        result.seconds = clock.nsecsElapsed() / 1e9;
        result.ok = status.exitCode == 0;
        loop.quit();
    });
    clock.start();
    sinceTurn.start();
    turns.start();
    QElapsedTimer enqueue;
    enqueue.start();
    afterStart();
    result.enqueueMs = enqueue.nsecsElapsed() / 1e6;
    loop.exec();
    return result;
}

void report(const char *what, qint64 bytes, const Measurement &m)
{
    std::printf("%-6s %8.1f MB/s  (%lld bytes in %.3f s), longest event-loop gap %.2f ms%s\n", what,
                bytes / 1e6 / m.seconds, static_cast<long long>(bytes), m.seconds, m.longestTurnGapMs,
                m.ok ? "" : "  [child failed]");
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const qint64 bytes = (argc > 1 ? QByteArray(argv[1]).toLongLong() : 64) * 1024 * 1024;

    {
        PseudoTerminal terminal;
        qint64 received = 0;
        QObject::connect(&terminal, &PseudoTerminal::dataReceived,
                         [&](const QByteArray &chunk) { received += chunk.size(); });
        terminal.start(bash(QStringLiteral("head -c %1 /dev/zero").arg(bytes)), {});
        const Measurement m = run(terminal, [] {});
        report("read", received, m);
    }
    {
        PseudoTerminal terminal;
        bool ready = false;
        QObject::connect(&terminal, &PseudoTerminal::dataReceived, [&](const QByteArray &) { ready = true; });
        terminal.start(bash(QStringLiteral("stty raw -echo; echo ready; head -c %1 > /dev/null").arg(bytes)), {});
        while (!ready)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const QByteArray data(bytes, 'x');
        const Measurement m = run(terminal, [&] { terminal.write(data); });
        report("write", bytes, m);
        std::printf("       queuing %lld bytes took %.3f ms\n", static_cast<long long>(bytes), m.enqueueMs);
    }
    return 0;
}
