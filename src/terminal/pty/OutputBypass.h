#pragma once

#include <QByteArray>

#include <functional>

namespace terminal {

// What a receiver that takes a pseudo-terminal's output straight from the reading thread did
// with a chunk.
enum class OutputBypassResult {
    // Handed on.
    taken,
    // Not taken: the chunk, and all that follows it, goes to the terminal's owner instead.
    refused,
};

// Called on whichever thread reads the pseudo-terminal, with each chunk in stream order.
using OutputBypass = std::function<OutputBypassResult(const QByteArray &)>;

}  // namespace terminal
