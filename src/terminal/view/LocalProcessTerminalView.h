#pragma once

#include "pty/PseudoTerminal.h"
#include "view/TerminalView.h"

#include <QTimer>

namespace terminal {

// A terminal view that runs its own child process on a pseudo-terminal: the process's output
// is fed to the view, and what the view sends is written to the process. Subclasses put
// their own steps in between by overriding receive() (output in) and send() (input out).
// Title, directory and the end of the process reach the delegate on the main thread.
class LocalProcessTerminalView : public TerminalView {
    Q_OBJECT

public:
    // Output is fed to the engine in slices of at most this many bytes, one slice per turn of
    // the event loop, so a flood never blocks input or other views for long.
    static constexpr qsizetype maxFeedPerTurn = 262144;
    // How long the grid must keep its size before the process is told.
    static constexpr int resizeSettleMs = 180;

    explicit LocalProcessTerminalView(QWidget *parent = nullptr);
    ~LocalProcessTerminalView() override;

    // Starts `executable` with `arguments` (those after argument zero) and `environment`
    // (the complete environment, "NAME=value") in `workingDirectory` (empty: the current
    // folder). `execName` is argument zero (empty: the executable path; "-bash" makes a
    // login shell). False when it could not be started; processError() says why.
    bool startProcess(const QString &executable, const QStringList &arguments, const QStringList &environment,
                      const QString &execName = {}, const QString &workingDirectory = {});
    QString processError() const { return m_pty.errorString(); }
    // Hangs up the process group, and kills it if it has not ended 2 s later.
    void terminate() { m_pty.terminate(); }
    bool isProcessRunning() const { return m_pty.isRunning(); }
    // The pseudo-terminal, for its window size, line modes and foreground job.
    PseudoTerminal &pseudoTerminal() { return m_pty; }
    // The size the process should see: the grid, and its size in pixels.
    PseudoTerminal::WindowSize windowSize() const;
    // Tells the process the current grid size now.
    void applyWindowSize();

    // Writes to the process. What is sent before the first process has started (keys typed
    // while a new window or tab opens) waits and is written once it runs; later, while no
    // process runs, it is dropped.
    void send(const QByteArray &bytes) override;
    // Output of the process. The base feeds at most one slice per event-loop turn: the first
    // at once, the rest on the following turns.
    virtual void receive(const QByteArray &bytes);

protected:
    // Tells the delegate, then the process once the size has settled.
    void terminalSizeChanged(int columns, int rows) override;
    // Replies go straight to the process: they are not the user's input.
    void sendReply(const QByteArray &bytes) override;
    // The process ended and all its output was fed. The base tells the delegate.
    virtual void processTerminated(const ProcessExitStatus &status);

private:
    void flushReceived();

    PseudoTerminal m_pty;
    QByteArray m_received;
    qsizetype m_receivedOffset = 0;
    bool m_flushScheduled = false;
    std::optional<ProcessExitStatus> m_pendingExit;
    QTimer m_resizeSettle;
    bool m_startTried = false;
    QByteArray m_inputBeforeStart;
};

}  // namespace terminal
