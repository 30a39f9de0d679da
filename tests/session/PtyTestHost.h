#pragma once

#include "session/TerminalHostControlling.h"
#include "session/TerminalSession.h"

#include "TestProcesses.h"

#include "pty/PseudoTerminal.h"

#include <QList>
#include <QPointer>
#include <QStringList>

// A terminal host for tests, in place of the real one: it runs bash with the
// shell-integration reports on a real pseudo-terminal, in the tab's start directory, and
// wires it to the session as the real host does (output, typed input with the echo state,
// the process end). Prewarming starts the shell at once; there is no view.
class PtyTestHost : public TerminalHostControlling
{
public:
    explicit PtyTestHost(TerminalSession &session);
    ~PtyTestHost() override;

    void requestProcessStart() override { start(); }
    bool isProcessRunning() const override { return m_terminal.isRunning(); }
    void prewarm(TerminalPreferences *) override;
    void releasePrewarmWindow() override { m_inPrewarmWindow = false; }
    void terminate() override { m_terminal.terminate(); }
    void restartSSHConnection() override {}
    void sendInput(const QByteArray &bytes) override;
    bool sendInputChecked(const QByteArray &bytes, TerminalToolError *error) override;
    bool isAwaitingSecretInput() const override;
    void showStatusLine(const QString &text) override { statusLines.append(text); }

    QStringList statusLines;
    bool isRunningForegroundProgram() const override;
    bool isShowingAlternateScreen() const override { return false; }
    // The screen is the raw output; there is no terminal to size.
    TerminalToolTabSnapshot toolTabSnapshot(qint64 index, bool selected, qsizetype historyLimit) override;
    int contentRevision() const override { return int(m_output.size()); }
    void beginZModemUpload(const QStringList &) override {}
    void beginZModemDownload(const QString &, const QString &) override {}
    void cancelFileTransfer() override {}

    bool wasPrewarmed() const { return m_wasPrewarmed; }
    bool isInPrewarmWindow() const { return m_inPrewarmWindow; }
    // Everything the shell wrote so far.
    const QByteArray &output() const { return m_output; }
    // The shell's process id; 0 before the start.
    qint64 pid() const { return m_pid; }
    // Types a line and waits until the shell has reported it finished and where it is then.
    bool run(const QByteArray &line);
    bool waitForPrompt();

    // Makes a PtyTestHost for local tabs; each one made is added to `made`.
    static TerminalSession::HostFactory factory(QList<PtyTestHost *> *made = nullptr);

private:
    void start();

    TerminalSession &m_session;
    terminal::PseudoTerminal m_terminal;
    qint64 m_pid = 0;
    bool m_started = false;
    bool m_wasPrewarmed = false;
    bool m_inPrewarmWindow = false;
    QByteArray m_output;
    // Context reports seen: one from the startup file, then one per prompt.
    int m_prompts = 0;
};
