#pragma once

#include "pty/PseudoTerminal.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// A real program (a shell, or ssh) on a pseudo-terminal, driven as the terminal host drives
// one: typed input goes in, everything it writes is collected, the main loop turns meanwhile.
class PtyProcess
{
public:
    PtyProcess(const QStringList &command, const QProcessEnvironment &environment, const QString &workingDirectory);

    bool isStarted() const { return m_started; }
    void type(const QString &text);
    // Turns the main loop (generously) until `done` holds; false when it never does.
    bool waitFor(const std::function<bool()> &done, int timeoutMs = 60000);
    bool waitForOutput(const QByteArray &needle, int timeoutMs = 60000);
    const QByteArray &output() const { return m_output; }
    terminal::PseudoTerminal &terminal() { return m_terminal; }

private:
    terminal::PseudoTerminal m_terminal;
    QByteArray m_output;
    bool m_started = false;
};
