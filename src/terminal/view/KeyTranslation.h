#pragma once

#include "emulator/InputEncoder.h"

#include <Qt>

#include <optional>

class QKeyEvent;

namespace terminal {

class KeyboardLayout;

// Turns a Qt key press into the engine's key description: special keys by name, keypad keys
// as keypad keys, modifier keys by side, and character keys with the text the layout produced.
// With Ctrl held the character comes from the key itself, because the layout's text is already
// a control code. Character keys also carry what their scan code says: their unshifted and
// shifted characters in `layout` (the user's keymap, when known) and on a US keyboard.
namespace KeyTranslation {

std::optional<KeyEvent> translate(const QKeyEvent &event, const KeyboardLayout *layout = nullptr);
// Shift, Alt and Control (what mouse reports carry).
std::uint8_t modifiers(Qt::KeyboardModifiers modifiers);

}  // namespace KeyTranslation

}  // namespace terminal
