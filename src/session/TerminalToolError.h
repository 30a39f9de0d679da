#pragma once

#include <QString>

// Why input sent to a tab by selector (the AI assistant's fill, automation) did not reach
// it: no tab matches the selector, or the tab's process cannot take input.
struct TerminalToolError {
    enum class Kind { tabNotFound, processUnavailable };

    Kind kind = Kind::tabNotFound;
    // The selector, for tabNotFound.
    QString text;

    QString localizedDescription() const;

    bool operator==(const TerminalToolError &) const = default;
};
