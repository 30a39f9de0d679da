#include "TunnelHelper.h"

#include "Base64.h"
#include "FrameReader.h"
#include "HelperArguments.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds kDialTimeout{10000};
constexpr std::size_t kChunkSize = 12288;  // the most payload bytes one "data" frame carries
// Payloads that wait for a channel are bounded. Past the bound, a channel with a connection
// holds the frame loop back until its target has taken enough (every channel waits: the input
// is not read meanwhile, and the application pauses in turn); a channel still dialling cannot
// be waited for that way (its dial may take 10 s), so it is closed with notice instead.
constexpr std::size_t kQueueLimit = 8 * 1024 * 1024;

Frame controlFrame(const char *type)
{
    Frame frame;
    frame.type = type;
    return frame;
}

Frame channelFrame(const char *type, std::uint32_t number)
{
    Frame frame = controlFrame(type);
    frame.channel = number;
    return frame;
}

}  // namespace

// One channel number. Everything but the descriptor is guarded by the client lock; the event
// counter is made by the first "open" and stays until the last task lets go, which happens as
// soon as the channel is closed or its dial failed.
struct TunnelHelper::Channel {
    explicit Channel(std::uint32_t channelNumber) : number(channelNumber) {}
    ~Channel()
    {
        if (eventFd >= 0)
            ::close(eventFd);
    }
    Channel(const Channel &) = delete;
    Channel &operator=(const Channel &) = delete;

    const std::uint32_t number;
    // Signalled when a payload is queued for a stored connection and when the channel closes;
    // while dialling only a close signals it, which abandons the dial.
    int eventFd = -1;
    int socket = -1;    // the stored connection; its channel task owns the descriptor
    bool closed = false;
    std::deque<std::string> queue;  // payloads not yet taken by the channel task, in arrival order
    std::size_t queuedBytes = 0;    // payload bytes received and not yet written to the target
};

TunnelHelper::TunnelHelper(const HelperArguments &arguments, int outputFd)
    : m_dialer(arguments.host, arguments.port), m_token(arguments.token), m_writer(outputFd)
{
}

std::string TunnelHelper::run(int inputFd)
{
    if (std::string error = emit(controlFrame("ready")); !error.empty())
        return "emit ready frame: " + error;

    FrameReader reader(inputFd);
    for (;;) {
        Frame frame;
        const FrameReader::Result result = reader.next(frame);
        if (result == FrameReader::Result::End)
            break;
        if (result == FrameReader::Result::Error)
            return "decode input frame: " + reader.error();
        if (frame.version != 1 || frame.token != m_token)
            continue;
        if (frame.type == "shutdown")
            break;
        handle(frame);
    }

    m_stopping = true;
    closeAll();
    {
        std::unique_lock lock(m_tasksMutex);
        m_tasksEnded.wait(lock, [this] { return m_tasks == 0; });
    }
    if (std::string error = emit(controlFrame("stopped")); !error.empty())
        return "emit stopped frame: " + error;
    return {};
}

void TunnelHelper::handle(const Frame &frame)
{
    if (frame.type == "ping") {
        emit(controlFrame("pong"));
        return;
    }
    if (!frame.channel)
        return;
    if (frame.type == "open") {
        open(*frame.channel);
    } else if (frame.type == "data") {
        write(*frame.channel, frame.data);
    } else if (frame.type == "close") {
        ChannelPtr channel;
        {
            std::lock_guard lock(m_clientsMutex);
            if (const auto found = m_channels.find(*frame.channel); found != m_channels.end())
                channel = found->second;
        }
        // A channel that is still dialling is closed too: its task gives up and reports nothing.
        if (channel)
            close(channel, false);
    }
}

