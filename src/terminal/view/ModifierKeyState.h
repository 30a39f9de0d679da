#pragma once

#include "emulator/InputEncoder.h"

#include <cstdint>

namespace terminal {

// Which modifier keys are held, so a modifier key's own event carries the state it leaves
// behind (Shift pressed: Shift set; released: clear, unless the other Shift is still down),
// and Hyper and Meta, which the window system does not report as modifiers, are known.
class ModifierKeyState {
public:
    // Completes `event.modifiers` (the window system's Shift, Alt, Control, Super and lock
    // state before the event) and remembers modifier and lock keys going down and up.
    void apply(KeyEvent &event);
    // Focus went elsewhere: keys released there are never seen.
    void clear();

private:
    std::uint16_t m_held = 0;  // one bit per key from Key::LeftShift to Key::IsoLevel5Shift
    bool m_capsLockTurnedOn = false;
    bool m_numLockTurnedOn = false;
};

}  // namespace terminal
