#pragma once

#include "Frame.h"

#include <mutex>
#include <string>

// Writes frames to one file descriptor as whole lines. Any thread may write; the lock is held
// for one complete line, so frames never interleave even across partial writes.
class FrameWriter {
public:
    explicit FrameWriter(int fd);

    // Returns an empty text on success, else why the line could not be written.
    std::string write(const Frame &frame);

private:
    int m_fd;
    std::mutex m_mutex;
};
