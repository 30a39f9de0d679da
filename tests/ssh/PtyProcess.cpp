/*
 * Runs a command on a pseudo-terminal and gathers its output through a signal, so m_output grows
 * only while the event loop turns, as it does inside waitFor().
 */
#include "PtyProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTimer>

PtyProcess::PtyProcess(const QStringList &command, const QProcessEnvironment &environment,
                       const QString &workingDirectory)
{
    QObject::connect(&m_terminal, &terminal::PseudoTerminal::dataReceived, &m_terminal,
                     [this](const QByteArray &bytes) { m_output += bytes; });
    terminal::ProcessLaunch launch;
    launch.executable = QStandardPaths::findExecutable(command.value(0));
    launch.arguments = command.mid(1);
    launch.environment = environment.toStringList();
    launch.workingDirectory = workingDirectory;
    // An empty command or a program not found on PATH leaves isStarted() false.
    m_started = !launch.executable.isEmpty() && m_terminal.start(launch, {250, 50});
}

void PtyProcess::type(const QString &text) { m_terminal.write(text.toUtf8()); }

bool PtyProcess::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The tick wakes the loop up to look at `done` again when nothing else happens.
    QTimer tick;
    tick.start(20);
    // WaitForMoreEvents blocks, so without the tick a silent program could hold the loop past its
    // deadline.
    while (!done() && !deadline.hasExpired() && m_terminal.isRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // One more turn takes in output still queued when the program ended, before the final verdict.
    QCoreApplication::processEvents();
    return done();
}

bool PtyProcess::waitForOutput(const QByteArray &needle, int timeoutMs)
{
    return waitFor([this, &needle] { return m_output.contains(needle); }, timeoutMs);
}
