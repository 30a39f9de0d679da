#pragma once

#include "shortcuts/TerminalShortcut.h"

// What scripts and tools outside the application may do.
namespace TidewellScriptingPolicy {

// A shortcut is played from outside only when it has steps and holds no protected input:
// passwords kept in the vault are never typed on a tool's request.
inline bool canPlayShortcut(const TerminalShortcut &shortcut) { return shortcut.hasEvents() && !shortcut.hasProtectedInput; }

}  // namespace TidewellScriptingPolicy
