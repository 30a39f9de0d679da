#pragma once

class SettingsWindow;
class SettingsWindowSession;
class TerminalPreferences;

// Opens the one settings window, or brings it back: closing the window only hides it, and
// the next call shows the same window with its page, search, key draft and status line as
// they were, at its fixed size, centred, in front and with no control focused. Escape stores
// a typed AI key and closes the window; when the key cannot be stored it beeps and stays.
namespace SettingsWindowOpener {

void open(TerminalPreferences &preferences);
// The kept window and its session, or null before the first call (and after the
// preferences it was made for went away).
SettingsWindow *window();
SettingsWindowSession *session();

// What Escape does: ends any editing, then on the next turn stores the key draft and closes
// the window, or beeps and keeps it open when the key could not be stored.
void handleEscape(SettingsWindow *window, SettingsWindowSession &session, TerminalPreferences &preferences);

}  // namespace SettingsWindowOpener
