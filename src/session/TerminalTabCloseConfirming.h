#pragma once

class TerminalSession;

// The question the workspace asks before it closes a tab whose process still runs.
class TerminalTabCloseConfirming
{
public:
    virtual ~TerminalTabCloseConfirming() = default;
    // True: close the tab.
    virtual bool confirmClose(TerminalSession &session) = 0;
};
