#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// A real interactive shell on a pseudo-terminal (through pty-run.py), driven by typing into
// it and reading everything it writes.
class PtyShell
{
public:
    PtyShell(const QStringList &command, const QProcessEnvironment &environment, const QString &workingDirectory);
    ~PtyShell();

    void type(const QString &text);
    // Waits (generously) until the output holds `needle`; false when it never comes.
    bool waitForOutput(const QByteArray &needle, int timeoutMs = 60000);
    // Waits until the output satisfies `done`.
    bool waitForOutput(const std::function<bool(const QByteArray &)> &done, int timeoutMs = 60000);
    const QByteArray &output() const { return m_output; }

private:
    QProcess m_process;
    QByteArray m_output;
};
