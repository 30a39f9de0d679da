#pragma once

#include <QtGlobal>

#include <optional>

// What a key does while the command palette is open: Up and Down move the selection,
// Return or keypad Enter run the selected row, Escape closes the palette.
enum class CommandPaletteKeyboardAction { selectPrevious, selectNext, execute, dismiss };

// The action of a key (its virtual key code and modifier flags), none for any other key or
// when Shift, Control, Option or Command is held.
std::optional<CommandPaletteKeyboardAction> commandPaletteKeyboardAction(quint16 virtualKeyCode, quint64 modifierFlags);
