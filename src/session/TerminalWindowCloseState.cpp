/*
 * Keeps one process-wide flag, false at start, read and written without a lock.
 */
#include "session/TerminalWindowCloseState.h"

namespace TerminalWindowCloseState {

namespace {
bool applicationTerminating = false;
}

bool isApplicationTerminating() { return applicationTerminating; }

void setApplicationTerminating(bool terminating) { applicationTerminating = terminating; }

}  // namespace TerminalWindowCloseState
