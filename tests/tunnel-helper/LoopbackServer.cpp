/*
 * Provides the targets the helper dials: a server with one thread per connection, a port that
 * refuses until opened, and a listener that leaves dials hanging. All three get their socket and
 * port from listenOn. In LoopbackServer one mutex guards the connection list, the thread list and
 * the finished count, and a condition variable wakes tests waiting for handlers to return.
 * ReceivedBytes and Gate use the same pattern to pass data and a go-ahead between handler threads
 * and the test.
 */
#include "LoopbackServer.h"

#include "HelperProcess.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr auto kTimeout = std::chrono::milliseconds(HelperProcess::kTimeoutMs);

// A socket bound to `address` with an ephemeral port, listening unless `backlog` is negative;
// -1 when the address cannot be bound.
int listenOn(const std::string &address, int backlog, int receiveBuffer, quint16 &port)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    // Only IPv6 addresses contain a colon, so it decides the family.
    const bool v6 = address.find(':') != std::string::npos;
    if (v6) {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&storage);
        a->sin6_family = AF_INET6;
        if (::inet_pton(AF_INET6, address.c_str(), &a->sin6_addr) != 1)
            return -1;
        length = sizeof *a;
    } else {
        auto *a = reinterpret_cast<sockaddr_in *>(&storage);
        a->sin_family = AF_INET;
        if (::inet_pton(AF_INET, address.c_str(), &a->sin_addr) != 1)
            return -1;
        length = sizeof *a;
    }
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Set before listen(), because accepted sockets inherit the buffer size from the listening
    // one.
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    // The port in the zeroed address is 0, so the kernel picks a free one at bind(), and
    // getsockname() reads it back into the same storage.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&storage), length) != 0 || (backlog >= 0 && ::listen(fd, backlog) != 0)
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(v6 ? reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port
                    : reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
    return fd;
}

}  // namespace

bool writeAll(int fd, const char *bytes, std::size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE would end the
        // whole test process. send() may take only part of the data, so the loop moves on by what
        // it took.
        const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void readEach(int fd, const std::function<bool(const char *, std::size_t)> &consume)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the peer's orderly end and a negative value a broken connection; both finish the
        // reading.
        if (n <= 0 || !consume(buffer, static_cast<std::size_t>(n)))
            return;
    }
}

LoopbackServer::LoopbackServer(Handler handler, const std::string &address, int receiveBuffer)
    : m_handler(std::move(handler))
{
    m_listenFd = listenOn(address, 128, receiveBuffer, m_port);
    if (m_listenFd >= 0)
        m_acceptThread = std::thread(&LoopbackServer::acceptLoop, this);
}

LoopbackServer::~LoopbackServer()
{
    if (m_listenFd < 0)
        return;
    ::shutdown(m_listenFd, SHUT_RDWR);  // wakes accept()
    // Once the accept thread is gone, nothing adds to m_threads or m_connections, so the loops
    // below can walk them.
    m_acceptThread.join();
    {
        // Handlers close their descriptor and mark it -1 under this mutex, so the shutdown cannot
        // hit a number that has been reused. The lock ends before the joins, because each
        // finishing handler needs it.
        std::lock_guard lock(m_mutex);
        for (const int fd : m_connections) {
            if (fd >= 0)
                ::shutdown(fd, SHUT_RDWR);
        }
    }
    for (std::thread &thread : m_threads)
        thread.join();
    for (const int fd : m_connections) {
        if (fd >= 0)
            ::close(fd);
    }
    ::close(m_listenFd);
}

void LoopbackServer::acceptLoop()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // An interrupted call or a peer that left before being accepted is no reason to stop;
            // other errors, including the one caused by the destructor's shutdown, end the thread.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        // Held until both lists are updated, so even a handler that returns at once finds its
        // entry in place.
        std::lock_guard lock(m_mutex);
        const std::size_t index = m_connections.size();
        m_connections.push_back(fd);
        m_threads.emplace_back([this, fd, index] {
            m_handler(fd);
            std::lock_guard lock(m_mutex);
            ::close(fd);
            // The entry is marked rather than erased, which keeps the other threads' indexes valid
            // and lets accepted() count closed connections too.
            m_connections[index] = -1;
            ++m_finished;
            m_changed.notify_all();
        });
    }
}

bool LoopbackServer::waitForFinished(int count)
{
    std::unique_lock lock(m_mutex);
    // The count covers the server's whole life, so handlers that returned before this call are
    // included.
    return m_changed.wait_for(lock, kTimeout, [&] { return m_finished >= count; });
}

int LoopbackServer::accepted()
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_connections.size());
}

void LoopbackServer::echo(int fd)
{
    readEach(fd, [fd](const char *bytes, std::size_t size) { return writeAll(fd, bytes, size); });
}

void ReceivedBytes::append(const char *bytes, std::size_t size)
{
    std::lock_guard lock(m_mutex);
    m_bytes.append(bytes, static_cast<qsizetype>(size));
    m_changed.notify_all();
}

QByteArray ReceivedBytes::waitFor(qsizetype size)
{
    std::unique_lock lock(m_mutex);
    // After a time-out the bytes so far are returned, and the test's comparison shows what is
    // absent.
    m_changed.wait_for(lock, kTimeout, [&] { return m_bytes.size() >= size; });
    return m_bytes;
}

void ReceivedBytes::readAll(int fd)
{
    readEach(fd, [this](const char *bytes, std::size_t size) {
        append(bytes, size);
        return true;
    });
}

void Gate::open()
{
    std::lock_guard lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
}

void Gate::wait()
{
    // Bounded, so that a test that fails before opening the gate still ends; longer than any
    // wait of the test itself, so that the gate never opens on its own while a test waits.
    std::unique_lock lock(m_mutex);
    // Three times the 30 second wait used elsewhere, so 90 seconds.
    m_changed.wait_for(lock, 3 * kTimeout, [this] { return m_open; });
}

ClosedPort::ClosedPort()
{
    // The negative backlog skips listen(), which leaves the port taken but refusing connections.
    m_fd = listenOn("127.0.0.1", -1, 0, m_port);
}

ClosedPort::~ClosedPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ClosedPort::open()
{
    return m_fd >= 0 && ::listen(m_fd, 64) == 0;
}

UnansweredListener::UnansweredListener()
{
    m_listenFd = listenOn("127.0.0.1", 0, 0, m_port);
    if (m_listenFd < 0)
        return;
    // Connections that nobody accepts fill the queue; later handshakes are then dropped by the
    // kernel and retried by the dialler until it gives up.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(m_port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 3; ++i) {
        // Non-blocking, so connect() returns while the handshake is pending; a blocking one would
        // stall the constructor on the fillers that get no answer.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        m_fillers.push_back(fd);
    }
    // Wait until the first filler has completed its handshake, so the queue is full.
    pollfd first{m_fillers.front(), POLLOUT, 0};
    ::poll(&first, 1, HelperProcess::kTimeoutMs);
}

UnansweredListener::~UnansweredListener()
{
    for (const int fd : m_fillers)
        ::close(fd);
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}
