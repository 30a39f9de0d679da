/*
 * Runs a child program on a PseudoTerminal and lets a test wait for what it does. bash() builds
 * the launch, ChildRun::start() begins it, and the wait functions turn the Qt event loop until a
 * condition holds. While that loop turns, the handlers ChildRun connects in its constructor gather
 * output, write counts and the exit status into public fields, which the wait conditions and the
 * test then read.
 */
#pragma once

// Helpers for tests that run real programs on a PseudoTerminal.

#include "pty/PseudoTerminal.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QProcessEnvironment>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace terminal::testing {

// Milliseconds, as an upper bound: a wait returns soon after its condition holds.
inline constexpr int waitMs = 30000;

// Runs the event loop until done() holds or the time is up. Unlike QTest::qWaitFor it never
// sleeps between turns, so a stream of output is read at the speed the application reads it.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = waitMs)
{
    // A condition that already holds returns here without processing any events.
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    // With the loop as context object, a deadline still pending when the loop goes out of scope is
    // dropped.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    // Asked once more because the deadline also ends the loop; the result tells success from a
    // timeout.
    return done();
}

inline QStringList standardEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    return environment.toStringList();
}

inline ProcessLaunch bash(const QString &script, const QStringList &extraArguments = {})
{
    ProcessLaunch launch;
    launch.executable = QStringLiteral("/bin/bash");
    // After -c, bash takes the first extra argument as $0, so $1 is the second one.
    launch.arguments = QStringList{QStringLiteral("--noprofile"), QStringLiteral("--norc"), QStringLiteral("-c"), script}
        + extraArguments;
    launch.environment = standardEnvironment();
    launch.workingDirectory = TestEnvironment::home();
    return launch;
}

// A pseudo-terminal with everything it reported, for waiting on from a test.
class ChildRun {
public:
    ChildRun()
        : terminal(std::make_unique<PseudoTerminal>())
    {
        // The handlers capture this, so a ChildRun must not be moved once built.
        QObject::connect(terminal.get(), &PseudoTerminal::dataReceived, [this](const QByteArray &bytes) {
            output += bytes;
            largestChunk = std::max(largestChunk, bytes.size());
        });
        QObject::connect(terminal.get(), &PseudoTerminal::bytesWritten, [this](qint64 count) { written += count; });
        QObject::connect(terminal.get(), &PseudoTerminal::finished, [this](const ProcessExitStatus &status) {
            exit = status;
            // A snapshot, so that a test can tell output that arrived after the finish from output
            // before it.
            outputAtExit = output;
            ++finishedCount;
        });
    }

    void start(const ProcessLaunch &launch, PseudoTerminal::WindowSize size = {})
    {
        // A failed ASSERT leaves start() but not the calling test, which goes on with pid still -1
        // if the first launch failed.
        ASSERT_TRUE(terminal->start(launch, size)) << terminal->errorString().toStdString();
        pid = terminal->processId();
        ASSERT_GT(pid, 0);
    }

    bool waitForOutput(const QByteArray &text)
    {
        // Searches everything gathered so far, so text split over two chunks is found, and text
        // from an earlier step matches at once.
        return waitUntil([&] { return output.contains(text); });
    }

    bool waitForExit()
    {
        return waitUntil([&] { return exit.has_value(); });
    }

    std::unique_ptr<PseudoTerminal> terminal;
    qint64 pid = -1;
    QByteArray output;
    QByteArray outputAtExit;
    qsizetype largestChunk = 0;
    qint64 written = 0;
    std::optional<ProcessExitStatus> exit;
    // Counts repeats, which exit alone would hide by being overwritten.
    int finishedCount = 0;
};

inline QByteArray failureContext(const ChildRun &run)
{
    return "output so far: " + run.output.left(2000);
}

}  // namespace terminal::testing
