#pragma once

#include "shortcuts/TerminalShortcut.h"

#include <QtGlobal>

#include <algorithm>
#include <optional>

// What scripts and tools outside the application may do.
namespace TidewellScriptingPolicy {

// A shortcut is played from outside only when it has steps and holds no protected input:
// passwords kept in the vault are never typed on a tool's request.
inline bool canPlayShortcut(const TerminalShortcut &shortcut) { return shortcut.hasEvents() && !shortcut.hasProtectedInput; }

// How long the execute command waits for its command, in seconds: 120 without a time-out,
// else the time-out between 1 and 3600 (a time-out below 2 waits 1 s).
inline double executeTimeout(std::optional<qint64> seconds)
{
    if (!seconds)
        return 120.0;
    if (*seconds < 2)
        return 1.0;
    return double(std::min<qint64>(*seconds, 3600));
}

}  // namespace TidewellScriptingPolicy
