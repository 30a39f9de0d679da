#include "view/LocalProcessTerminalView.h"

#include "emulator/TerminalEmulator.h"
#include "pty/OutputBypass.h"
#include "pty/OutputPacing.h"
#include "view/TerminalOutputThread.h"

#include <QByteArray>

#include <cerrno>
#include <signal.h>

#include <algorithm>
#include <string_view>
#include <utility>

namespace terminal {

LocalProcessTerminalView::LocalProcessTerminalView(QWidget *parent)
    : TerminalView(parent)
{
    connect(&m_pty, &PseudoTerminal::dataReceived, this, [this](const QByteArray &bytes) { receive(bytes); });
    // The reading thread hands output to the output thread and reads on as it makes room,
    // without this thread in between. The output thread is made now, before any process, and
    // outlives the pseudo-terminal (whose reader stops first).
    setOutputThreadRoomFreed(m_resumeReading);
    TerminalOutputThread &thread = outputThread();
    m_pty.setOutputBypass([this, &thread](const QByteArray &bytes) {
        if (m_passingCheck && !m_passingCheck(bytes))
            return OutputBypassResult::refused;
        thread.push(bytes);
        return OutputBypassResult::taken;
    });
    OutputPacing pacing;
    pacing.paced = [this] { return !m_outputTakenByOwner.load(std::memory_order_relaxed); };
    pacing.room = [&thread] { return thread.room(); };
    pacing.caughtUp = [&thread] { return thread.caughtUp(); };
    pacing.costly = [](QByteArrayView bytes) {
        return TerminalEmulator::mayAskForPictureWork(std::string_view(bytes.data(), std::size_t(bytes.size())));
    };
    pacing.waiting = [&thread](bool waiting) { thread.setProducerWaiting(waiting); };
    m_pty.setOutputPacing(std::move(pacing));
    connect(&m_pty, &PseudoTerminal::finished, this, [this](const ProcessExitStatus &status) {
        // Output still waiting for the output thread belongs before the end: the end is told
        // once the thread has parsed it (pictures in it are not decoded here).
        finishOutput();
        if (outputWaiting())
            m_endAfterOutput = status;
        else
            processTerminated(status);
    });
    m_resizeSettle.setSingleShot(true);
    m_resizeSettle.setInterval(resizeSettleMs);
    connect(&m_resizeSettle, &QTimer::timeout, this, &LocalProcessTerminalView::applyWindowSize);
    m_signalledJobCheck.setSingleShot(true);
    m_signalledJobCheck.setInterval(signalledJobCheckMs);
    connect(&m_signalledJobCheck, &QTimer::timeout, this, &LocalProcessTerminalView::checkSignalledJob);
}

LocalProcessTerminalView::~LocalProcessTerminalView()
{
    // The delegate must not hear of an end that happens while the view is torn down, and the
    // reading thread must not hand output to a check or thread that is going away.
    disconnect(&m_pty, nullptr, this, nullptr);
    m_pty.setOutputBypassed(false);
}

bool LocalProcessTerminalView::startProcess(const QString &executable, const QStringList &arguments,
                                            const QStringList &environment, const QString &execName,
                                            const QString &workingDirectory)
{
    ProcessLaunch launch;
    launch.executable = executable;
    launch.arguments = arguments;
    launch.environment = environment;
    launch.execName = execName;
    launch.workingDirectory = workingDirectory;
    m_startTried = true;
    const bool started = m_pty.start(launch, windowSize());
    if (started && !m_inputBeforeStart.isEmpty())
        m_pty.write(m_inputBeforeStart);
    m_inputBeforeStart.clear();
    return started;
}

PseudoTerminal::WindowSize LocalProcessTerminalView::windowSize() const
{
    const QSize cell = cellSize();
    return {columns(), rows(), columns() * cell.width(), rows() * cell.height()};
}

void LocalProcessTerminalView::applyWindowSize()
{
    m_resizeSettle.stop();
    m_pty.setWindowSize(windowSize());
}

void LocalProcessTerminalView::terminalSizeChanged(int columns, int rows)
{
    TerminalView::terminalSizeChanged(columns, rows);
    if (m_pty.isRunning())
        m_resizeSettle.start();
    else
        m_pty.setWindowSize(windowSize());
}

void LocalProcessTerminalView::send(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (!m_startTried) {
        m_inputBeforeStart += bytes;
        return;
    }
    if (const auto modes = m_pty.terminalModes();
        modes && std::any_of(bytes.begin(), bytes.end(), [&](char c) { return modes->signalKeys.contains(c); }))
        jobSignalled();
    m_pty.write(bytes);
}

void LocalProcessTerminalView::sendReply(const QByteArray &bytes)
{
    m_pty.writeReply(bytes);
}

void LocalProcessTerminalView::sendGraphicsReply(const QByteArray &bytes)
{
    if (!m_signalledJob) {
        m_pty.writeReply(bytes);
        return;
    }
    if (m_answersForSignalledJob.size() + bytes.size() <= PseudoTerminal::maxPendingReplyBytes)
        m_answersForSignalledJob += bytes;
}

// note: signalled jobs. The line discipline throws away the input a signalled job has not read
// (Ctrl-C flushes it), but answers to the picture commands it wrote before the signal are
// still to come: the output is parsed after the key, and a dying program may write more.
// Sent, they would wait in the terminal until the shell reads them as a typed line.
void LocalProcessTerminalView::jobSignalled()
{
    const qint64 job = m_pty.foregroundProcessGroup();
    if (job <= 0)
        return;
    if (m_signalledJob != job)
        m_answersForSignalledJob.clear();
    m_signalledJob = job;
    m_signalledFor.start();
    m_signalledJobCheck.start();
}

void LocalProcessTerminalView::checkSignalledJob()
{
    if (!m_signalledJob)
        return;
    const qint64 job = *m_signalledJob;
    const bool ended = m_pty.foregroundProcessGroup() != job || (::kill(pid_t(-job), 0) != 0 && errno == ESRCH);
    if (!ended && m_signalledFor.elapsed() < signalledJobWaitMs) {
        m_signalledJobCheck.start();
        return;
    }
    m_signalledJob.reset();
    const QByteArray answers = std::exchange(m_answersForSignalledJob, {});
    if (!ended && !answers.isEmpty())
        m_pty.writeReply(answers);
}

void LocalProcessTerminalView::receive(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    m_outputTakenByOwner.store(false, std::memory_order_relaxed);
    if (!m_lastReceived.isValid() || m_lastReceived.elapsed() > floodGapMs)
        m_burstBytes = 0;
    m_lastReceived.start();
    m_burstBytes += bytes.size();
    if (bytes.size() <= maxFeedAtOnce && m_burstBytes <= floodBytes && !outputWaiting()) {
        feedOutput(bytes);
        return;
    }
    feedInBackground(bytes);
}

void LocalProcessTerminalView::setOutputPassing(bool on)
{
    if (on)
        m_outputTakenByOwner.store(false, std::memory_order_relaxed);
    m_pty.setOutputBypassed(on);
}

void LocalProcessTerminalView::outputTakenByOwner()
{
    // The owner may have turned passing on while it took the chunk (its last): what follows
    // goes to the output thread.
    if (m_pty.isOutputBypassed())
        return;
    // Seen by the reading thread at its next read; the end of the chunk's hand-on wakes it.
    m_outputTakenByOwner.store(true, std::memory_order_relaxed);
}

void LocalProcessTerminalView::backgroundOutputFed()
{
    // Caught up here (finishOutput), the output thread had no room to tell the reader of.
    m_resumeReading();
    if (m_endAfterOutput && !outputWaiting())
        processTerminated(*std::exchange(m_endAfterOutput, std::nullopt));
}

void LocalProcessTerminalView::setOutputHeldByOwner(bool held)
{
    m_outputHeldByOwner = held;
    m_pty.setOutputHeld(held);
}

void LocalProcessTerminalView::processTerminated(const ProcessExitStatus &status)
{
    if (delegate())
        delegate()->processTerminated(this, status.shellStatus());
}

}  // namespace terminal
