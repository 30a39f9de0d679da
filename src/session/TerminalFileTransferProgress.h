#pragma once

#include <QString>

#include <optional>

// The latest progress report of a transfer tool: the fraction done (0 to 1, absent when the
// tool gave no figure), the file it is at, and its latest status line.
struct TerminalFileTransferProgress {
    TerminalFileTransferProgress() = default;
    // A present percent is clamped into 0...1; one that is not a number becomes 0.
    TerminalFileTransferProgress(std::optional<double> percent, std::optional<QString> fileName,
                                 std::optional<QString> detail);

    std::optional<double> percent;
    std::optional<QString> fileName;
    std::optional<QString> detail;

    bool operator==(const TerminalFileTransferProgress &) const = default;
};
