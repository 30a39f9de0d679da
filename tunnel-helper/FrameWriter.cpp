/*
 * Encodes a frame and writes it to the descriptor, looping over partial writes until the line is
 * out or a real error ends it.
 */
#include "FrameWriter.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

FrameWriter::FrameWriter(int fd) : m_fd(fd) {}

std::string FrameWriter::write(const Frame &frame)
{
    // Encoded before locking, so other threads wait only for output.
    const std::string line = frame.encodeLine();
    std::lock_guard lock(m_mutex);
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(m_fd, line.data() + written, line.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The descriptor was handed to us in non-blocking mode; wait instead of spinning.
            pollfd ready{m_fd, POLLOUT, 0};
            ::poll(&ready, 1, -1);
            continue;
        }
        // A write returning 0 sets no errno, so EIO stands in; part of the line may already be
        // out.
        return std::string("write standard output: ") + std::strerror(n < 0 ? errno : EIO);
    }
    return {};
}
