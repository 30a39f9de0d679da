#pragma once

#include <QByteArray>

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace terminal {

// Writes a pseudo-terminal's input on a thread of its own, so a big paste, an upload or a
// flood of answers is written as fast as the child reads it, however busy the owner's thread
// is. Bytes are written strictly in the order they were queued, resumed where a partial write
// left off, and never dropped while the terminal takes them. The owner is told through `wake`
// (called on the writing thread) when bytes reached the terminal, and collects the count with
// takeWritten() on its own thread.
class PseudoTerminalWriter {
public:
    PseudoTerminalWriter(int fd, std::function<void()> wake);
    // Stops as stop() does. The descriptor stays open (it is the owner's).
    ~PseudoTerminalWriter();
    PseudoTerminalWriter(const PseudoTerminalWriter &) = delete;
    PseudoTerminalWriter &operator=(const PseudoTerminalWriter &) = delete;

    // Queues input behind everything queued before.
    void write(const QByteArray &bytes);
    // Queues an answer to a query unless the answers waiting would then pass `limit` bytes;
    // false when it was dropped for that.
    bool writeReply(const QByteArray &bytes, qint64 limit);
    qint64 pendingBytes() const;
    qint64 pendingReplyBytes() const;
    // The bytes that reached the terminal since the last call.
    qint64 takeWritten();
    // Stops the thread and waits for it (it never blocks in a write: the descriptor is
    // non-blocking); what still waits is dropped, nothing is written afterwards, and
    // takeWritten() still hands over the last count.
    void stop();

private:
    struct Pending {
        QByteArray bytes;
        bool reply = false;
    };

    void enqueue(const QByteArray &bytes, bool reply, std::unique_lock<std::mutex> &lock);
    void run();
    // Writes as much of the queue as the terminal takes now; true when it took everything
    // (or refused it for good), false when it is full.
    bool writeAvailable(std::unique_lock<std::mutex> &lock);
    // Takes `count` written bytes off the front of the queue. Called with m_mutex held.
    void consume(qint64 count);
    void dropPending();
    void interrupt();

    const int m_fd;
    const std::function<void()> m_wake;
    int m_interrupt = -1;  // an eventfd that breaks the thread's poll()

    mutable std::mutex m_mutex;
    std::deque<Pending> m_queue;
    qsizetype m_offset = 0;  // of the front entry, already written
    qint64 m_pendingBytes = 0;
    qint64 m_pendingReplyBytes = 0;
    qint64 m_written = 0;  // not yet collected by the owner
    bool m_told = false;   // the owner was woken for m_written and has not collected yet
    bool m_idle = false;   // the thread waits for input to be queued
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace terminal
