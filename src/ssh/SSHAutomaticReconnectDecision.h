#pragma once

#include <QtGlobal>

// Whether a tab whose ssh ended reconnects by itself: after a delay, not at all, or not any
// more because the attempts are used up.
struct SSHAutomaticReconnectDecision {
    enum class Kind { reconnect, suppress, exhausted };

    Kind kind = Kind::suppress;
    qint64 delaySeconds = 0;  // reconnect only

    static SSHAutomaticReconnectDecision reconnect(qint64 delaySeconds) { return {Kind::reconnect, delaySeconds}; }
    static SSHAutomaticReconnectDecision suppress() { return {Kind::suppress, 0}; }
    static SSHAutomaticReconnectDecision exhausted() { return {Kind::exhausted, 0}; }

    bool operator==(const SSHAutomaticReconnectDecision &) const = default;
};
