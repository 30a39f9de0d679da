#include "view/TerminalOutputThread.h"

#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <utility>

namespace terminal {

TerminalOutputThread::TerminalOutputThread(std::recursive_mutex &engineLock, Feed feed, std::function<void()> work,
                                           std::function<void()> fed, std::function<void(qsizetype)> taken)
    : m_engineLock(engineLock)
    , m_feed(std::move(feed))
    , m_work(std::move(work))
    , m_fed(std::move(fed))
    , m_taken(std::move(taken))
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
               || feedsPromptly();
        m_queue.push_back(bytes);
        m_queuedBytes += bytes.size();
        m_promptBytesLeft -= bytes.size();
    }
    if (wake)
        m_wake.notify_one();
}

void TerminalOutputThread::pushAfterWork(const QByteArray &rest)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!rest.isEmpty())
            putBackLocked(rest);
        m_workRequested = true;
    }
    m_wake.notify_one();
}

qsizetype TerminalOutputThread::queuedBytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_queuedBytes;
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
    }
    const std::size_t taken = m_feed(std::string_view(rest.constData(), std::size_t(rest.size())));
    if (taken < std::size_t(rest.size()))
        pushAfterWork(rest.mid(qsizetype(taken)));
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
    for (;;) {
        bool workRequested = false;
        {
            std::unique_lock lock(m_mutex);
            const auto hasWork = [this] { return m_stop || !m_queue.empty() || m_workRequested; };
            if (m_fedSinceTrim >= trimAfterBytes && !m_wake.wait_for(lock, trimAfterQuiet, hasWork)) {
                m_fedSinceTrim = 0;
                lock.unlock();
                malloc_trim(0);
                continue;
            }
            m_wake.wait(lock, hasWork);
            if (!m_workRequested && m_queuedBytes < sliceBytes && !feedsPromptly())
                m_wake.wait_for(lock, gatherTime,
                                [this] { return m_stop || m_queuedBytes >= sliceBytes || feedsPromptly(); });
            if (m_stop)
                return;
            workRequested = std::exchange(m_workRequested, false);
        }
        if (workRequested) {
            m_work();
            m_fed();
            continue;
        }
        bool stoppedShort = false;
        qsizetype stillQueued = 0;
        {
            // The slice is taken under the engine lock: a finish() that gets the lock first
            // takes it instead, and one that comes later finds it fed.
            const std::lock_guard engine(m_engineLock);
            QByteArray slice;
            {
                const std::lock_guard lock(m_mutex);
                slice = takeLocked(sliceBytes);
                stillQueued = m_queuedBytes;
            }
            if (slice.isEmpty())
                continue;
            const std::size_t taken = m_feed(std::string_view(slice.constData(), std::size_t(slice.size())));
            m_fedSinceTrim += qsizetype(taken);
            if (taken < std::size_t(slice.size())) {
                const std::lock_guard lock(m_mutex);
                putBackLocked(slice.mid(qsizetype(taken)));
                stoppedShort = true;
            }
        }
        m_fed();
        if (m_taken)
            m_taken(stillQueued);
        if (stoppedShort) {
            m_work();
            m_fed();
        }
    }
}

}  // namespace terminal
