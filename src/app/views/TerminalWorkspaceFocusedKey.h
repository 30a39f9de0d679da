#pragma once

class QWidget;
class TerminalWorkspace;

// The focused value through which the menu commands reach the workspace of the focused main
// window. A main window publishes its workspace on its top-level widget, and a detached panel
// the workspace its tab came from; other windows (About, settings) publish none, so while one
// of them has the focus there is no focused workspace. A dialog or tool window counts as part of the window it belongs to (an alert over the
// main window leaves its workspace focused), and while no window of the application has the
// focus (between an alert closing and its window taking the focus back) the last focused
// value stays.
namespace TerminalWorkspaceFocusedKey {

void publish(QWidget *window, TerminalWorkspace *workspace);
TerminalWorkspace *focusedWorkspace();
// The main window that published the focused workspace (alerts of the commands go over it).
QWidget *focusedWindow();

}  // namespace TerminalWorkspaceFocusedKey
