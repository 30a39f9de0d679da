#pragma once

#include <QString>

#include <optional>

// The five values of a shell's "context=" report. Each is optional on its own; an empty
// text is a present value.
struct TerminalShellReportedContext {
    std::optional<QString> workingDirectory;
    std::optional<QString> user;
    std::optional<qint64> uid;
    std::optional<QString> host;
    std::optional<QString> shell;

    bool isEmpty() const { return !workingDirectory && !user && !uid && !host && !shell; }

    bool operator==(const TerminalShellReportedContext &other) const = default;
};
