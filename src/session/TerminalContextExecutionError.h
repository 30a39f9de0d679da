#pragma once

#include <QString>

// Why a learned command or a recorded shortcut cannot run where it was remembered: its
// directory is gone, or its local shell profile or SSH profile cannot be found (an SSH
// profile edited so that it reaches another target counts as gone). Carries the directory
// or the context's display name.
struct TerminalContextExecutionError {
    enum class Kind { directoryUnavailable, localProfileUnavailable, sshProfileUnavailable };

    Kind kind = Kind::directoryUnavailable;
    QString text;

    QString localizedDescription() const;

    bool operator==(const TerminalContextExecutionError &) const = default;
};
