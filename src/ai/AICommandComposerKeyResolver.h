#pragma once

#include <QtGlobal>

// What a key means in the AI command composer: Return sends, Shift+Return starts a new line,
// anything else is left to the input field.
enum class AICommandComposerKeyAction { submit, insertNewline, passthrough };

namespace AICommandComposerKeyResolver {

// Return (36) and keypad Enter (76).
bool isReturnKey(quint16 virtualKeyCode);
// From the key's virtual key code and its modifier word (KeyMapping's flags: shift 0x20000,
// control 0x40000, option 0x80000, command 0x100000, numeric pad 0x200000, ...). Bits below
// 0x20000 (Caps Lock among them) do not count. Keypad Enter is a keypad key by nature, so
// its numeric-pad flag does not count either.
AICommandComposerKeyAction resolve(quint16 virtualKeyCode, quint64 modifierFlags);

}  // namespace AICommandComposerKeyResolver

// How the composer grows with its text.
namespace AICommandComposerLayout {
inline constexpr int maximumVisibleLines = 5;
inline constexpr int minimumBarHeight = 46;
inline constexpr int fieldToStatusSpacing = 4;
inline constexpr int verticalInset = 10;
}  // namespace AICommandComposerLayout
