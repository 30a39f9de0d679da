/*
 * Keeps no state of its own: the flag that shouldTerminate() raises and willTerminate() lowers
 * lives in TerminalWindowCloseState.
 */
#include "app/views/AppDelegate.h"

#include "session/TerminalWindowCloseState.h"

#include <QApplication>

AppDelegate::AppDelegate() { QApplication::setQuitOnLastWindowClosed(shouldTerminateAfterLastWindowClosed()); }

bool AppDelegate::shouldTerminate()
{
    TerminalWindowCloseState::setApplicationTerminating(true);
    return true;
}

void AppDelegate::willTerminate() { TerminalWindowCloseState::setApplicationTerminating(false); }
