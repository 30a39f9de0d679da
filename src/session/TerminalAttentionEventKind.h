#pragma once

#include "records/TerminalCommandBlock.h"

#include <optional>

// Why a tab asks for the user's attention: a command completed, its process ended, or its
// terminal rang the bell.
struct TerminalAttentionEventKind {
    enum class Kind { commandFinished, processExited, bell };

    Kind kind = Kind::bell;
    // The completed block of `commandFinished`, with its end time set.
    TerminalCommandBlock block;
    // The exit status of `processExited`, when the process reported one.
    std::optional<qint32> exitStatus;

    static TerminalAttentionEventKind commandFinished(const TerminalCommandBlock &block)
    {
        return {Kind::commandFinished, block, std::nullopt};
    }
    static TerminalAttentionEventKind processExited(std::optional<qint32> status)
    {
        return {Kind::processExited, {}, status};
    }
    static TerminalAttentionEventKind bell() { return {}; }
};
