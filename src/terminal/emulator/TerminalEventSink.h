#pragma once

#include "emulator/TerminalModes.h"

#include <string>
#include <string_view>

namespace terminal {

// How the emulator tells its host what a program asked for. Every method has an empty
// default, so a host overrides only what it uses. Replies to queries do not come this way:
// they go to the emulator's reply handler, apart from user input.
class TerminalEventSink {
public:
    virtual ~TerminalEventSink() = default;

    // Window title (OSC 0/2, or a title popped from the stack); control characters removed.
    virtual void titleChanged(const std::string &title) {}
    virtual void iconTitleChanged(const std::string &title) {}
    // OSC 7: the shell's working directory as a decoded path, with the host it names.
    virtual void workingDirectoryChanged(const std::string &host, const std::string &path) {}
    virtual void bell() {}
    // OSC 52 write: `targets` as sent ("c", "p", "s", ... ; "c" when empty), decoded data.
    virtual void clipboardWrite(const std::string &targets, const std::string &data) {}
    // A palette entry or a default colour changed (OSC 4, 10-12, 104, 110-112).
    virtual void paletteChanged() {}
    // A mode changed: DEC private modes (DECSET numbers) when `decPrivate`, else ANSI modes.
    virtual void modeChanged(int mode, bool decPrivate, bool enabled) {}
    virtual void cursorStyleChanged(CursorStyle style) {}
    // The program switched between the primary and the alternate screen.
    virtual void alternateScreenChanged(bool active) {}
};

}  // namespace terminal
