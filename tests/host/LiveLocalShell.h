#pragma once

#include "host/LocalShellLaunchDescriptor.h"
#include "pty/PseudoTerminal.h"
#include "session/TerminalSession.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <optional>

// A home of its own for one test's shells: HOME and the XDG folders under a temporary
// folder, on top of this process's environment.
class TemporaryHome
{
public:
    TemporaryHome();
    QString path() const { return m_root.path() + QStringLiteral("/home"); }
    QString cache() const { return m_root.path() + QStringLiteral("/cache"); }
    QProcessEnvironment environment() const { return m_environment; }
    void set(const QString &name, const QString &value) { m_environment.insert(name, value); }
    void remove(const QString &name) { m_environment.remove(name); }
    // Writes a file under the home, creating its folders.
    void write(const QString &relativePath, const QByteArray &text) const;
    QByteArray read(const QString &relativePath) const;

private:
    QTemporaryDir m_root;
    QProcessEnvironment m_environment;
};

// A local shell started from its launch descriptor on a real pseudo-terminal and wired to a
// tab's session as the terminal host wires it: output to receiveOutput, keys through
// trackInput with the terminal's echo state, the end to finishActiveCommandBlock.
class LiveLocalShell
{
public:
    LiveLocalShell(const TemporaryHome &home, const std::optional<TerminalProfile> &profile = std::nullopt);
    ~LiveLocalShell();

    bool started() const { return m_started; }
    const LocalShellLaunchDescriptor &descriptor() const { return m_descriptor; }
    qint64 processId() const { return m_terminal.processId(); }

    // Keys one at a time, each through the session's input tracking first.
    void type(const QByteArray &keys);
    // Types the line and a Return, then waits until a block has completed and the shell has
    // reported where it is again.
    bool runCommand(const QByteArray &line);
    // Generous: a loaded machine may take its time; the wait ends as soon as it holds.
    static bool waitFor(const std::function<bool()> &condition);
    // The shell waits at its prompt: it has reported where it is and its line editor has the
    // terminal (canonical input off), so keys typed now reach the line editor.
    bool atPrompt() const;
    bool waitForPrompt() { return waitFor([this] { return atPrompt(); }); }
    QString foregroundProgram() const { return m_terminal.foregroundProcessName(); }

    TerminalSession session{1};
    QByteArray output;
    bool exited = false;
    // Prompt reports so far. Each one counts, also one that reports the same place as the one
    // before it (the session's change signal stays quiet then).
    int prompts() const { return session.contextReportCount(); }
    int completed = 0;

private:
    terminal::PseudoTerminal m_terminal;
    LocalShellLaunchDescriptor m_descriptor;
    bool m_started = false;
};