void TunnelHelper::open(std::uint32_t number)
{
    if (m_stopping)
        return;
    ChannelPtr channel;
    {
        std::lock_guard lock(m_clientsMutex);
        ChannelPtr &slot = m_channels[number];
        if (!slot)
            slot = std::make_shared<Channel>(number);
        channel = slot;
        if (channel->eventFd < 0)
            channel->eventFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (channel->eventFd < 0)
            forget(channel);
    }
    if (channel->eventFd < 0) {
        emit(channelFrame("open_failed", number));
        return;
    }
    {
        std::lock_guard lock(m_tasksMutex);
        ++m_tasks;
    }
    try {
        std::thread([this, channel] {
            channelTask(channel);
            taskEnded();
        }).detach();
    } catch (const std::system_error &) {
        {
            std::lock_guard lock(m_clientsMutex);
            forget(channel);
        }
        taskEnded();
        emit(channelFrame("open_failed", number));
    }
}

void TunnelHelper::channelTask(const ChannelPtr &channel)
{
    const int socket = m_dialer.dial(kDialTimeout, channel->eventFd);
    if (socket < 0) {
        bool closed = false;
        {
            std::lock_guard lock(m_clientsMutex);
            closed = channel->closed;
            // The channel ends here: its number, its held payloads and its descriptor go, so
            // failed dials never pile up.
            forget(channel);
        }
        if (!closed)
            emit(channelFrame("open_failed", channel->number));
        return;
    }
    std::deque<std::string> queued;
    if (!store(channel, socket, queued)) {
        ::close(socket);
        return;
    }
    if (!emit(channelFrame("opened", channel->number)).empty()) {
        close(channel, false);
        ::close(socket);
        return;
    }
    pumpRemote(channel, socket, std::move(queued));
    ::close(socket);
}

bool TunnelHelper::store(const ChannelPtr &channel, int socket, std::deque<std::string> &queued)
{
    std::lock_guard lock(m_clientsMutex);
    // Closed while dialling, a second connection for a stored channel, or shutdown has begun.
    if (channel->closed || channel->socket >= 0 || m_stopping)
        return false;
    channel->socket = socket;
    queued.swap(channel->queue);
    return true;
}

