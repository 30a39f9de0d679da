#include "pty/PseudoTerminalWriter.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/uio.h>
#include <unistd.h>

namespace terminal {

namespace {

// Entries gathered into one writev(): typed keys and tunnel frames queue many small ones.
constexpr std::size_t maxEntriesPerWrite = 64;
// Written bytes are reported at least this often (and whenever the queue runs dry).
constexpr qint64 reportEvery = 65536;

}  // namespace

PseudoTerminalWriter::PseudoTerminalWriter(int fd, std::function<void()> wake)
    : m_fd(fd)
    , m_wake(std::move(wake))
    , m_interrupt(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    // Signals are for the application's own threads to handle: the thread starts with every
    // signal blocked (it inherits the mask), so none can reach it before it could block them.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    m_thread = std::thread([this] { run(); });
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::pthread_setname_np(m_thread.native_handle(), "pty writer");
}

PseudoTerminalWriter::~PseudoTerminalWriter()
{
    stop();
    if (m_interrupt >= 0)
        ::close(m_interrupt);
}

void PseudoTerminalWriter::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    interrupt();
    if (m_thread.joinable())
        m_thread.join();
    const std::lock_guard lock(m_mutex);
    dropPending();
}

void PseudoTerminalWriter::write(const QByteArray &bytes)
{
    std::unique_lock lock(m_mutex);
    enqueue(bytes, false, lock);
}

bool PseudoTerminalWriter::writeReply(const QByteArray &bytes, qint64 limit)
{
    std::unique_lock lock(m_mutex);
    if (m_pendingReplyBytes + bytes.size() > limit)
        return false;
    enqueue(bytes, true, lock);
    return true;
}

void PseudoTerminalWriter::enqueue(const QByteArray &bytes, bool reply, std::unique_lock<std::mutex> &lock)
{
    if (bytes.isEmpty())
        return;
    // Answers that follow each other share one entry. The thread writes from copies of the
    // arrays, so appending detaches from what it is writing and keeps the bytes it counts.
    if (reply && !m_queue.empty() && m_queue.back().reply)
        m_queue.back().bytes += bytes;
    else
        m_queue.push_back({bytes, reply});
    m_pendingBytes += bytes.size();
    if (reply)
        m_pendingReplyBytes += bytes.size();
    if (std::exchange(m_idle, false)) {
        lock.unlock();
        interrupt();
    }
}

qint64 PseudoTerminalWriter::pendingBytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_pendingBytes;
}

qint64 PseudoTerminalWriter::pendingReplyBytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_pendingReplyBytes;
}

qint64 PseudoTerminalWriter::takeWritten()
{
    const std::lock_guard lock(m_mutex);
    m_told = false;
    return std::exchange(m_written, 0);
}

void PseudoTerminalWriter::interrupt()
{
    const std::uint64_t one = 1;
    if (m_interrupt >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(m_interrupt, &one, sizeof one);
    }
}

void PseudoTerminalWriter::consume(qint64 count)
{
    m_pendingBytes -= count;
    m_written += count;
    while (count > 0) {
        Pending &front = m_queue.front();
        const qint64 taken = std::min<qint64>(count, front.bytes.size() - m_offset);
        if (front.reply)
            m_pendingReplyBytes -= taken;
        count -= taken;
        m_offset += taken;
        if (m_offset == front.bytes.size()) {
            m_queue.pop_front();
            m_offset = 0;
        }
    }
}

void PseudoTerminalWriter::dropPending()
{
    m_queue.clear();
    m_offset = 0;
    m_pendingBytes = 0;
    m_pendingReplyBytes = 0;
}

bool PseudoTerminalWriter::writeAvailable(std::unique_lock<std::mutex> &lock)
{
    QByteArray held[maxEntriesPerWrite];  // keeps the arrays alive while the lock is released
    iovec parts[maxEntriesPerWrite];
    while (!m_stop && !m_queue.empty()) {
        int count = 0;
        for (auto entry = m_queue.begin(); entry != m_queue.end() && count < int(maxEntriesPerWrite); ++entry) {
            const qsizetype skip = count == 0 ? m_offset : 0;
            held[count] = entry->bytes;
            parts[count] = {const_cast<char *>(held[count].constData()) + skip, std::size_t(held[count].size() - skip)};
            ++count;
        }
        lock.unlock();
        const ssize_t written = ::writev(m_fd, parts, count);
        const int error = errno;
        for (int i = 0; i < count; ++i)
            held[i] = QByteArray();
        lock.lock();
        if (written > 0) {
            consume(written);
            // The owner is told when the queue ran dry or a good share was written: a wake-up
            // of its thread per write of a few kilobytes would cost more than the write.
            if (!m_told && (m_queue.empty() || m_written >= reportEvery)) {
                m_told = true;
                lock.unlock();
                m_wake();
                lock.lock();
            }
        } else if (written < 0 && error == EINTR) {
            continue;
        } else if (written < 0 && error == EAGAIN) {
            return false;
        } else {
            // EIO: no slave descriptor is open any more, so nobody will ever read the rest.
            dropPending();
        }
    }
    return true;
}

void PseudoTerminalWriter::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        const bool full = !writeAvailable(lock);
        if (m_stop)
            break;
        // Empty, the thread sleeps until input is queued (enqueue() wakes it when it sees
        // m_idle); full, until the terminal has room again.
        m_idle = !full;
        lock.unlock();
        pollfd watched[2] = {{m_interrupt, POLLIN, 0}, {m_fd, POLLOUT, 0}};
        if (::poll(watched, full ? 2 : 1, -1) > 0 && (watched[0].revents & POLLIN)) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(m_interrupt, &count, sizeof count);
        }
        lock.lock();
        m_idle = false;
    }
}

}  // namespace terminal
