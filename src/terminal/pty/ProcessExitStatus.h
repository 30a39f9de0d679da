#pragma once

#include <optional>

namespace terminal {

// How a child process ended: its exit code, or the signal that ended it; neither when the
// status could not be learned (someone else reaped the process).
struct ProcessExitStatus {
    std::optional<int> exitCode;
    std::optional<int> signal;

    // The status a shell reports for the process ($?): the exit code, or 128 plus the signal.
    std::optional<int> shellStatus() const
    {
        if (exitCode)
            return exitCode;
        if (signal)
            return 128 + *signal;
        return std::nullopt;
    }

    friend bool operator==(const ProcessExitStatus &, const ProcessExitStatus &) = default;
};

}  // namespace terminal
