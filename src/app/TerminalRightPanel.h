#pragma once

// The panel the main window shows at its right edge, at most one at a time.
enum class TerminalRightPanel { commandInspector, tasks, sessionTunnel };
