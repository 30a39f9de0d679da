#pragma once

#include "pty/OutputBypass.h"
#include "pty/OutputPacing.h"
#include "pty/ProcessExitStatus.h"
#include "pty/ProcessLaunch.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace terminal {

class ChildProcess;
class PseudoTerminalReader;
class PseudoTerminalWriter;

// A child process on a new pseudo-terminal, driven from the Qt main loop: output arrives as
// dataReceived without ever blocking, input is queued and written as the terminal accepts it,
// and the end is reported once, after every byte of the child's output has been delivered.
// The terminal is read on a thread of its own (PseudoTerminalReader), which keeps up to one
// turn's worth of output waiting (less where the output pacing allows less), so the child
// writes on while this thread works on what came before; dataReceived and finished are still
// emitted on this object's thread, in order.
// Input is written on another thread (PseudoTerminalWriter), as fast as the child reads it;
// bytesWritten tells this object's thread what reached the terminal.
//
// A receiver that works on output on a thread of its own can have it without this thread in
// between: while the output bypass is on, what is read goes straight to it, and only what it
// refuses (with all that follows) comes as dataReceived; the end is still told here.
class PseudoTerminal : public QObject {
    Q_OBJECT

public:
    // The terminal's size in cells and, for programs that draw images, in pixels.
    struct WindowSize {
        int columns = 80;
        int rows = 24;
        int pixelWidth = 0;
        int pixelHeight = 0;
        friend bool operator==(const WindowSize &, const WindowSize &) = default;
    };

    // The line discipline's state as the child left it: canonical (line editing) and echo.
    struct TerminalModes {
        bool canonical = false;
        bool echo = false;
        // What ends a read in line mode besides a line feed: the end-of-file and the two
        // end-of-line characters (those not switched off).
        QByteArray readEnds;
        // The characters that signal the job in front (interrupt, quit, suspend; those not
        // switched off), none while the line discipline sends no signals.
        QByteArray signalKeys;
    };

    // At most this many output bytes are delivered per turn of the event loop, so a flood of
    // output leaves room for painting and input; as many more wait read ahead.
    static constexpr qsizetype maxReadPerTurn = 262144;

    explicit PseudoTerminal(QObject *parent = nullptr);
    // A child that still runs is ended as terminate() does; it is reaped after this object
    // is gone.
    ~PseudoTerminal() override;

    // Starts the launch on a new pseudo-terminal of the given size. The child leads a new
    // session with the terminal as its controlling terminal, has every signal at its default
    // and inherits no descriptor but the terminal. False (see errorString) when the terminal
    // could not be made or the program could not be run, or while a child still runs.
    bool start(const ProcessLaunch &launch, const WindowSize &size);
    QString errorString() const { return m_errorString; }

    // True from a successful start until finished has been emitted.
    bool isRunning() const { return m_running; }
    qint64 processId() const;

    // At most this many bytes of answers to the program's queries wait to be written; past it
    // further answers are dropped, as they would be when a real terminal's input buffer is
    // full. A program that floods queries and never reads them cannot grow the queue.
    static constexpr qint64 maxPendingReplyBytes = 65536;

    // Queues the user's input for the child; never blocks, never drops it while a child runs.
    // False (bytes dropped) when no child runs.
    bool write(const QByteArray &bytes);
    // Queues an answer to a query, in order with the input around it. False (dropped whole)
    // when no child runs or when the answer would pass maxPendingReplyBytes.
    bool writeReply(const QByteArray &bytes);
    // Queued bytes (input and answers) not yet written to the terminal, and the answers
    // among them.
    qint64 pendingWriteBytes() const;
    qint64 pendingReplyBytes() const;

    // Hands on at once, as dataReceived, the output the child has written so far (read ahead
    // or still in the terminal, up to about a turn's worth more and as far as the pacing lets
    // it be read), so that input handled next comes after the output written before it. Does
    // nothing while output is being handed on.
    void deliverWaitingOutput();
    // While held, output is not handed on from the event loop: the reader fills up and stops
    // reading, which holds the child back as a full terminal does (an owner that passes output
    // on holds it while too much waits where it goes). deliverWaitingOutput() still hands on
    // everything.
    void setOutputHeld(bool held);

    // The receiver of the output bypass, and how far ahead of the output's receiver it is read;
    // set before start.
    void setOutputBypass(OutputBypass bypass) { m_bypass = std::move(bypass); }
    void setOutputPacing(OutputPacing pacing) { m_pacing = std::move(pacing); }
    // Off takes effect at once: what is read from then on comes as dataReceived. On takes
    // effect from the event loop, once everything read before has been handed on as
    // dataReceived, so the bypass never overtakes it; after the bypass refused a chunk, it
    // takes over again once that chunk has been handed on, unless a receiver of it turned the
    // bypass off.
    void setOutputBypassed(bool on);
    bool isOutputBypassed() const { return m_bypassWanted; }
    // Tells the reading thread that the pacing's receiver may have room again. The function may
    // be called on any thread, also once the terminal is closed or gone.
    std::function<void()> outputResumer() const;

    // Sets the size the child sees (it gets SIGWINCH when it changed). Before a start, sets
    // the size the next start uses.
    bool setWindowSize(const WindowSize &size);
    WindowSize windowSize() const { return m_windowSize; }
    // None while no child runs or when the modes cannot be read.
    std::optional<TerminalModes> terminalModes() const;

    // The terminal's foreground process group (the job the user is talking to), -1 when
    // unknown; its leader's command name and working directory, empty when unknown.
    qint64 foregroundProcessGroup() const;
    QString foregroundProcessName() const;
    QString foregroundWorkingDirectory() const;

    // Hangs up the child's process group; kills the group if it has not ended 2 s later.
    void terminate();

signals:
    void dataReceived(const QByteArray &bytes);
    // Input bytes that reached the terminal (written to it, so the child can read them) since
    // the last report; every byte reported before finished.
    void bytesWritten(qint64 count);
    // Emitted once per start, after the child has ended and all its output was delivered.
    void finished(const ProcessExitStatus &status);

private:
    void deliverOutput();
    void startBypassIfWanted();
    // Emits what take() handed over; false when this object was ended or the terminal closed
    // meanwhile.
    bool emitChunks(const std::deque<QByteArray> &chunks);
    void finishIfDone();
    void reportWritten();
    void childExited(const ProcessExitStatus &status);
    void finish();
    // Ends the reading and writing threads and closes the terminal; the input bytes written
    // and not yet reported.
    qint64 closeTerminal();

    QString m_errorString;
    int m_master = -1;
    bool m_running = false;
    bool m_outputClosed = false;
    bool m_outputDrained = false;  // read to the end since the child exited
    bool m_childExited = false;
    bool m_delivering = false;
    bool m_outputHeld = false;
    bool m_bypassWanted = false;
    OutputBypass m_bypass;
    OutputPacing m_pacing;
    // The reader, for resumers on other threads; cleared (under its lock) before the reader ends.
    struct ReaderHandle {
        std::mutex mutex;
        PseudoTerminalReader *reader = nullptr;
    };
    const std::shared_ptr<ReaderHandle> m_readerHandle = std::make_shared<ReaderHandle>();
    ProcessExitStatus m_exitStatus;
    WindowSize m_windowSize;
    std::unique_ptr<ChildProcess> m_child;
    std::unique_ptr<PseudoTerminalReader> m_reader;
    std::unique_ptr<PseudoTerminalWriter> m_writer;
};

}  // namespace terminal
