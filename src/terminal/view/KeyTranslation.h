#pragma once

#include "emulator/InputEncoder.h"

#include <Qt>

#include <optional>

class QKeyEvent;

namespace terminal {

// Turns a Qt key press into the engine's key description: special keys by name, keypad keys
// as keypad keys, and character keys with the text the layout produced. With Ctrl held the
// character comes from the key itself, because the layout's text is already a control code.
namespace KeyTranslation {

std::optional<KeyEvent> translate(const QKeyEvent &event);
std::uint8_t modifiers(Qt::KeyboardModifiers modifiers);

}  // namespace KeyTranslation

}  // namespace terminal
