#include "pty/PseudoTerminalReader.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace terminal {

namespace {

constexpr qsizetype readChunk = 65536;
// Small reads (an echo, a prompt) join the chunk before them while it waits, so a chatty
// child does not pile up thousands of tiny arrays; this many chunks count as full too.
constexpr std::size_t maxChunks = 1024;

}  // namespace

PseudoTerminalReader::PseudoTerminalReader(int fd, qsizetype limit, std::function<void()> wake, OutputBypass bypass,
                                           OutputPacing pacing)
    : m_fd(fd)
    , m_limit(limit)
    , m_wake(std::move(wake))
    , m_bypass(std::move(bypass))
    , m_pacing(std::move(pacing))
    , m_interrupt(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    m_thread = std::thread([this] { run(); });
}

PseudoTerminalReader::~PseudoTerminalReader()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_roomFreed.notify_all();
    interrupt();
    m_thread.join();
    if (m_interrupt >= 0)
        ::close(m_interrupt);
}

PseudoTerminalReader::Taken PseudoTerminalReader::take(qsizetype maxBytes)
{
    Taken taken;
    const std::lock_guard lock(m_mutex);
    qsizetype bytes = 0;
    while (!m_chunks.empty() && (taken.chunks.empty() || bytes + m_chunks.front().size() <= maxBytes)) {
        bytes += m_chunks.front().size();
        taken.chunks.push_back(std::move(m_chunks.front()));
        m_chunks.pop_front();
    }
    m_waitingBytes -= bytes;
    taken.more = !m_chunks.empty();
    taken.closed = m_closed && !taken.more;
    taken.drained = m_drained && !taken.more;
    if (taken.drained)
        m_drained = false;
    // While bytes remain the owner comes back for them by itself.
    m_woken = taken.more;
    if (bytes > 0) {
        m_handingOn = true;
        m_roomFreed.notify_one();
    }
    return taken;
}

void PseudoTerminalReader::handedOn()
{
    {
        const std::lock_guard lock(m_mutex);
        m_handingOn = false;
    }
    m_roomFreed.notify_one();
}

void PseudoTerminalReader::requestDrain()
{
    {
        const std::lock_guard lock(m_mutex);
        m_drainRequested = true;
        m_drained = false;
    }
    interrupt();
}

bool PseudoTerminalReader::startBypass()
{
    const std::lock_guard lock(m_mutex);
    if (!m_chunks.empty() || !m_bypass)
        return false;
    m_bypassing = true;
    return true;
}

void PseudoTerminalReader::stopBypass()
{
    {
        const std::lock_guard lock(m_mutex);
        m_bypassing = false;
    }
    m_roomFreed.notify_one();
}

void PseudoTerminalReader::resume()
{
    // Through the lock: a thread that has just found no room is waiting by then.
    std::unique_lock lock(m_mutex);
    lock.unlock();
    m_roomFreed.notify_one();
}

bool PseudoTerminalReader::bypassLocked(const QByteArray &chunk)
{
    if (m_bypass(chunk) == OutputBypassResult::taken)
        return true;
    m_bypassing = false;
    return false;
}

qsizetype PseudoTerminalReader::readableLocked()
{
    if (m_chunks.size() >= maxChunks)
        return 0;
    const qsizetype readable = std::min(readChunk, m_limit - m_waitingBytes);
    if (!m_pacing.room || readable <= 0)
        return readable;
    if (m_pacing.paced && !m_pacing.paced()) {
        m_costlyAhead = false;
        return readable;
    }
    if (m_costlyAhead) {
        // Once the receiver has had all of it and worked through it, its room says what such
        // output costs it.
        if (m_waitingBytes > 0 || m_handingOn || !m_pacing.caughtUp())
            return 0;
        m_costlyAhead = false;
    }
    return std::min(readable, m_pacing.room() - m_waitingBytes);
}

void PseudoTerminalReader::interrupt()
{
    const std::uint64_t one = 1;
    if (m_interrupt >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(m_interrupt, &one, sizeof one);
    }
}

