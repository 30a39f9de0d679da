#pragma once

// How the application ends: it quits after its last window has closed, and a quit is never
// held up by the tabs: from the moment the application agrees to quit, the main window closes
// without closing its tabs one by one or asking about running ones.
class AppDelegate
{
public:
    // Applies the last-window rule to the running application.
    AppDelegate();

    static bool shouldTerminateAfterLastWindowClosed() { return true; }
    // Raises the terminating flag; the answer is always "now".
    bool shouldTerminate();
    // Lowers the flag again as the application goes.
    void willTerminate();
};
