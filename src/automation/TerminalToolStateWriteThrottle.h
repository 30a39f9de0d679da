#pragma once

#include <QtGlobal>

#include <cstddef>
#include <optional>

class TerminalWorkspace;

// Decides when the published tool state is written again: at once when forced (requests were
// just handled), never while what the state shows is unchanged, otherwise at most once per
// interval. Times are milliseconds of a clock that only moves forward.
struct TerminalToolStateWriteThrottle {
    double minimumInterval = 2.0;
    std::optional<std::size_t> lastWrittenSignature;
    std::optional<qint64> lastWriteMilliseconds;

    // A hash of what the state shows, cheap enough for every poll (it never reads a screen):
    // the selected tab, each tunnel preset, and for each tab its identifier, its host's content
    // revision, its title, its state text, its number of command blocks and its tunnel's
    // status (phase, counts, connections, errors). Tabs without a host get one. Compared only
    // within one run.
    static std::size_t signature(TerminalWorkspace &workspace);

    // Whether to write now; a write is recorded (signature and time) when it says yes.
    bool shouldWrite(std::size_t signature, bool force, qint64 nowMilliseconds);
    // How long until a changed state may be written (0 when it may be now).
    qint64 millisecondsUntilAllowed(qint64 nowMilliseconds) const;
    // Records a write made without asking (the first one).
    void record(std::size_t signature, qint64 nowMilliseconds);
};
