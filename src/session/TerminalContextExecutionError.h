#pragma once

#include <QString>

// Why a learned command or a recorded shortcut cannot run where it was remembered: its
// directory is gone, or its local shell profile or SSH profile cannot be found (an SSH
// profile edited so that it reaches another target counts as gone), or its text holds
// characters that are never typed for the user. Carries the directory, the context's display
// name or the command.
struct TerminalContextExecutionError {
    enum class Kind { directoryUnavailable, localProfileUnavailable, sshProfileUnavailable, unsafeText };

    Kind kind = Kind::directoryUnavailable;
    QString text;

    QString localizedDescription() const;

    bool operator==(const TerminalContextExecutionError &) const = default;
};
