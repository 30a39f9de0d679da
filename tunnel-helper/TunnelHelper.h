#pragma once

#include "FrameWriter.h"
#include "TargetDialer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

struct HelperArguments;

// The helper's one state: the frame loop on the input, and one task per channel that dials the
// target, writes the channel's payloads to it and sends back what the target sends as frames.
//
// Threads rather than one poll() loop for everything: the output is the terminal, which has to
// stay in blocking mode (its file status flags are shared with the shell that started us), and
// name resolution only blocks. So the frame loop runs on the calling thread and only ever queues
// payloads; each channel has a thread of its own that dials, then waits in poll() on its socket
// and its event counter, writing queued payloads and reading the target as each is ready.
// A target that stops reading holds up nothing but its own channel, until more than the queue
// bound waits for it: then the frame loop stops reading its input until the target catches up.
class TunnelHelper {
public:
    TunnelHelper(const HelperArguments &arguments, int outputFd);

    // Writes "ready", runs the frame loop until the input ends or "shutdown" arrives, closes
    // every channel and writes "stopped". Returns the reason the loop failed, or empty text.
    std::string run(int inputFd);

private:
    struct Channel;
    using ChannelPtr = std::shared_ptr<Channel>;

    void handle(const Frame &frame);
    void open(std::uint32_t number);
    void channelTask(const ChannelPtr &channel);
    bool store(const ChannelPtr &channel, int socket, std::deque<std::string> &queued);
    void pumpRemote(const ChannelPtr &channel, int socket, std::deque<std::string> queued);
    bool writeQueued(const ChannelPtr &channel, int socket, std::deque<std::string> &queued, std::size_t &offset);
    void write(std::uint32_t number, const std::string &base64);
    void close(const ChannelPtr &channel, bool notify);
    void closeAll();
    // Takes an ended channel out of the map and drops what it held; under the client lock.
    void forget(const ChannelPtr &channel);
    std::string emit(Frame frame);
    void taskEnded();

    TargetDialer m_dialer;
    std::string m_token;
    FrameWriter m_writer;

    std::mutex m_clientsMutex;  // guards m_channels and every Channel's queue and state
    std::unordered_map<std::uint32_t, ChannelPtr> m_channels;
    // Signalled when a channel's queue falls back under its bound, or a channel closes.
    std::condition_variable m_queueDrained;

    std::mutex m_tasksMutex;
    std::condition_variable m_tasksEnded;
    int m_tasks = 0;  // channel tasks still running

    std::atomic<bool> m_stopping{false};
};
