/*
 * Drives a shell through a Python helper with blocking QProcess calls, so no event loop is needed.
 * Output piles up in m_output and is not cleared, so a wait can be met at once by text from an
 * earlier command.
 */
#include "PtyShell.h"

#include "TestEnvironment.h"

#include <QDeadlineTimer>

PtyShell::PtyShell(const QStringList &command, const QProcessEnvironment &environment,
                   const QString &workingDirectory)
{
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(workingDirectory);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("python3"),
                    QStringList{TestEnvironment::sourcePath(QStringLiteral("tests/ssh/pty-run.py"))} + command);
    m_process.waitForStarted(60000);
}

PtyShell::~PtyShell()
{
    // Closing the terminal hangs the shell up.
    m_process.kill();
    m_process.waitForFinished(30000);
}

void PtyShell::type(const QString &text)
{
    m_process.write(text.toUtf8());
    m_process.waitForBytesWritten(5000);
}

bool PtyShell::waitForOutput(const QByteArray &needle, int timeoutMs)
{
    return waitForOutput([&needle](const QByteArray &output) { return output.contains(needle); }, timeoutMs);
}

bool PtyShell::waitForOutput(const std::function<bool(const QByteArray &)> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The whole output is tested each time, which finds a needle split between two reads.
    while (!done(m_output)) {
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            break;
        // Short waits let the deadline and the process state be checked even when nothing arrives.
        m_process.waitForReadyRead(200);
        m_output += m_process.readAll();
    }
    // Collects what was left unread when the shell ended.
    m_output += m_process.readAll();
    return done(m_output);
}
