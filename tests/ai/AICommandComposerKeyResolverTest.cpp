/*
 * Runs a table of key codes and modifier flags through the key resolver and checks whether each
 * pair sends the request, breaks the line or is passed through.
 */
#include "ai/AICommandComposerKeyResolver.h"

#include <gtest/gtest.h>

namespace AICommandComposerKeyResolverTestCases {

using Action = AICommandComposerKeyAction;

// Each constant is a single bit, so flags combine with OR: shift | capsLock is 0x30000. The 0x1ff
// used in one row lies wholly below the lowest of them.
constexpr quint64 capsLock = 0x10000;
constexpr quint64 shift = 0x20000;
constexpr quint64 control = 0x40000;
constexpr quint64 option = 0x80000;
constexpr quint64 command = 0x100000;
constexpr quint64 numericPad = 0x200000;
constexpr quint64 function = 0x800000;

TEST(AICommandComposerKeyResolver, ReturnSendsShiftReturnBreaksTheLine)
{
    struct Case {
        quint16 key;
        quint64 flags;
        Action action;
    };
    // For code 36, Shift turns sending into a line break, Caps Lock changes nothing, and Control,
    // Option, Command or function makes the key pass through. With Shift and Option together,
    // passing through wins.
    const QList<Case> cases{
        {36, 0, Action::submit},
        {36, capsLock, Action::submit},
        {36, 0x1ff, Action::submit},  // device-dependent bits
        {36, shift, Action::insertNewline},
        {36, shift | capsLock, Action::insertNewline},
        {36, control, Action::passthrough},
        {36, option, Action::passthrough},
        {36, command, Action::passthrough},
        {36, shift | option, Action::passthrough},
        {36, function, Action::passthrough},
        {76, numericPad, Action::submit},
        {76, numericPad | shift, Action::insertNewline},
        {76, numericPad | control, Action::passthrough},
        {48, 0, Action::passthrough},  // Tab
        {53, 0, Action::passthrough},  // Escape
        {126, 0, Action::passthrough},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AICommandComposerKeyResolver::resolve(c.key, c.flags), c.action) << c.key << " " << std::hex << c.flags;
}

}  // namespace AICommandComposerKeyResolverTestCases
