#pragma once

#include "host/ZModemBridgeEndReason.h"
#include "host/ZModemProgressParser.h"
#include "session/TerminalFileTransferProgress.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Runs one local ZMODEM tool (`sz` to send, `rz` to receive) and pumps bytes between it and a
// terminal session: bytes from the remote side go to the tool's standard input, its standard
// output comes back to be written to the tab's pseudo-terminal, and its standard error is read
// for progress. One I/O thread ("zmodem io") does all of it with non-blocking pipes and poll(2);
// it also runs the idle watchdog and reports the end, always after the last output.
//
// Output is paced by its consumer: once `maxUnacknowledgedOutputBytes` have been handed out and
// not yet acknowledged (the pseudo-terminal has not taken them), the tool's output is not read
// until the consumer catches up, so a fast tool and a slow link never pile megabytes up in
// memory. Acknowledged output counts as activity for the watchdog.
//
// The callbacks run on the I/O thread, except the abort sequence of `cancel`, which runs on the
// caller's thread. Destroying the bridge kills a tool that still runs and reports nothing more.
class ZModemBridgeProcess
{
public:
    struct Callbacks {
        std::function<void(const QByteArray &)> onOutput;
        std::function<void(const TerminalFileTransferProgress &)> onProgress;
        // The tool's exit status (shell style: 128 + signal for a signal) and why it ended.
        std::function<void(qint32, ZModemBridgeEndReason)> onExit;
    };

    static constexpr double defaultIdleTimeoutSeconds = 30.0;
    static constexpr qint64 maxUnacknowledgedOutputBytes = 1 << 20;
    // A tool asked to end that is still there this much later is killed.
    static constexpr std::chrono::milliseconds killDelay{5000};

    // A header pad, eight CAN bytes and nine backspaces: a ZMODEM peer that receives them gives
    // up, whether it was reading headers or skipping to the next one.
    static const QByteArray &abortSequence();

    // Starts the tool with the application's environment; null (and the system's reason) when
    // it cannot be started (no such file, not executable, no such working folder).
    static std::unique_ptr<ZModemBridgeProcess> launch(const QString &executable, const QStringList &arguments,
                                                       const std::optional<QString> &workingDirectory,
                                                       double idleTimeoutSeconds, Callbacks callbacks,
                                                       QString *error = nullptr);
    ~ZModemBridgeProcess();
    ZModemBridgeProcess(const ZModemBridgeProcess &) = delete;
    ZModemBridgeProcess &operator=(const ZModemBridgeProcess &) = delete;

    // Queues bytes from the remote side for the tool, in order; never blocks. Dropped once
    // the transfer was cancelled or the tool's input failed.
    void writeRemoteBytes(const QByteArray &bytes);
    // The remote side has said its last word: the bytes queued so far reach the tool, then its
    // input ends, so it cannot wait for more.
    void finishRemoteInput();
    // Ends the transfer from outside: the first reason given stays, the abort sequence goes
    // out through onOutput every time, and the tool is asked to end.
    void cancel(ZModemBridgeEndReason reason);
    ZModemBridgeEndReason endReason() const;
    // The consumer took this many output bytes.
    void acknowledgeOutput(qint64 bytes);
    // Files the tool writes may grow to this many bytes and no further: past it the kernel ends
    // the tool (SIGXFSZ, status fileSizeExceededStatus). False (and errno) when it cannot be set.
    bool limitFileSize(qint64 bytes);
    static constexpr qint32 fileSizeExceededStatus = 128 + SIGXFSZ;
    qint64 processId() const { return m_pid; }
    // What the tool said on its standard error (its last lines, cleaned of terminal controls),
    // complete once it has ended (before the end report).
    QStringList toolMessages() const;

private:
    ZModemBridgeProcess(double idleTimeoutSeconds, Callbacks callbacks);
    bool start(const QString &executable, const QStringList &arguments, const std::optional<QString> &workingDirectory,
               QString *error);
    void run();
    void wake();
    void signalTool(int signal);
    // One pass over the tool's standard output; false at its end.
    bool readOutput(bool unpaced);
    bool readErrors();
    bool writeInput();
    void checkIdle(std::chrono::steady_clock::time_point now);
    // After the tool exited: the rest of its output, then the end report.
    void finish(int waitStatus);
    void closeFd(int &fd);

    const double m_idleTimeoutSeconds;
    const Callbacks m_callbacks;
    ZModemProgressParser m_progressParser;

    qint64 m_pid = -1;
    int m_stdinFd = -1;
    int m_stdoutFd = -1;
    int m_stderrFd = -1;
    int m_pidFd = -1;
    int m_wakeFd = -1;
    std::thread m_thread;

    // Guards everything below; no callback runs while it is held.
    mutable std::mutex m_mutex;
    ZModemBridgeEndReason m_endReason = ZModemBridgeEndReason::none;
    std::chrono::steady_clock::time_point m_lastActivity;
    bool m_didFinish = false;
    bool m_acceptingRemoteBytes = true;
    bool m_closeInputWhenDrained = false;
    QStringList m_toolMessages;
    bool m_reaped = false;
    bool m_stopping = false;
    std::optional<std::chrono::steady_clock::time_point> m_terminateRequestedAt;
    bool m_killed = false;
    std::deque<QByteArray> m_pendingInput;
    qsizetype m_pendingInputOffset = 0;
    qint64 m_unacknowledgedOutput = 0;
};
