#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

namespace terminal {

// Feeds a terminal's engine on a thread of its own. The owner's thread hands output over
// with push(); the thread feeds it in slices, each under the engine lock, and tells the owner
// through `fed` (called on the feeding thread, without the lock) that a slice went in. A
// slice is taken from the queue while the engine lock is held, so whoever takes the lock
// after it sees the engine with every slice taken before. The feed may stop for work that
// must not hold the engine lock (decoding a picture), short of a slice's end or at it: what it
// did not take goes back to the front of the queue, and the thread calls `work` (without the
// lock) before it feeds on. finish() feeds what still waits on the calling thread, as far as
// the feed goes there: since only the owner pushes, the thread then stays idle until the next
// push, unless the feed stopped for work, which is then left to the thread. Work may also be
// left that the output does not wait for (`work` says so): the thread comes back to it
// between slices, and keeps at it while no output waits.
//
// The thread also paces whoever reads the output it is handed (room()): what waits for it may
// take no more than about workAhead of its own work, as it measured the output before (its
// processor time per byte, the work the feed stopped for included), and never more than
// maxBytesAhead. Plain text gets the whole byte bound; output that asks for costly pictures
// gets a few of them.
class TerminalOutputThread {
public:
    // What a feed took into the engine, and whether it stopped for work: short of the bytes'
    // end, or at it (a picture command the last of them).
    struct Fed {
        std::size_t taken = 0;
        bool workWaits = false;
    };
    using Feed = std::function<Fed(std::string_view)>;

    // At most this many bytes are fed per hold of the engine lock, so a thread that wants the
    // engine (to paint, to read the screen, to catch up) waits well under a millisecond.
    static constexpr qsizetype sliceBytes = 65536;
    // Less than a slice waits this long for more before the thread feeds it: a flood arrives
    // in pieces of a few kilobytes, and feeding each as it comes would wake the thread, and
    // the owner after it, thousands of times a second. Not while the user types (below).
    static constexpr std::chrono::microseconds gatherTime{1500};
    // A flood leaves its freed chunks with the allocator, in the arenas of this thread and
    // the pty reader, where they stay as resident free memory. Once this much was fed and the
    // output then stopped for a while, the thread hands the free memory back to the system.
    static constexpr qsizetype trimAfterBytes = 4 * 1024 * 1024;
    static constexpr std::chrono::milliseconds trimAfterQuiet{500};
    // The most that may wait to be fed: about a frame of work, and never more bytes than the
    // second figure; at least the third, which always leaves room for a command or two.
    static constexpr std::chrono::milliseconds workAhead{16};
    static constexpr qsizetype maxBytesAhead = 1024 * 1024;
    static constexpr qsizetype minBytesAhead = 64;

    // `feed` is called with the engine lock held, on whichever thread feeds; `work` on this
    // thread without it, when a feed stopped for work, returning whether work the output
    // does not wait for is left (called again for it); `roomFreed` on this thread, without
    // either lock, after a slice it fed or a work it did has made room (a producer on another
    // thread learns there is room without the owner's thread in between).
    TerminalOutputThread(std::recursive_mutex &engineLock, Feed feed, std::function<bool()> work,
                         std::function<void()> fed, std::function<void()> roomFreed = {});
    // Stops the thread and waits for it; what was never fed is dropped.
    ~TerminalOutputThread();
    TerminalOutputThread(const TerminalOutputThread &) = delete;
    TerminalOutputThread &operator=(const TerminalOutputThread &) = delete;

    // Queues bytes behind those queued before.
    void push(const QByteArray &bytes);
    // The owner's own feed of `fed` bytes stopped short: the rest (maybe none) is queued, and
    // the thread does the work before it feeds on (the work's cost is theirs).
    void pushAfterWork(const QByteArray &rest, qsizetype fed);
    // Bytes queued and not yet taken for feeding.
    qsizetype queuedBytes() const;
    // How many more bytes may be pushed now (0 or less: none until `roomFreed` says so), and
    // whether everything pushed has been fed and its work done. Any thread.
    qsizetype room() const;
    bool caughtUp() const;
    // The producer waits for room: what is queued is all that comes for now, so it is fed
    // without gathering for more.
    void setProducerWaiting(bool waiting);
    // Feeds everything still queued on the calling thread, after the slice in progress (up to
    // where the feed stops for work); false when nothing waited.
    bool finish();
    // For this long, what is pushed is fed as it comes, without gathering: the user typed,
    // and the echo is somewhere in the next output. Not past the next slice's worth of bytes:
    // more than that is a flood (the command the key started), where a whole slice is at
    // hand within the gathering time anyway, and feeding each piece as it comes would wake
    // this thread and the owner for every read.
    void feedPromptlyFor(std::chrono::milliseconds time);

private:
    void run();
    bool feedsPromptly() const;
    // Takes up to `limit` bytes from the front of the queue. Called with m_mutex held.
    QByteArray takeLocked(qsizetype limit);
    // Puts bytes a feed did not take back at the front. Called with m_mutex held.
    void putBackLocked(const QByteArray &bytes);
    // The most that may wait to be fed, by what the output cost lately. Called with m_mutex held.
    qsizetype bytesAheadLocked() const;
    // This thread is done with `bytes` of output and the picture work they asked for (if
    // any), which took it `nanoseconds`; true when the producer is to be told of the room.
    bool doneWith(qsizetype bytes, std::int64_t nanoseconds, bool pictureWork);

    std::recursive_mutex &m_engineLock;
    const Feed m_feed;
    const std::function<bool()> m_work;
    const std::function<void()> m_fed;
    const std::function<void()> m_roomFreed;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<QByteArray> m_queue;
    qsizetype m_frontOffset = 0;
    qsizetype m_queuedBytes = 0;
    // Taken from the queue and being fed, here or in finish().
    qsizetype m_feedingBytes = 0;
    bool m_stop = false;
    bool m_workRequested = false;
    // The bytes fed elsewhere that asked for the work requested.
    qsizetype m_workBytes = 0;
    bool m_working = false;
    bool m_producerWaiting = false;
    // This thread's processor time per byte of output, lately.
    double m_nanosecondsPerByte = 0;
    // Until when (steady clock, nanoseconds) pushes are fed without gathering, and how many
    // more bytes may come before gathering starts again all the same.
    std::atomic<std::int64_t> m_promptUntil = 0;
    std::atomic<qsizetype> m_promptBytesLeft = 0;
    // Bytes this thread fed since it last gave free memory back. Only the thread reads it.
    qsizetype m_fedSinceTrim = 0;
    std::thread m_thread;
};

}  // namespace terminal
