// The kitty keyboard protocol: the flag stack programs push, pop, set and query (one stack
// per screen, so leaving the alternate screen restores the main screen's flags), and the
// encoding of every kind of key under each flag.
#include "TerminalTestSupport.h"

#include "emulator/KittyKeyboard.h"

#include <gtest/gtest.h>

using namespace terminal;

namespace {

// Drives a TerminalEmulator through the kitty keyboard protocol and checks both of its directions.
// Small builders make KeyEvents, table rows pair them with flags, and KittyKeyEncoding turns the
// flags on by escape sequence before comparing the bytes encodeKey returns. The stack tests
// instead feed push, pop, set and query sequences, then compare the flags left in modes() and the
// replies a Recorder collected. Every test builds its own emulator, so no flags carry over from
// one case to the next.
constexpr std::uint8_t shift = KeyModifier::Shift, alt = KeyModifier::Alt, ctrl = KeyModifier::Control;
constexpr std::uint8_t super = KeyModifier::Super, hyper = KeyModifier::Hyper, meta = KeyModifier::Meta;
// The modifier number in the expected bytes is one more than the sum of shift 1, alt 2, ctrl 4,
// super 8, hyper 16, meta 32, caps lock 64 and num lock 128. Ctrl with Num Lock is therefore sent
// as 1 + 4 + 128 = 133, and no modifiers at all as 1.
constexpr std::uint8_t capsLock = KeyModifier::CapsLock, numLock = KeyModifier::NumLock;

// An event known only by the UTF-8 text it types. The key and the layout characters keep their
// defaults, so the encoder has to work out the key number from the text: "A" with Shift is
// expected as 97, the lower-case letter, not 65.
KeyEvent text(const char *t, std::uint8_t modifiers = 0, KeyAction action = KeyAction::Press)
{
    KeyEvent event;
    event.text = t;
    event.modifiers = modifiers;
    event.action = action;
    return event;
}

// An event for a named key that types no text. Keypad keys made here are told apart by their Key
// value alone, as Key::Keypad5 is, while keypadText() describes the same kind of key by its
// character.
KeyEvent key(Key k, std::uint8_t modifiers = 0, KeyAction action = KeyAction::Press)
{
    KeyEvent event;
    event.key = k;
    event.modifiers = modifiers;
    event.action = action;
    return event;
}

// A character key as the view describes it from its scan code: the key's characters without and
// with Shift in the user's layout, and the character at its place on a US keyboard.
KeyEvent laidOut(const char *t, char32_t unshifted, char32_t shifted, char32_t base, std::uint8_t modifiers = 0,
                 KeyAction action = KeyAction::Press)
{
    KeyEvent event = text(t, modifiers, action);
    // With the layout known, the key number is this character and not one derived from the text:
    // "$" typed with Shift on the '4' key is sent as 52:36, the key first and its shifted form
    // second.
    event.unshiftedKey = unshifted;
    event.shiftedKey = shifted;
    // Sent as the third sub-field when it differs from the key. Cyrillic 0x441 on the US 'c' key
    // gives 1089::99 with Ctrl, where the empty middle shows that no shifted key is reported.
    event.baseLayoutKey = base;
    return event;
}

// A character typed on the keypad. Modifiers have no default here, because a keypad key types
// characters with Num Lock on and the cases pass that state themselves.
KeyEvent keypadText(const char *t, std::uint8_t modifiers)
{
    KeyEvent event = text(t, modifiers);
    // Without this mark the event would look the same as the digit in the main row; with it "7" is
    // expected as the keypad key 57406 rather than as plain text.
    event.keypad = true;
    return event;
}

// One row of the encoding table. Rows are filled in by position, so the order of the fields must
// match the initialisers below.
struct EncodeCase {
    const char *name;
    // A sum of protocol bits: 1 disambiguates, 2 reports event types, 4 adds alternate keys, 8
    // makes all keys escapes and 16 adds the associated text. 13 is thus 8 + 4 + 1, and 10 is all
    // keys with event types.
    int flags;
    KeyEvent event;
    // An empty string is a real expectation: the key must send nothing, as for a release when
    // event types were not asked for.
    std::string expected;  // what the terminal sends
};

class KittyKeyEncoding : public testing::TestWithParam<EncodeCase> {};

// The flags are set the way a program sets them, through the input stream, so a row passes only if
// both the parser and the encoder agree on what the bits mean.
TEST_P(KittyKeyEncoding, SendsTheDocumentedBytes)
{
    TerminalEmulator emulator({80, 24});
    // Mode 1 after the semicolon replaces the current flags with exactly the given ones; a row
    // with flags 28 feeds CSI = 28 ; 1 u.
    emulator.feed("\x1B[=" + std::to_string(GetParam().flags) + ";1u");
    // Stops the case here if the flags did not take, since a mismatch in the bytes would then say
    // nothing about the encoder.
    ASSERT_EQ(emulator.modes().keyboardFlags, GetParam().flags);
    EXPECT_EQ(emulator.encodeKey(GetParam().event), GetParam().expected);
}

// The fullest form is key:shifted:base ; modifiers:event ; text. In the last row,
// 1089:1057:99;2;1057 is the key, its shifted form and US key, Shift as 1 + 1, and the typed
// character. Event 2 is a repeat and 3 a release; a press leaves it out. A modifier number of 1 is
// normally omitted, but must be written when an event type or text follows, as in 97;1:3 and
// 97;1;97. Enter's release is silent under flags 3 yet reported under 10, because there Enter
// itself is an escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, KittyKeyEncoding,
    testing::Values(
        // Disambiguate: plain text stays text; Escape and modified keys become CSI u.
        EncodeCase {"plain letter is text", 1, text("a"), "a"},
        EncodeCase {"shifted letter is text", 1, text("A", shift), "A"},
        EncodeCase {"escape", 1, key(Key::Escape), "\x1B[27u"},
        EncodeCase {"ctrl letter", 1, text("a", ctrl), "\x1B[97;5u"},
        EncodeCase {"ctrl shift letter", 1, text("a", ctrl | shift), "\x1B[97;6u"},
        EncodeCase {"alt letter", 1, text("x", alt), "\x1B[120;3u"},
        EncodeCase {"enter stays legacy", 1, key(Key::Enter), "\r"},
        EncodeCase {"shift enter", 1, key(Key::Enter, shift), "\x1B[13;2u"},
        EncodeCase {"ctrl tab", 1, key(Key::Tab, ctrl), "\x1B[9;5u"},
        EncodeCase {"backspace stays legacy", 1, key(Key::Backspace), "\x7F"},
        EncodeCase {"alt backspace", 1, key(Key::Backspace, alt), "\x1B[127;3u"},
        EncodeCase {"arrow stays legacy", 1, key(Key::Up), "\x1B[A"},
        EncodeCase {"ctrl arrow", 1, key(Key::Left, ctrl), "\x1B[1;5D"},
        EncodeCase {"shift page up", 1, key(Key::PageUp, shift), "\x1B[5;2~"},
        EncodeCase {"ctrl F3", 1, key(Key::F3, ctrl), "\x1B[13;5~"},
        EncodeCase {"ctrl F1", 1, key(Key::F1, ctrl), "\x1B[1;5P"},
        EncodeCase {"ctrl keypad digit", 1, key(Key::Keypad5, ctrl), "\x1B[57404;5u"},
        EncodeCase {"release not reported", 1, text("a", 0, KeyAction::Release), ""},
        // Event types: repeats and releases are reported.
        EncodeCase {"release of a letter", 3, text("a", 0, KeyAction::Release), "\x1B[97;1:3u"},
        EncodeCase {"repeat of ctrl letter", 3, text("a", ctrl, KeyAction::Repeat), "\x1B[97;5:2u"},
        EncodeCase {"release of an arrow", 3, key(Key::Down, 0, KeyAction::Release), "\x1B[1;1:3B"},
        EncodeCase {"release of enter not reported", 3, key(Key::Enter, 0, KeyAction::Release), ""},
        EncodeCase {"repeat of an arrow", 3, key(Key::Right, 0, KeyAction::Repeat), "\x1B[1;1:2C"},
        // All keys as escapes, with alternates and text.
        EncodeCase {"all keys: letter", 8, text("a"), "\x1B[97u"},
        EncodeCase {"all keys: enter", 8, key(Key::Enter), "\x1B[13u"},
        EncodeCase {"all keys: enter release", 10, key(Key::Enter, 0, KeyAction::Release), "\x1B[13;1:3u"},
        EncodeCase {"all keys: shifted letter", 8, text("A", shift), "\x1B[97;2u"},
        EncodeCase {"alternate key", 12, text("A", shift), "\x1B[97:65;2u"},
        EncodeCase {"associated text", 24, text("a"), "\x1B[97;1;97u"},
        EncodeCase {"associated text shifted", 28, text("A", shift), "\x1B[97:65;2;65u"},
        EncodeCase {"associated text drops C1 controls", 24, text("x\xC2\x85"), "\x1B[120;1;120u"},
        EncodeCase {"ctrl letter has no associated text", 24, text("a", ctrl), "\x1B[97;5u"},
        EncodeCase {"alt letter keeps its text", 24, text("a", alt), "\x1B[97;3;97u"},
        EncodeCase {"all keys: unmodified arrow", 8, key(Key::Up), "\x1B[A"},
        EncodeCase {"all keys: keypad enter", 8, key(Key::KeypadEnter), "\x1B[57414u"},
        EncodeCase {"all keys: non-ASCII", 8, text("\xC3\xA9"), "\x1B[233u"},
        // Modifier and lock keys are keys of their own only when every key is an escape; their
        // own bit shows the state they leave.
        EncodeCase {"left shift not a key under disambiguate", 3, key(Key::LeftShift, shift), ""},
        EncodeCase {"left shift press", 8, key(Key::LeftShift, shift), "\x1B[57441;2u"},
        EncodeCase {"left control release", 10, key(Key::LeftControl, 0, KeyAction::Release), "\x1B[57442;1:3u"},
        EncodeCase {"left control release unasked", 8, key(Key::LeftControl, 0, KeyAction::Release), ""},
        EncodeCase {"right alt repeat", 10, key(Key::RightAlt, alt, KeyAction::Repeat), "\x1B[57449;3:2u"},
        EncodeCase {"left super with ctrl held", 8, key(Key::LeftSuper, super | ctrl), "\x1B[57444;13u"},
        EncodeCase {"left hyper", 8, key(Key::LeftHyper, hyper), "\x1B[57445;17u"},
        EncodeCase {"left meta", 8, key(Key::LeftMeta, meta), "\x1B[57446;33u"},
        EncodeCase {"right shift", 8, key(Key::RightShift, shift), "\x1B[57447;2u"},
        EncodeCase {"right control", 8, key(Key::RightControl, ctrl), "\x1B[57448;5u"},
        EncodeCase {"right super", 8, key(Key::RightSuper, super), "\x1B[57450;9u"},
        EncodeCase {"right hyper", 8, key(Key::RightHyper, hyper), "\x1B[57451;17u"},
        EncodeCase {"right meta release", 10, key(Key::RightMeta, 0, KeyAction::Release), "\x1B[57452;1:3u"},
        EncodeCase {"level 3 shift", 8, key(Key::IsoLevel3Shift), "\x1B[57453u"},
        EncodeCase {"level 5 shift", 8, key(Key::IsoLevel5Shift), "\x1B[57454u"},
        EncodeCase {"caps lock press", 8, key(Key::CapsLock, capsLock), "\x1B[57358;65u"},
        EncodeCase {"caps lock not a key under disambiguate", 1, key(Key::CapsLock, capsLock), ""},
        EncodeCase {"num lock release turning it off", 10, key(Key::NumLock, 0, KeyAction::Release), "\x1B[57360;1:3u"},
        // Keys with no legacy form are escapes under any flag.
        EncodeCase {"F13", 1, key(Key::F13), "\x1B[57376u"},
        EncodeCase {"ctrl F35", 1, key(Key::F35, ctrl), "\x1B[57398;5u"},
        EncodeCase {"scroll lock", 1, key(Key::ScrollLock), "\x1B[57359u"},
        EncodeCase {"print screen", 1, key(Key::PrintScreen), "\x1B[57361u"},
        EncodeCase {"pause", 1, key(Key::Pause), "\x1B[57362u"},
        EncodeCase {"menu release", 3, key(Key::Menu, 0, KeyAction::Release), "\x1B[57363;1:3u"},
        EncodeCase {"play pause", 1, key(Key::MediaPlayPause), "\x1B[57430u"},
        EncodeCase {"mute", 1, key(Key::MuteVolume), "\x1B[57440u"},
        // Other modifiers: Super makes a letter an escape; the locks never do, and text keys
        // report them only when every key is an escape.
        EncodeCase {"super letter", 1, text("a", super), "\x1B[97;9u"},
        EncodeCase {"num lock arrow stays legacy", 1, key(Key::Up, numLock), "\x1B[A"},
        EncodeCase {"num lock ctrl arrow", 1, key(Key::Up, ctrl | numLock), "\x1B[1;133A"},
        EncodeCase {"num lock enter stays legacy", 1, key(Key::Enter, numLock), "\r"},
        EncodeCase {"num lock escape", 1, key(Key::Escape, numLock), "\x1B[27;129u"},
        EncodeCase {"caps lock letter stays text", 1, text("A", capsLock), "A"},
        EncodeCase {"caps lock hidden from ctrl letter", 1, text("a", ctrl | capsLock), "\x1B[97;5u"},
        EncodeCase {"caps lock with all keys", 8, text("A", capsLock), "\x1B[97;65u"},
        // Alternate keys from the layout: the shifted key (with Shift only) and the US key at
        // the same place, each only when it differs from the key.
        EncodeCase {"cyrillic ctrl: base key", 5, laidOut("\xD1\x81", 0x441, 0x421, 'c', ctrl), "\x1B[1089::99;5u"},
        EncodeCase {"cyrillic shifted and base", 13, laidOut("\xD0\xA1", 0x441, 0x421, 'c', shift), "\x1B[1089:1057:99;2u"},
        EncodeCase {"cyrillic plain types itself", 5, laidOut("\xD1\x81", 0x441, 0x421, 'c'), "\xD1\x81"},
        EncodeCase {"cyrillic without alternates", 9, laidOut("\xD1\x81", 0x441, 0x421, 'c'), "\x1B[1089u"},
        EncodeCase {"base same as key left out", 12, laidOut("a", 'a', 'A', 'a'), "\x1B[97u"},
        EncodeCase {"shifted digit from the layout", 12, laidOut("$", '4', '$', '4', shift), "\x1B[52:36;2u"},
        EncodeCase {"german shifted umlaut", 12, laidOut("\xC3\x9C", 0xFC, 0xDC, '[', shift), "\x1B[252:220:91;2u"},
        EncodeCase {"caps lock letter keeps its key", 12, laidOut("A", 'a', 'A', 'a', capsLock), "\x1B[97;65u"},
        EncodeCase {"ctrl shift from the layout", 5, laidOut("a", 'a', 'A', 'a', ctrl | shift), "\x1B[97:65;6u"},
        EncodeCase {"alternates with release", 14, laidOut("\xD1\x81", 0x441, 0x421, 'c', 0, KeyAction::Release), "\x1B[1089::99;1:3u"},
        // The keypad: under disambiguation every keypad key is a key of its own (its editing keys
        // with Num Lock off, its characters and Enter with it on), never its legacy bytes.
        EncodeCase {"keypad left", 1, key(Key::KeypadLeft), "\x1B[57417u"},
        EncodeCase {"ctrl keypad delete", 1, key(Key::KeypadDelete, ctrl), "\x1B[57426;5u"},
        EncodeCase {"keypad begin", 1, key(Key::KeypadBegin), "\x1B[E"},
        EncodeCase {"shift keypad begin", 1, key(Key::KeypadBegin, shift), "\x1B[1;2E"},
        EncodeCase {"keypad digit", 1, keypadText("7", numLock), "\x1B[57406u"},
        EncodeCase {"keypad digit without num lock known", 1, key(Key::Keypad5), "\x1B[57404u"},
        EncodeCase {"keypad enter", 1, key(Key::KeypadEnter), "\x1B[57414u"},
        EncodeCase {"keypad plus", 1, key(Key::KeypadPlus), "\x1B[57413u"},
        EncodeCase {"keypad decimal typed", 1, keypadText(".", numLock), "\x1B[57409u"},
        EncodeCase {"keypad equals typed", 1, keypadText("=", numLock), "\x1B[57415u"},
        EncodeCase {"keypad enter release reported with event types", 3, key(Key::KeypadEnter, 0, KeyAction::Release), "\x1B[57414;1:3u"},
        EncodeCase {"ctrl keypad digit typed", 1, keypadText("7", ctrl | numLock), "\x1B[57406;5u"},
        EncodeCase {"all keys: keypad digit", 8, keypadText("0", numLock), "\x1B[57399;129u"},
        EncodeCase {"all keys: keypad decimal with text", 24, keypadText(".", numLock), "\x1B[57409;129;46u"},
        EncodeCase {"alternates and text", 28, laidOut("\xD0\xA1", 0x441, 0x421, 'c', shift), "\x1B[1089:1057:99;2;1057u"}),
    terminaltest::CaseName());