void PseudoTerminalReader::notify(std::unique_lock<std::mutex> &lock)
{
    if (m_woken)
        return;
    m_woken = true;
    lock.unlock();
    m_wake();
    lock.lock();
}

bool PseudoTerminalReader::queueRead(const char *buffer, ssize_t count, int error)
{
    if (count > 0) {
        if (m_pacing.costly && m_pacing.costly(QByteArrayView(buffer, count)))
            m_costlyAhead = true;
        if (m_bypassing && m_chunks.empty()) {
            QByteArray chunk(buffer, count);
            if (!bypassLocked(chunk)) {
                m_chunks.push_back(std::move(chunk));
                m_waitingBytes += count;
            }
            return true;
        }
        if (!m_chunks.empty() && m_chunks.back().size() + count <= readChunk)
            m_chunks.back().append(buffer, count);
        else
            m_chunks.emplace_back(buffer, count);
        m_waitingBytes += count;
        return true;
    }
    // Linux reports EIO, not end of file, once every slave descriptor is closed.
    if (!(count < 0 && (error == EAGAIN || error == EINTR)))
        m_closed = true;
    return false;
}

bool PseudoTerminalReader::readAvailable(std::unique_lock<std::mutex> &lock)
{
    char buffer[readChunk];
    for (qsizetype readable = 0; !m_stop && !m_closed && (readable = readableLocked()) > 0;) {
        lock.unlock();
        std::unique_lock reading(m_readMutex);
        const ssize_t count = ::read(m_fd, buffer, std::size_t(readable));
        const int error = errno;
        lock.lock();
        const bool got = queueRead(buffer, count, error);
        reading.unlock();
        // What went to the bypass is none of the owner's business. A read that got something
        // leaves errno as it was: only a read that got nothing says why.
        if ((got && !m_chunks.empty()) || m_closed)
            notify(lock);
        else if (!got && error != EINTR)
            return true;
    }
    return m_closed;
}

void PseudoTerminalReader::readNow(qsizetype maxBytes)
{
    char buffer[readChunk];
    const std::lock_guard reading(m_readMutex);
    for (qsizetype got = 0; got < maxBytes;) {
        std::unique_lock lock(m_mutex);
        const qsizetype readable = std::min(readableLocked(), maxBytes - got);
        if (readable <= 0)
            break;
        lock.unlock();
        const ssize_t count = ::read(m_fd, buffer, std::size_t(readable));
        const int error = errno;
        lock.lock();
        if (queueRead(buffer, count, error))
            got += count;
        else if (m_closed || error != EINTR)
            break;
    }
}

void PseudoTerminalReader::run()
{
    // Signals are for the application's own threads to handle.
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
    ::pthread_setname_np(::pthread_self(), "pty reader");

    std::unique_lock lock(m_mutex);
    while (!m_stop && !m_closed) {
        if (readableLocked() <= 0) {
            if (m_pacing.waiting)
                m_pacing.waiting(true);
            m_roomFreed.wait(lock, [this] { return m_stop || readableLocked() > 0; });
            if (m_pacing.waiting)
                m_pacing.waiting(false);
            continue;
        }
        // A drain asked for before this read is done once the read finds nothing more.
        const bool drainAsked = m_drainRequested;
        const bool empty = readAvailable(lock);
        if (m_stop || m_closed)
            break;
        if (empty && drainAsked) {
            m_drainRequested = false;
            m_drained = true;
            m_woken = false;  // the owner must hear of it even while it has not taken yet
            notify(lock);
        }
        if (!empty)
            continue;
        lock.unlock();
        pollfd watched[2] = {{m_fd, POLLIN, 0}, {m_interrupt, POLLIN, 0}};
        if (::poll(watched, 2, -1) > 0 && (watched[1].revents & POLLIN)) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(m_interrupt, &count, sizeof count);
        }
        lock.lock();
    }
}

}  // namespace terminal
