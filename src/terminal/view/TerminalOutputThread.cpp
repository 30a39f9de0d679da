#include "view/TerminalOutputThread.h"

#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <utility>

namespace terminal {

namespace {

// The processor time the calling thread has had: unlike the clock, it leaves out the time
// the thread waited (for the engine lock, or for the processor on a busy machine).
std::int64_t threadNanoseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

TerminalOutputThread::TerminalOutputThread(std::recursive_mutex &engineLock, Feed feed, std::function<bool()> work,
                                           std::function<void()> fed, std::function<void()> roomFreed)
    : m_engineLock(engineLock)
    , m_feed(std::move(feed))
    , m_work(std::move(work))
    , m_fed(std::move(fed))
    , m_roomFreed(std::move(roomFreed))
{
    // Signals are the main thread's business (the child's SIGCHLD above all): the thread
    // starts with every one blocked.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    m_thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "terminal output");
        run();
    });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

TerminalOutputThread::~TerminalOutputThread()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void TerminalOutputThread::push(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    bool wake;
    {
        const std::lock_guard lock(m_mutex);
        // The thread waits for the first bytes, then for a whole slice (or the end of its
        // gathering time).
        wake = m_queue.empty() || (m_queuedBytes < sliceBytes && m_queuedBytes + bytes.size() >= sliceBytes)
               || feedsPromptly() || m_producerWaiting;
        m_queue.push_back(bytes);
        m_queuedBytes += bytes.size();
        m_promptBytesLeft -= bytes.size();
    }
    if (wake)
        m_wake.notify_one();
}

void TerminalOutputThread::pushAfterWork(const QByteArray &rest, qsizetype fed)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!rest.isEmpty())
            putBackLocked(rest);
        m_workRequested = true;
        m_workBytes += fed;
    }
    m_wake.notify_one();
}

qsizetype TerminalOutputThread::queuedBytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_queuedBytes;
}

qsizetype TerminalOutputThread::room() const
{
    const std::lock_guard lock(m_mutex);
    return bytesAheadLocked() - m_queuedBytes - m_feedingBytes;
}

bool TerminalOutputThread::caughtUp() const
{
    const std::lock_guard lock(m_mutex);
    return m_queue.empty() && m_feedingBytes == 0 && !m_workRequested && !m_working;
}

void TerminalOutputThread::setProducerWaiting(bool waiting)
{
    {
        const std::lock_guard lock(m_mutex);
        m_producerWaiting = waiting;
    }
    if (waiting)
        m_wake.notify_one();
}

qsizetype TerminalOutputThread::bytesAheadLocked() const
{
    if (m_nanosecondsPerByte <= 0)
        return maxBytesAhead;
    const double bytes = double(std::chrono::nanoseconds(workAhead).count()) / m_nanosecondsPerByte;
    return qsizetype(std::clamp(bytes, double(minBytesAhead), double(maxBytesAhead)));
}

bool TerminalOutputThread::doneWith(qsizetype bytes, std::int64_t nanoseconds, bool pictureWork)
{
    // Under one lock: a producer that finds this thread caught up reads at the new pace.
    const std::lock_guard lock(m_mutex);
    m_working = false;
    if (bytes > 0) {
        const double perByte = double(nanoseconds) / double(bytes);
        // Picture work counts at once. Text changes the pace as it shows itself, all of it once
        // it has filled the room it was given: a few bytes (an echo, a prompt) cost mostly the
        // turn itself, which says little of what more of them would cost.
        if (pictureWork && perByte >= m_nanosecondsPerByte)
            m_nanosecondsPerByte = perByte;
        else
            m_nanosecondsPerByte += (perByte - m_nanosecondsPerByte) * std::min(1.0, double(bytes) / double(bytesAheadLocked()));
    }
    // A flood keeps the queue near full: the producer is told once a quarter of it is free
    // again, not after every slice, so it reads in runs rather than waking for each.
    const qsizetype ahead = bytesAheadLocked();
    return m_queue.empty() || ahead - m_queuedBytes >= ahead / 4;
}

QByteArray TerminalOutputThread::takeLocked(qsizetype limit)
{
    QByteArray slice;
    while (!m_queue.empty() && slice.size() < limit) {
        QByteArray &front = m_queue.front();
        const qsizetype count = std::min(limit - slice.size(), front.size() - m_frontOffset);
        if (slice.isEmpty() && m_frontOffset == 0 && count == front.size())
            slice = std::move(front);  // the whole chunk: no copy
        else
            slice.append(front.constData() + m_frontOffset, count);
        m_frontOffset += count;
        m_queuedBytes -= count;
        if (m_frontOffset == front.size() || front.isEmpty()) {
            m_queue.pop_front();
            m_frontOffset = 0;
        }
    }
    return slice;
}

