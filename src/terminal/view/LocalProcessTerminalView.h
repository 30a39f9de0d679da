#pragma once

#include "pty/PseudoTerminal.h"
#include "view/TerminalView.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>

namespace terminal {

// A terminal view that runs its own child process on a pseudo-terminal: the process's output
// is fed to the view, and what the view sends is written to the process. Subclasses put
// their own steps in between by overriding receive() (output in) and send() (input out).
// Title, directory and the end of the process reach the delegate on the main thread.
// Small output that finds nothing waiting is parsed at once, up to the first picture in it;
// bulk output, pictures (decoded away from this thread) and whatever comes behind output
// still waiting go to the view's output thread. The pseudo-terminal is read only as far
// ahead of that thread's work as it makes room for (a bound in bytes, and in the time its
// work takes), which holds the child back as a full terminal does: the echo of a key, or the
// prompt after Ctrl-C, waits behind little however costly the output is to show. Output the
// owner takes for itself (outputTakenByOwner) is read by the byte bound alone.
//
// While output passes by (setOutputPassing), the pseudo-terminal's reading thread hands it
// straight to the output thread, and receive() sees only what the passing check turns away
// and what follows it. Once that has been through receive(), output passes by again, unless
// passing was turned off meanwhile.
class LocalProcessTerminalView : public TerminalView {
    Q_OBJECT

public:
    // Output of at most this many bytes, when nothing waits before it, is parsed at once on
    // this thread (keystroke echoes, prompts, the shell's reports); more goes to the output
    // thread, and so does all output while a burst of more than floodBytes has come with
    // gaps shorter than floodGapMs (a flood arriving in small pieces).
    static constexpr qsizetype maxFeedAtOnce = 16384;
    static constexpr qsizetype floodBytes = 65536;
    static constexpr int floodGapMs = 20;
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
    // Output of the process: parsed at once when small and nothing waits, else on the view's
    // output thread; in order either way.
    virtual void receive(const QByteArray &bytes);
    // While the owner holds it (whoever it hands the output to has too much of it waiting), no
    // more output is taken from the pseudo-terminal, which holds the child back.
    void setOutputHeldByOwner(bool held);
    bool isOutputHeldByOwner() const { return m_outputHeldByOwner; }
    // Called on the pseudo-terminal's reading thread with each chunk that would pass by, in
    // stream order: false turns it (and what follows) to receive(). Set before passing is
    // first turned on.
    void setOutputPassingCheck(std::function<bool(const QByteArray &)> check) { m_passingCheck = std::move(check); }
    // Whether output passes by receive() (see the class comment); off until turned on.
    void setOutputPassing(bool on);

protected:
    // Tells the delegate, then the process once the size has settled.
    void terminalSizeChanged(int columns, int rows) override;
    // Replies go straight to the process: they are not the user's input.
    void sendReply(const QByteArray &bytes) override;
    // Answers to picture commands likewise, but for those of a job the user's key has just
    // interrupted, quit or suspended: they wait until it is clear whether the job ended
    // (they are dropped: whatever reads the terminal next, the shell, would take them as
    // typed) or still runs in front (they go out). Only the job that asked reads them.
    void sendGraphicsReply(const QByteArray &bytes) override;
    // The process ended and all its output was fed. The base tells the delegate.
    virtual void processTerminated(const ProcessExitStatus &status);
    void backgroundOutputFed() override;
    // The owner took a chunk of output for itself instead of receive() (a tunnel's frames, a
    // file transfer): until output is received again, the pseudo-terminal is read as far as
    // its own limit allows, not at the pace of the output thread's work, which it never reaches.
    void outputTakenByOwner();

private:
    // The user's input signals the job in front: its answers wait (see sendGraphicsReply).
    void jobSignalled();
    // Drops the answers that wait once the job has ended, sends them once it has gone on in
    // front for a while, else looks again a little later.
    void checkSignalledJob();

    // How long answers wait for a signalled job to end; one that runs on in front gets them.
    static constexpr int signalledJobWaitMs = 250;
    static constexpr int signalledJobCheckMs = 20;

    PseudoTerminal m_pty;
    // Tells the reading thread the output thread may have room again.
    const std::function<void()> m_resumeReading = m_pty.outputResumer();
    QTimer m_resizeSettle;
    QElapsedTimer m_lastReceived;
    qint64 m_burstBytes = 0;
    bool m_startTried = false;
    bool m_outputHeldByOwner = false;
    // Read by the pseudo-terminal's reading thread.
    std::atomic<bool> m_outputTakenByOwner = false;
    QByteArray m_inputBeforeStart;
    std::function<bool(const QByteArray &)> m_passingCheck;
    // The process ended while its last output still waited for the output thread.
    std::optional<ProcessExitStatus> m_endAfterOutput;
    // The process group the user's input signalled, while its answers wait.
    std::optional<qint64> m_signalledJob;
    QElapsedTimer m_signalledFor;
    QTimer m_signalledJobCheck;
    QByteArray m_answersForSignalledJob;
};

}  // namespace terminal
