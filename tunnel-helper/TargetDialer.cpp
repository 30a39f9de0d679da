/*
 * Opens a TCP connection under one deadline that covers both the name lookup and the connection
 * attempts. The dial first obtains an address list, then tries each entry with a non-blocking
 * connect. Both stages block in the same poll helper, which also watches the cancel descriptor, so
 * a cancel interrupts either one.
 */
#include "TargetDialer.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

// One name lookup that the dial may abandon at its deadline: the resolver thread and the dial
// share it, and whichever lets go last frees the result.
struct Lookup {
    Lookup() : doneFd(::eventfd(0, EFD_CLOEXEC)) {}
    ~Lookup()
    {
        // Still set only if the dial left without taking the list.
        if (result)
            ::freeaddrinfo(result);
        if (doneFd >= 0)
            ::close(doneFd);
    }
    Lookup(const Lookup &) = delete;
    Lookup &operator=(const Lookup &) = delete;

    int doneFd;
    std::mutex mutex;
    addrinfo *result = nullptr;
};

// Frees the list on every way out of the dial; a null head, from a failed lookup, is simply an
// empty list.
struct AddressList {
    explicit AddressList(addrinfo *list) : head(list) {}
    ~AddressList()
    {
        if (head)
            ::freeaddrinfo(head);
    }
    AddressList(const AddressList &) = delete;
    AddressList &operator=(const AddressList &) = delete;

    addrinfo *head;
};

enum class Wait { Ready, TimedOut, Cancelled };

// Waits for events on fd, a cancel or the deadline. The cancel descriptor is polled but not read,
// so its signal stays pending for the caller.
Wait waitFor(int fd, short events, int cancelFd, Clock::time_point deadline)
{
    for (;;) {
        // Rounded up, so a remainder of 0.4 ms polls for 1 ms instead of spinning with a zero
        // time-out.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fds[2] = {{fd, events, 0}, {cancelFd, POLLIN, 0}};
        const int n = ::poll(fds, 2, static_cast<int>(std::clamp<long long>(left, 0, INT_MAX)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Wait::TimedOut;
        // Checked first, so a cancel wins when both descriptors are ready.
        if (fds[1].revents != 0)
            return Wait::Cancelled;
        // Error and hang-up events count as ready too, so the caller must find out how the
        // operation ended.
        if (fds[0].revents != 0)
            return Wait::Ready;
        // Uses the time measured before the poll, so even an expired deadline gets one zero-time
        // check of the descriptors.
        if (left <= 0)
            return Wait::TimedOut;
    }
}

addrinfo *resolve(const std::string &host, const std::string &port, int cancelFd, Clock::time_point deadline)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    // A numeric host needs no name lookup, so this attempt can run on the calling thread.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo *list = nullptr;
    const int status = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
    if (status == 0)
        return list;
    // EAI_NONAME is the answer for a host that is not numeric; other errors end the dial.
    if (status != EAI_NONAME)
        return nullptr;

    auto lookup = std::make_shared<Lookup>();
    if (lookup->doneFd < 0)
        return nullptr;
    try {
        // The thread is detached and may outlive this call, so it holds its own copies of the
        // strings and a share of the lookup.
        std::thread([lookup, host, port] {
            addrinfo hints{};
            hints.ai_socktype = SOCK_STREAM;
            hints.ai_flags = AI_NUMERICSERV;
            addrinfo *found = nullptr;
            if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
                found = nullptr;
            {
                std::lock_guard lock(lookup->mutex);
                // Stored before the event is signalled, so a woken dial finds the final result;
                // null means the lookup failed.
                lookup->result = found;
            }
            ::eventfd_write(lookup->doneFd, 1);
        }).detach();
    } catch (const std::system_error &) {
        return nullptr;
    }
    if (waitFor(lookup->doneFd, POLLIN, cancelFd, deadline) != Wait::Ready)
        return nullptr;
    std::lock_guard lock(lookup->mutex);
    // Leaves null behind, so ownership passes to the caller and the Lookup destructor does not
    // free the list again.
    return std::exchange(lookup->result, nullptr);
}

}  // namespace

TargetDialer::TargetDialer(std::string host, std::string port) : m_host(std::move(host)), m_port(std::move(port)) {}

int TargetDialer::dial(std::chrono::milliseconds timeout, int cancelFd) const
{
    const Clock::time_point deadline = Clock::now() + timeout;
    const AddressList addresses(resolve(m_host, m_port, cancelFd, deadline));
    int left = 0;
    for (const addrinfo *a = addresses.head; a; a = a->ai_next)
        ++left;
    for (const addrinfo *a = addresses.head; a; a = a->ai_next, --left) {
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            break;
        // Share the time that is left among the remaining addresses, so that one address that
        // swallows packets does not use up the time of the others.
        const Clock::duration remaining = deadline - now;
        // With 9 s left and three addresses each share is 3 s. With 10 s and ten addresses the 1 s
        // share is raised to 2 s, so the last ones may go untried. The inner min keeps the floor
        // within the deadline.
        const Clock::duration budget = left > 1
            ? std::max<Clock::duration>(remaining / left, std::min<Clock::duration>(remaining, std::chrono::seconds(2)))
            : remaining;
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        // The system may not support this address family; the next one may still work.
        if (fd < 0)
            continue;
        bool connected = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
        // EINPROGRESS means the connect goes on in the background; any other error falls through
        // to the close below.
        if (!connected && errno == EINPROGRESS) {
            const Wait wait = waitFor(fd, POLLOUT, cancelFd, now + budget);
            if (wait == Wait::Cancelled) {
                ::close(fd);
                return -1;
            }
            int error = 0;
            socklen_t length = sizeof error;
            // A refused connection also wakes the poll, so only a zero SO_ERROR proves success.
            connected = wait == Wait::Ready && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        if (connected) {
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            return fd;
        }
        ::close(fd);
    }
    return -1;
}