// One row of the stack table: everything a program sends, then the state and the answers it must
// lead to.
struct StackCase {
    const char *name;
    // May hold several sequences in a row; they are fed in one call and handled in order.
    const char *input;
    int flags;           // current flags afterwards
    // All the replies joined together, compared exactly. An empty string means that pushing,
    // popping and setting must not answer at all.
    const char *replies;
};

class KittyKeyboardStack : public testing::TestWithParam<StackCase> {};

// The flags are read after the whole input, while a reply holds the flags at the moment of its
// query. The alternate screen row needs both: it answers 0 on entering, then pushes 8 and ends
// with 8.
TEST_P(KittyKeyboardStack, PushPopSetAndQuery)
{
    TerminalEmulator emulator({80, 24});
    terminaltest::Recorder recorder;
    // Attached before anything is fed, so that replies sent during the feed are collected.
    recorder.attach(emulator);
    emulator.feed(GetParam().input);
    // These are the flags of the screen in use, which is why leaving the alternate screen is
    // expected to show the main screen's 1 again.
    EXPECT_EQ(emulator.modes().keyboardFlags, GetParam().flags);
    EXPECT_EQ(recorder.replies, GetParam().replies);
}

// A pop without a number takes one entry, and popping past the bottom leaves 0. For set, the
// second number picks the mode: 2 adds bits, so 1 becomes 1 + 8 = 9, and 3 removes them, so 11
// without 2 is also 9. Only five bits are known, so 255 is kept as 31. The reset literal is split
// in two because "c" is a hex digit and would otherwise be read as part of the \x1B escape. The
// last row checks that u without a marker still restores the saved cursor.
INSTANTIATE_TEST_SUITE_P(
    Cases, KittyKeyboardStack,
    testing::Values(StackCase {"query with nothing pushed", "\x1B[?u", 0, "\x1B[?0u"},
                    StackCase {"push then query", "\x1B[>1u\x1B[?u", 1, "\x1B[?1u"},
                    StackCase {"push twice pop once", "\x1B[>1u\x1B[>11u\x1B[<u\x1B[?u", 1, "\x1B[?1u"},
                    StackCase {"pop more than pushed", "\x1B[>1u\x1B[<5u", 0, ""},
                    StackCase {"set replaces", "\x1B[>1u\x1B[=8u", 8, ""},
                    StackCase {"set adds", "\x1B[>1u\x1B[=8;2u", 9, ""},
                    StackCase {"set removes", "\x1B[>11u\x1B[=2;3u", 9, ""},
                    StackCase {"unknown bits are dropped", "\x1B[>255u", 31, ""},
                    StackCase {"alternate screen has its own stack", "\x1B[>1u\x1B[?1049h\x1B[?u\x1B[>8u", 8, "\x1B[?0u"},
                    StackCase {"leaving the alternate screen restores", "\x1B[>1u\x1B[?1049h\x1B[>8u\x1B[?1049l", 1, ""},
                    StackCase {"entering again starts empty", "\x1B[?1049h\x1B[>8u\x1B[?1049l\x1B[?1049h", 0, ""},
                    StackCase {"reset clears", "\x1B[>1u\x1B" "c", 0, ""},
                    StackCase {"plain CSI u still restores the cursor", "\x1B[5;5H\x1B[s\x1B[H\x1B[u\x1B[6n", 0, "\x1B[5;5R"}),
    terminaltest::CaseName());

// Pushes many entries and then pops more than were ever pushed; the flags must come back to 0
// whatever depth the stack keeps.
TEST(KittyKeyboardStack, ADeepStackDropsTheOldest)
{
    TerminalEmulator emulator({80, 24});
    // The remainder keeps each value within the five known bits, 0 to 31. The last push is 99 % 32
    // = 3, which is not 0, so the 0 expected below has to come from the pop.
    for (int i = 0; i < 100; ++i)
        emulator.feed("\x1B[>" + std::to_string(i % 32) + "u");
    // One sequence with a count far above the 100 pushes, so a count larger than the stack must be
    // handled as well.
    emulator.feed("\x1B[<1000u");
    EXPECT_EQ(emulator.modes().keyboardFlags, 0);
}

}  // namespace
