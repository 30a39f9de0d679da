#pragma once

#include <chrono>
#include <string>

// Makes the TCP connection of one channel to the target. Numeric addresses are used as they
// stand; a name is resolved on a thread of its own, so that the time-out covers resolution and
// a caller that gives up is not held by a slow resolver. The addresses are tried in turn.
class TargetDialer {
public:
    TargetDialer(std::string host, std::string port);

    // A connected non-blocking socket with no-delay set, or -1 when every address failed, the
    // time-out passed or `cancelFd` became readable.
    int dial(std::chrono::milliseconds timeout, int cancelFd) const;

private:
    std::string m_host;
    std::string m_port;
};
