#pragma once

#include "emulator/InputEncoder.h"

#include <optional>
#include <string>

namespace terminal {

// The kitty keyboard protocol's key encoding: with progressive enhancement flags set, keys
// are sent as CSI <key code>[:<shifted key>] ; <modifiers>[:<event type>] [; <text>] u (or the
// legacy final letter or "~" of functional keys), so programs can tell every key, modifier
// and press, repeat and release apart.
namespace KittyKeyboard {

namespace Flag {
inline constexpr int Disambiguate = 1;
inline constexpr int EventTypes = 2;
inline constexpr int AlternateKeys = 4;
inline constexpr int AllKeysAsEscapes = 8;
inline constexpr int AssociatedText = 16;
inline constexpr int All = 31;
}  // namespace Flag

// The bytes for `event` under `flags` (non-zero); nothing when the legacy encoding applies
// (an unmodified press of a key the flags leave alone). An empty string: send nothing (a
// release the flags do not report).
std::optional<std::string> encode(const KeyEvent &event, int flags);

}  // namespace KittyKeyboard

}  // namespace terminal
