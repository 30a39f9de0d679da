#pragma once

#include "pty/OutputBypass.h"
#include "pty/OutputPacing.h"

#include <QByteArray>

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace terminal {

// Reads a pseudo-terminal's output on a thread of its own, so the reads (and the kernel's
// work behind them) never take the receiver's thread, and the child goes on writing while
// the receiver works on what came before. At most `limit` bytes wait to be taken, and while a
// pacing paces no more than its receiver makes room for: past that the thread stops reading
// until take() or resume() makes room, which holds the child back just as a full terminal
// does. The owner is told through `wake` (called on the reading thread) when something new
// waits, and takes it on its own thread; the bytes keep their order.
//
// While a bypass is on, what is read goes to it instead, on whichever thread read it, and the
// owner is not woken for it: a receiver on another thread (the view's output thread) gets the
// output without the owner's thread in between. The bypass only takes over once nothing waits
// for the owner, so the two never overtake each other.
class PseudoTerminalReader {
public:
    // What take() hands over: chunks in stream order, and the reader's state after them.
    struct Taken {
        std::deque<QByteArray> chunks;
        // Every slave descriptor is closed: nothing more will ever be read.
        bool closed = false;
        // A drain that was asked for is done: everything the terminal held at that point is
        // in these chunks or was taken before.
        bool drained = false;
        // Bytes still wait beyond what was taken.
        bool more = false;
    };

    PseudoTerminalReader(int fd, qsizetype limit, std::function<void()> wake, OutputBypass bypass = {},
                         OutputPacing pacing = {});
    // Stops the thread and waits for it; the descriptor stays open (it is the owner's).
    ~PseudoTerminalReader();
    PseudoTerminalReader(const PseudoTerminalReader &) = delete;
    PseudoTerminalReader &operator=(const PseudoTerminalReader &) = delete;

    // Takes chunks in order up to about `maxBytes` (at least one chunk when any waits). Once
    // the owner has handed them on, it says so (handedOn()).
    Taken take(qsizetype maxBytes);
    void handedOn();
    // Reads on the calling thread, at once, what the terminal holds (up to about `maxBytes`,
    // and as far as the pacing allows), behind whatever the thread has read before: the owner
    // calls it before it handles input, so that output written before the input is taken first.
    void readNow(qsizetype maxBytes);
    // Asks for everything the terminal holds now to be read; take() reports `drained` once it
    // has been (an owner asks when the child has ended, whose last output may still wait).
    void requestDrain();
    // Hands what is read from now on to the bypass; false (and nothing changes) while bytes
    // still wait to be taken, which the owner takes first.
    bool startBypass();
    // What is read from now on waits for the owner again.
    void stopBypass();
    // The pacing's receiver may have room again: reading goes on if it has.
    void resume();

private:
    void run();
    // Reads until the terminal has nothing more, the limit is reached or it is closed; true
    // when the terminal had nothing more to read.
    bool readAvailable(std::unique_lock<std::mutex> &lock);
    // Adds what a read got behind the chunks waiting, or marks the terminal closed; false
    // when the read found nothing (EAGAIN) or was closed. Called with m_mutex held.
    bool queueRead(const char *buffer, ssize_t count, int error);
    // Offers a chunk to the bypass; false when it refused it (the bypass is then off). Called
    // with m_mutex held.
    bool bypassLocked(const QByteArray &chunk);
    // How many bytes may be read now; none until something changes. Called with m_mutex held.
    qsizetype readableLocked();
    void notify(std::unique_lock<std::mutex> &lock);
    void interrupt();

    const int m_fd;
    const qsizetype m_limit;
    const std::function<void()> m_wake;
    const OutputBypass m_bypass;
    const OutputPacing m_pacing;
    int m_interrupt = -1;  // an eventfd that breaks the thread's poll()

    // Held across each read of the terminal and the queuing of its bytes (taken before
    // m_mutex), so reads made on the owner's thread keep the stream's order.
    std::mutex m_readMutex;
    std::mutex m_mutex;
    std::condition_variable m_roomFreed;
    std::deque<QByteArray> m_chunks;
    qsizetype m_waitingBytes = 0;
    bool m_stop = false;
    bool m_closed = false;
    bool m_drainRequested = false;
    bool m_drained = false;
    bool m_woken = false;  // the owner was told and has not taken since
    bool m_bypassing = false;
    // Costly bytes were read, and the receiver may not have worked through them yet.
    bool m_costlyAhead = false;
    // Chunks taken and not yet handed on to the receiver.
    bool m_handingOn = false;
    std::thread m_thread;
};

}  // namespace terminal