void TunnelHelper::pumpRemote(const ChannelPtr &channel, int socket, std::deque<std::string> queued)
{
    // The payloads that waited for the connection go out before anything is read from the
    // target; later ones join the channel's queue and are taken from there in arrival order.
    bool reading = queued.empty();
    std::size_t offset = 0;  // bytes of queued.front() already written
    const auto buffer = std::make_unique<char[]>(kChunkSize);
    for (;;) {
        if (queued.empty()) {
            std::lock_guard lock(m_clientsMutex);
            if (channel->closed)
                return;
            queued.swap(channel->queue);
        }
        const auto socketEvents = static_cast<short>((reading ? POLLIN : 0) | (queued.empty() ? 0 : POLLOUT));
        pollfd fds[2] = {{socket, socketEvents, 0}, {channel->eventFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            close(channel, true);
            return;
        }
        if (fds[1].revents != 0) {
            eventfd_t ignored = 0;
            ::eventfd_read(channel->eventFd, &ignored);
            std::lock_guard lock(m_clientsMutex);
            if (channel->closed)
                return;
        }
        const short ready = fds[0].revents;
        if (!queued.empty() && (ready & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            if (!writeQueued(channel, socket, queued, offset))
                return;
            reading = reading || queued.empty();
        }
        if (reading && (ready & (POLLIN | POLLERR | POLLHUP)) != 0) {
            const ssize_t n = ::recv(socket, buffer.get(), kChunkSize, MSG_DONTWAIT);
            if (n > 0) {
                Frame data = channelFrame("data", channel->number);
                data.data = Base64::encode(buffer.get(), static_cast<std::size_t>(n));
                if (!emit(std::move(data)).empty()) {
                    close(channel, true);
                    return;
                }
            } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                close(channel, true);
                return;
            }
        }
    }
}

bool TunnelHelper::writeQueued(const ChannelPtr &channel, int socket, std::deque<std::string> &queued, std::size_t &offset)
{
    while (!queued.empty()) {
        const std::string &payload = queued.front();
        const ssize_t n = ::send(socket, payload.data() + offset, payload.size() - offset, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            const auto sent = static_cast<std::size_t>(n);
            bool drained = false;
            {
                std::lock_guard lock(m_clientsMutex);
                drained = channel->queuedBytes > kQueueLimit;
                channel->queuedBytes -= std::min(channel->queuedBytes, sent);
                drained = drained && channel->queuedBytes <= kQueueLimit;
            }
            if (drained)
                m_queueDrained.notify_all();
            offset += sent;
            if (offset == payload.size()) {
                queued.pop_front();
                offset = 0;
            }
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        // A write error, or a write that took no byte of a non-empty rest.
        close(channel, true);
        return false;
    }
    return true;
}

void TunnelHelper::write(std::uint32_t number, const std::string &base64)
{
    std::string payload;
    const bool decoded = Base64::decodeStrict(base64, payload);
    ChannelPtr failed;
    {
        std::unique_lock lock(m_clientsMutex);
        const auto found = m_channels.find(number);
        if (!decoded) {
            // The payload is lost, so the channel cannot go on.
            if (found != m_channels.end())
                failed = found->second;
        } else if (!payload.empty()) {
            // Payloads for a channel without a connection (dialling, not yet opened, or ended)
            // are held under its number until a connection is stored for it.
            ChannelPtr &slot = m_channels[number];
            if (!slot)
                slot = std::make_shared<Channel>(number);
            const ChannelPtr channel = slot;
            if (channel->socket < 0 && channel->queuedBytes + payload.size() > kQueueLimit) {
                failed = channel;
            } else {
                const bool wake = channel->queue.empty() && channel->socket >= 0;
                channel->queuedBytes += payload.size();
                channel->queue.push_back(std::move(payload));
                if (wake)
                    ::eventfd_write(channel->eventFd, 1);
                // Back-pressure: no further frame is read until the target has caught up, or
                // the channel or the helper has ended.
                m_queueDrained.wait(lock, [this, &channel] {
                    return channel->closed || channel->socket < 0 || channel->queuedBytes <= kQueueLimit || m_stopping;
                });
            }
        }
    }
    if (failed)
        close(failed, true);
}

void TunnelHelper::close(const ChannelPtr &channel, bool notify)
{
    {
        std::lock_guard lock(m_clientsMutex);
        if (channel->closed)
            return;  // someone else closed it first and wrote any notice
        channel->closed = true;
        if (const auto found = m_channels.find(channel->number); found != m_channels.end() && found->second == channel)
            m_channels.erase(found);
        channel->queue.clear();
        channel->queuedBytes = 0;
        // Shutting the socket down ends the connection for the target at once and wakes the
        // channel task, which closes the descriptor it owns.
        if (channel->socket >= 0)
            ::shutdown(channel->socket, SHUT_RDWR);
        channel->socket = -1;
        if (channel->eventFd >= 0)
            ::eventfd_write(channel->eventFd, 1);
    }
    m_queueDrained.notify_all();
    if (notify && !m_stopping)
        emit(channelFrame("close", channel->number));
}

void TunnelHelper::closeAll()
{
    std::lock_guard lock(m_clientsMutex);
    for (auto it = m_channels.begin(); it != m_channels.end();) {
        Channel &channel = *it->second;
        if (channel.socket < 0) {
            ++it;  // dialling or only holding payloads: left as it is
            continue;
        }
        channel.closed = true;
        ::shutdown(channel.socket, SHUT_RDWR);
        channel.socket = -1;
        ::eventfd_write(channel.eventFd, 1);
        it = m_channels.erase(it);
    }
}

std::string TunnelHelper::emit(Frame frame)
{
    frame.version = 1;
    frame.token = m_token;
    return m_writer.write(frame);
}

void TunnelHelper::forget(const ChannelPtr &channel)
{
    channel->closed = true;
    channel->queue.clear();
    channel->queuedBytes = 0;
    if (const auto found = m_channels.find(channel->number); found != m_channels.end() && found->second == channel)
        m_channels.erase(found);
}

void TunnelHelper::taskEnded()
{
    std::lock_guard lock(m_tasksMutex);
    if (--m_tasks == 0)
        m_tasksEnded.notify_all();
}