void TerminalOutputThread::putBackLocked(const QByteArray &bytes)
{
    if (m_frontOffset > 0) {
        m_queue.front() = m_queue.front().mid(m_frontOffset);
        m_frontOffset = 0;
    }
    m_queue.push_front(bytes);
    m_queuedBytes += bytes.size();
}

bool TerminalOutputThread::finish()
{
    const std::lock_guard engine(m_engineLock);
    QByteArray rest;
    {
        const std::lock_guard lock(m_mutex);
        if (m_queue.empty())
            return false;
        rest = takeLocked(m_queuedBytes);
        m_feedingBytes = rest.size();
    }
    const Fed fed = m_feed(std::string_view(rest.constData(), std::size_t(rest.size())));
    const bool stoppedShort = fed.taken < std::size_t(rest.size());
    {
        const std::lock_guard lock(m_mutex);
        m_feedingBytes = 0;
        if (stoppedShort)
            putBackLocked(rest.mid(qsizetype(fed.taken)));
        if (stoppedShort || fed.workWaits) {
            m_workRequested = true;
            m_workBytes += qsizetype(fed.taken);
        }
    }
    if (stoppedShort || fed.workWaits)
        m_wake.notify_one();
    return true;
}

void TerminalOutputThread::feedPromptlyFor(std::chrono::milliseconds time)
{
    const auto until = std::chrono::steady_clock::now() + time;
    m_promptBytesLeft = sliceBytes;
    m_promptUntil = std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch()).count();
    // A gathering under way ends with the next push.
}

bool TerminalOutputThread::feedsPromptly() const
{
    if (m_promptBytesLeft <= 0)
        return false;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() < m_promptUntil;
}

void TerminalOutputThread::run()
{
    // Work the output does not wait for is left: it is done a step at a time, between slices
    // and whenever no output waits.
    bool behind = false;
    for (;;) {
        bool workRequested = false;
        qsizetype fed = 0;
        {
            std::unique_lock lock(m_mutex);
            const auto hasWork = [this] { return m_stop || !m_queue.empty() || m_workRequested; };
            if (!behind) {
                if (m_fedSinceTrim >= trimAfterBytes && !m_wake.wait_for(lock, trimAfterQuiet, hasWork)) {
                    m_fedSinceTrim = 0;
                    lock.unlock();
                    malloc_trim(0);
                    continue;
                }
                m_wake.wait(lock, hasWork);
                const auto noMoreToWaitFor = [this] {
                    return m_stop || m_queuedBytes >= sliceBytes || feedsPromptly() || m_producerWaiting;
                };
                if (!m_workRequested && !noMoreToWaitFor())
                    m_wake.wait_for(lock, gatherTime, noMoreToWaitFor);
            }
            if (m_stop)
                return;
            workRequested = std::exchange(m_workRequested, false);
            if (workRequested) {
                m_working = true;
                fed = std::exchange(m_workBytes, 0);
            }
        }
        const std::int64_t started = threadNanoseconds();
        bool pictureWork = workRequested;
        if (workRequested) {
            behind = m_work();
        } else {
            bool fedSlice = false;
            bool workWaits = false;
            {
                // The slice is taken under the engine lock: a finish() that gets the lock first
                // takes it instead, and one that comes later finds it fed.
                const std::lock_guard engine(m_engineLock);
                QByteArray slice;
                {
                    const std::lock_guard lock(m_mutex);
                    slice = takeLocked(sliceBytes);
                    m_feedingBytes = slice.size();
                    m_working = !slice.isEmpty();
                }
                if (!slice.isEmpty()) {
                    fedSlice = true;
                    const Fed result = m_feed(std::string_view(slice.constData(), std::size_t(slice.size())));
                    fed = qsizetype(result.taken);
                    m_fedSinceTrim += fed;
                    const std::lock_guard lock(m_mutex);
                    m_feedingBytes = 0;
                    if (result.taken < std::size_t(slice.size()))
                        putBackLocked(slice.mid(fed));
                    workWaits = result.taken < std::size_t(slice.size()) || result.workWaits;
                }
            }
            if (!fedSlice && !behind)
                continue;
            if (!fedSlice) {
                behind = m_work();  // its cost is no output's: the pace stays
            } else if (workWaits) {
                m_fed();
                behind = m_work();
            }
            pictureWork = workWaits;
        }
        m_fed();
        if (doneWith(fed, threadNanoseconds() - started, pictureWork) && m_roomFreed)
            m_roomFreed();
    }
}

}  // namespace terminal
