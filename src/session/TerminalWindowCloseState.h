#pragma once

// Whether the application has agreed to quit: from then on the main window closes without
// closing its tabs one by one, so no running-tab question is shown. Main thread only.
namespace TerminalWindowCloseState {

bool isApplicationTerminating();
void setApplicationTerminating(bool terminating);

}  // namespace TerminalWindowCloseState
