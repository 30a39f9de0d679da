#include "view/LocalProcessTerminalView.h"

#include "pty/OutputBypass.h"
#include "view/TerminalOutputThread.h"

#include <QByteArray>

#include <utility>

namespace terminal {

LocalProcessTerminalView::LocalProcessTerminalView(QWidget *parent)
    : TerminalView(parent)
{
    connect(&m_pty, &PseudoTerminal::dataReceived, this, [this](const QByteArray &bytes) { receive(bytes); });
    // Runs on the reading thread. The output thread exists before passing is first turned on,
    // and outlives the pseudo-terminal (whose reader stops first).
    m_pty.setOutputBypass([this](const QByteArray &bytes) {
        if (m_passingCheck && !m_passingCheck(bytes))
            return OutputBypassResult::refused;
        TerminalOutputThread &thread = *m_passingTarget;
        thread.push(bytes);
        return thread.queuedBytes() > maxBackgroundOutput ? OutputBypassResult::takenFull : OutputBypassResult::taken;
    });
    // Reading goes on once the output thread has worked off enough, without this thread.
    setOutputThreadTaken([resume = m_pty.outputBypassResumer()](qsizetype queued) {
        if (queued < resumeBackgroundOutput)
            resume();
    });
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
    if (!m_startTried)
        m_inputBeforeStart += bytes;
    else
        m_pty.write(bytes);
}

void LocalProcessTerminalView::sendReply(const QByteArray &bytes)
{
    m_pty.writeReply(bytes);
}

void LocalProcessTerminalView::receive(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (!m_lastReceived.isValid() || m_lastReceived.elapsed() > floodGapMs)
        m_burstBytes = 0;
    m_lastReceived.start();
    m_burstBytes += bytes.size();
    if (bytes.size() <= maxFeedAtOnce && m_burstBytes <= floodBytes && !outputWaiting()) {
        feedOutput(bytes);
        return;
    }
    feedInBackground(bytes);
    if (backgroundOutputBytes() > maxBackgroundOutput) {
        m_outputHeldForBackground = true;
        holdOutput();
    }
}

void LocalProcessTerminalView::setOutputPassing(bool on)
{
    if (on && !m_passingTarget)
        m_passingTarget = &outputThread();
    m_pty.setOutputBypassed(on);
}

void LocalProcessTerminalView::backgroundOutputFed()
{
    if (backgroundOutputBytes() < resumeBackgroundOutput) {
        m_outputHeldForBackground = false;
        holdOutput();
        // Caught up here (finishOutput), the output thread had nothing left to tell the reader.
        m_pty.outputBypassResumer()();
    }
    if (m_endAfterOutput && !outputWaiting())
        processTerminated(*std::exchange(m_endAfterOutput, std::nullopt));
}

void LocalProcessTerminalView::setOutputHeldByOwner(bool held)
{
    m_outputHeldByOwner = held;
    holdOutput();
}

void LocalProcessTerminalView::holdOutput() { m_pty.setOutputHeld(m_outputHeldForBackground || m_outputHeldByOwner); }

void LocalProcessTerminalView::processTerminated(const ProcessExitStatus &status)
{
    if (delegate())
        delegate()->processTerminated(this, status.shellStatus());
}

}  // namespace terminal
