/*
 * Decides what a key press does by masking the modifier word and comparing it exactly, so Return
 * with Shift plus another counted modifier, such as 0x60000, is passed through.
 */
#include "ai/AICommandComposerKeyResolver.h"

namespace AICommandComposerKeyResolver {
namespace {

constexpr quint16 returnKeyCode = 36;
constexpr quint16 keypadEnterKeyCode = 76;
constexpr quint64 shiftFlag = 0x20000;
constexpr quint64 numericPadFlag = 0x200000;
constexpr quint64 countedBits = 0xFFFE0000;

}  // namespace

bool isReturnKey(quint16 virtualKeyCode)
{
    return virtualKeyCode == returnKeyCode || virtualKeyCode == keypadEnterKeyCode;
}

AICommandComposerKeyAction resolve(quint16 virtualKeyCode, quint64 modifierFlags)
{
    if (!isReturnKey(virtualKeyCode))
        return AICommandComposerKeyAction::passthrough;
    quint64 counted = modifierFlags & countedBits;
    // Keypad Enter with 0x220000 becomes 0x20000 and inserts a newline; with 0x200000 alone it
    // becomes 0 and submits.
    if (virtualKeyCode == keypadEnterKeyCode)
        counted &= ~numericPadFlag;
    if (counted == shiftFlag)
        return AICommandComposerKeyAction::insertNewline;
    if (counted == 0)
        return AICommandComposerKeyAction::submit;
    return AICommandComposerKeyAction::passthrough;
}

}  // namespace AICommandComposerKeyResolver
