#pragma once

class QWidget;

// Puts a freshly shown window in the middle of its screen (the primary one when it has none)
// and gives the focus to the window itself, so that no control starts out focused. Done now
// and once more on the next turn of the event loop, when the window manager has placed the
// window and told its frame size.
namespace WindowCentering {

void centerAndFocusWindow(QWidget *window);

}  // namespace WindowCentering
