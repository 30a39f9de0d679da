/*
 * Maps a key press to a palette action by its key code alone, once held modifiers are ruled out.
 */
#include "host/CommandPaletteKeyboardAction.h"

std::optional<CommandPaletteKeyboardAction> commandPaletteKeyboardAction(quint16 virtualKeyCode, quint64 modifierFlags)
{
    // One bit of the mask is enough to refuse the key; flags outside it are ignored.
    if (modifierFlags & 0x1E0000)
        return std::nullopt;
    switch (virtualKeyCode) {
    case 126:
        return CommandPaletteKeyboardAction::selectPrevious;
    case 125:
        return CommandPaletteKeyboardAction::selectNext;
    case 36:
    case 76:
        return CommandPaletteKeyboardAction::execute;
    case 53:
        return CommandPaletteKeyboardAction::dismiss;
    default:
        return std::nullopt;
    }
}
