#pragma once

#include <optional>

class QInputEvent;

// The time of the input event being handled (key press, shortcut, click), in seconds, so two
// handlers of one key press can tell they serve the same press: the menu's New Tab and the
// terminal's key monitor pass it to the workspace, which acts once per event time.
namespace InputEventClock {

// Watches the application's input events from now on (once; later calls do nothing).
void install();
// The event's time in seconds.
double seconds(const QInputEvent &event);
// The time of the input event now being handled; none between events (when the event loop
// waits) or before `install`.
std::optional<double> currentEventTime();

}  // namespace InputEventClock
