#pragma once

#include <QSize>

class QWidget;
class TerminalPreferences;

// Opens the one About window, or brings it back: closing the window only hides it, and the
// next call shows the same window again, at its content size, centred and in front.
namespace AboutWindowOpener {

inline constexpr QSize contentSize{700, 500};

void open(TerminalPreferences &preferences);
// The kept window, or null before the first call (and after its preferences went away).
QWidget *window();

}  // namespace AboutWindowOpener
