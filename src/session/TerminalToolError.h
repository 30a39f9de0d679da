#pragma once

#include <QString>

// Why an operation on a tab chosen by selector (the AI assistant's fill, automation, tunnels)
// did not reach it: no tab matches the selector, more than one does, the tab's process cannot
// take input, a session tunnel holds the tab's terminal (or a tunnel stop names a tab without
// one), or the user declined the input when asked to confirm it (a dangerous command).
struct TerminalToolError {
    enum class Kind { tabNotFound, ambiguousTab, processUnavailable, sessionTunnelActive, inputDeclined,
                      sessionTunnelNotActive };

    Kind kind = Kind::tabNotFound;
    // The selector, for tabNotFound and ambiguousTab.
    QString text;

    QString localizedDescription() const;

    bool operator==(const TerminalToolError &) const = default;
};
