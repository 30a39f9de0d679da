#pragma once

#include "host/TerminalHostController.h"
#include "host/views/FocusableTerminalView.h"
#include "session/TerminalSession.h"

// A look into a tab of the whole running application (its host controller, terminal view
// and shell), for suites that link the views.

inline TerminalHostController *hostOf(TerminalSession *tab)
{
    return tab ? dynamic_cast<TerminalHostController *>(tab->controller()) : nullptr;
}

inline FocusableTerminalView *terminalOf(TerminalSession *tab)
{
    TerminalHostController *host = hostOf(tab);
    return host ? host->terminalView() : nullptr;
}

// The text the tab's screen shows now.
inline QString screenOf(TerminalSession *tab)
{
    TerminalHostController *host = hostOf(tab);
    return host ? host->visibleScreenText() : QString();
}

// The process ID of the tab's shell while it runs, else 0.
inline qint64 shellPid(TerminalSession *tab)
{
    FocusableTerminalView *view = terminalOf(tab);
    return view && view->isProcessRunning() ? view->pseudoTerminal().processId() : 0;
}

// The shell waits at its prompt: its line editor has the terminal and nothing runs in front.
inline bool atPrompt(TerminalSession *tab)
{
    FocusableTerminalView *view = terminalOf(tab);
    if (!view || !view->isProcessRunning())
        return false;
    terminal::PseudoTerminal &pty = view->pseudoTerminal();
    const auto modes = pty.terminalModes();
    return modes && !modes->canonical && pty.foregroundProcessGroup() == pty.processId();
}
