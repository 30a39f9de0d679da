// Key, mouse, focus and paste encoding tables, as xterm sends them.
#include "emulator/InputEncoder.h"

#include <gtest/gtest.h>

using namespace terminal;

namespace {

// Compares the bytes the encoder produces for key, mouse, focus and paste input with literal
// sequences, or with the bytes of an equivalent event. Each call receives the terminal modes as an
// argument, so a test sets the modes it needs and then encodes; no emulator is involved. Tables
// cover the ordinary cases, and nested loops check that details without a legacy form leave the
// bytes alone. The loops count modifiers from 0 to S | A | C, which covers exactly the
// combinations of these three only while they are the lowest bits.
constexpr std::uint8_t S = KeyModifier::Shift, A = KeyModifier::Alt, C = KeyModifier::Control;

struct KeyCase {
    KeyEvent event;
    bool applicationCursor;
    bool applicationKeypad;
    std::string expected;
};

TEST(InputEncoder, Keys)
{
    // Control keeps the low five bits of a letter or bracket: "c" is 0x63 and gives 0x03, "[" is
    // 0x5B and gives 0x1B. Control with "?" is the exception, giving 0x7F. Modified special keys
    // carry 1 plus the sum of Shift 1, Alt 2 and Control 4, so Control alone is 5 and all three
    // are 8. Application cursor mode changes only unmodified arrows: Shift+Left stays in the "1;2"
    // form with the mode on. The expected NUL is built by count because a literal would end at it.
    const std::vector<KeyCase> cases = {
        {{Key::Text, "a", 0}, false, false, "a"},
        {{Key::Text, "\xC3\xA9", 0}, false, false, "\xC3\xA9"},
        {{Key::Text, "c", C}, false, false, "\x03"},
        {{Key::Text, "C", C | S}, false, false, "\x03"},
        {{Key::Text, " ", C}, false, false, std::string(1, '\0')},
        {{Key::Text, "[", C}, false, false, "\x1B"},
        {{Key::Text, "?", C}, false, false, "\x7F"},
        {{Key::Text, "x", A}, false, false, "\x1Bx"},
        {{Key::Text, "c", A | C}, false, false, "\x1B\x03"},
        {{Key::Enter, "", 0}, false, false, "\r"},
        {{Key::Enter, "", A}, false, false, "\x1B\r"},
        {{Key::Tab, "", 0}, false, false, "\t"},
        {{Key::Tab, "", S}, false, false, "\x1B[Z"},
        {{Key::Backspace, "", 0}, false, false, "\x7F"},
        {{Key::Backspace, "", C}, false, false, "\x08"},
        {{Key::Backspace, "", A}, false, false, "\x1B\x7F"},
        {{Key::Escape, "", 0}, false, false, "\x1B"},
        {{Key::Up, "", 0}, false, false, "\x1B[A"},
        {{Key::Up, "", 0}, true, false, "\x1BOA"},
        {{Key::Left, "", S}, true, false, "\x1B[1;2D"},
        {{Key::Right, "", C}, false, false, "\x1B[1;5C"},
        {{Key::Down, "", S | A | C}, false, false, "\x1B[1;8B"},
        {{Key::Home, "", 0}, false, false, "\x1B[H"},
        {{Key::End, "", 0}, true, false, "\x1BOF"},
        {{Key::Insert, "", 0}, false, false, "\x1B[2~"},
        {{Key::Delete, "", 0}, false, false, "\x1B[3~"},
        {{Key::PageUp, "", S}, false, false, "\x1B[5;2~"},
        {{Key::PageDown, "", 0}, false, false, "\x1B[6~"},
        {{Key::F1, "", 0}, false, false, "\x1BOP"},
        {{Key::F4, "", C}, false, false, "\x1B[1;5S"},
        {{Key::F5, "", 0}, false, false, "\x1B[15~"},
        {{Key::F12, "", A}, false, false, "\x1B[24;3~"},
        {{Key::Keypad5, "", 0}, false, false, "5"},
        {{Key::Keypad5, "", 0}, false, true, "\x1BOu"},
        {{Key::KeypadEnter, "", 0}, false, true, "\x1BOM"},
        {{Key::KeypadPlus, "", 0}, false, true, "\x1BOk"},
        {{Key::KeypadEnter, "", 0}, false, false, "\r"},
    };
    for (const KeyCase &c : cases) {
        TerminalModes modes;
        modes.applicationCursorKeys = c.applicationCursor;
        modes.applicationKeypad = c.applicationKeypad;
        // The last two arguments are fixed for the whole table: Alt sends an ESC prefix, and Enter
        // sends no line feed. Later tests vary them.
        EXPECT_EQ(InputEncoder::encodeKey(c.event, modes, true, false), c.expected)
            << "key " << int(c.event.key) << " text " << c.event.text << " mods " << int(c.event.modifiers);
    }
}

// What only the kitty keyboard protocol reports (Super, Hyper, Meta, the locks, what the layout
// says of a key) never changes the legacy bytes, and keys with no legacy form send nothing.
TEST(InputEncoder, LegacyBytesIgnoreWhatOnlyTheKittyProtocolReports)
{
    const std::vector<std::string> texts = {"a", "A", "4", "$", "[", " ", "?", "\xC3\xA9", "\xD1\x81"};
    constexpr std::uint8_t extra[] = {KeyModifier::Super, KeyModifier::Hyper, KeyModifier::Meta, KeyModifier::CapsLock,
                                      KeyModifier::NumLock, KeyModifier::Super | KeyModifier::NumLock};
    // The loop relies on the enumerators from Text to KeypadEnter being consecutive. A key
    // declared outside that range is not visited and needs a check of its own, like those at the
    // end of this test.
    for (int k = int(Key::Text); k <= int(Key::KeypadEnter); ++k) {
        for (std::uint8_t mods = 0; mods <= (S | A | C); ++mods) {
            // Only Key::Text carries text; every other key runs once with an empty string.
            for (const std::string &text : k == int(Key::Text) ? texts : std::vector<std::string> {""}) {
                // The four low bits switch three modes and the Alt argument, so 16 rounds cover
                // every combination of them.
                for (int modeBits = 0; modeBits < 16; ++modeBits) {
                    TerminalModes modes;
                    modes.applicationCursorKeys = modeBits & 1;
                    modes.applicationKeypad = modeBits & 2;
                    modes.backarrowSendsBackspace = modeBits & 4;
                    const bool altSendsEscape = modeBits & 8;
                    const KeyEvent plain {Key(k), text, mods};
                    // The plain event's own output is the reference, so this loop proves only that
                    // nothing changes; whether the bytes are right is up to the literal tables.
                    const std::string expected = InputEncoder::encodeKey(plain, modes, altSendsEscape, false);
                    for (std::uint8_t more : extra) {
                        KeyEvent richer = plain;
                        richer.modifiers |= more;
                        // The layout keys deliberately differ from the texts above, so an encoder
                        // that read them instead of the text would give other bytes.
                        richer.unshiftedKey = U'q';
                        richer.shiftedKey = U'Q';
                        richer.baseLayoutKey = U'w';
                        // ASSERT stops at the first difference; with this many combinations one
                        // mistake would otherwise be reported thousands of times.
                        ASSERT_EQ(InputEncoder::encodeKey(richer, modes, altSendsEscape, false), expected)
                            << "key " << k << " text " << text << " mods " << int(mods) << " extra " << int(more);
                    }
                }
            }
        }
    }
    // The keypad's editing keys send what the keys they stand for send; typed keypad text is text.
    const std::pair<Key, Key> keypadKeys[] = {
        {Key::KeypadLeft, Key::Left}, {Key::KeypadRight, Key::Right}, {Key::KeypadUp, Key::Up}, {Key::KeypadDown, Key::Down},
        {Key::KeypadPageUp, Key::PageUp}, {Key::KeypadPageDown, Key::PageDown}, {Key::KeypadHome, Key::Home},
        {Key::KeypadEnd, Key::End}, {Key::KeypadInsert, Key::Insert}, {Key::KeypadDelete, Key::Delete}};
    // Both cursor modes are tried because arrows, Home and End change form with them when
    // unmodified, and the keypad's versions have to follow.
    for (const auto &[keypad, main] : keypadKeys)
        for (std::uint8_t mods = 0; mods <= (S | A | C); ++mods)
            for (bool application : {false, true}) {
                TerminalModes modes;
                modes.applicationCursorKeys = application;
                EXPECT_EQ(InputEncoder::encodeKey({keypad, "", mods}, modes, true, false),
                          InputEncoder::encodeKey({main, "", mods}, modes, true, false)) << int(keypad);
            }
    // The text event stays "5" even in application keypad mode, whereas Key::Keypad5 sends ESC O u
    // there. The key value decides, not the keypad flag.
    KeyEvent typed {Key::Text, "5", 0};
    typed.keypad = true;
    TerminalModes applicationKeypad;
    applicationKeypad.applicationKeypad = true;
    EXPECT_EQ(InputEncoder::encodeKey(typed, applicationKeypad, true, false), "5");
    // Control is held to show that even a modifier does not give these keys a sequence.
    for (Key key : {Key::KeypadBegin, Key::F13, Key::F35, Key::CapsLock, Key::NumLock, Key::ScrollLock, Key::PrintScreen, Key::Pause,
                    Key::Menu, Key::MediaPlayPause, Key::MuteVolume, Key::LeftShift, Key::RightControl,
                    Key::LeftSuper, Key::IsoLevel3Shift})
        EXPECT_EQ(InputEncoder::encodeKey({key, "", C}, TerminalModes {}, true, false), "") << int(key);
}

TEST(InputEncoder, AltWithoutEscapePrefixSendsPlainText)
{
    // Either the caller's setting or mode 1036 is enough for the ESC prefix. With both off Alt is
    // dropped and the text goes out unchanged.
    TerminalModes modes;
    EXPECT_EQ(InputEncoder::encodeKey({Key::Text, "x", A}, modes, false, false), "x");
    modes.metaSendsEscape = true;  // the program asked for it (1036)
    EXPECT_EQ(InputEncoder::encodeKey({Key::Text, "x", A}, modes, false, false), "\x1Bx");
}

TEST(InputEncoder, EnterInLineFeedModeAndBackarrowMode)
{
    // The two settings reach the encoder differently: line feed mode is the last argument, the
    // backarrow mode a field of the modes. The latter turns plain Backspace from 0x7F into 0x08.
    TerminalModes modes;
    EXPECT_EQ(InputEncoder::encodeKey({Key::Enter, "", 0}, modes, true, true), "\r\n");
    modes.backarrowSendsBackspace = true;
    EXPECT_EQ(InputEncoder::encodeKey({Key::Backspace, "", 0}, modes, true, false), "\x08");
}

// Positions in the events are zero-based and give the row first, while the reports count from 1
// and give the column first.
struct MouseCase {
    MouseTracking tracking;
    MouseEncoding encoding;
    MouseEvent event;
    std::string expected;
};

// The tracking mode decides whether an event is reported at all: Normal drops moves, ButtonEvent
// reports them only with a button held, AnyEvent reports them without one too, and X10 reports
// presses but no releases and leaves out modifiers. The encoding then decides the form. A wheel
// release sends nothing.
TEST(InputEncoder, Mouse)
{
    using T = MouseTracking;
    using E = MouseEncoding;
    using Act = MouseAction;
    using B = MouseButton;
    // The default form adds 32 to each value: row 2, column 4 becomes column 5 + 32 = "%" and row
    // 3 + 32 = "#". A release is button 3, hence "#". Control adds 16, so the right button gives 2
    // + 16 + 32 = "2". Column 301 + 32 does not fit a byte and nothing is sent, whereas UTF-8
    // writes 300 + 32 = 332 as C5 8C. In SGR, Shift adds 4 to wheel down's 65, and a move without
    // a button but with Alt is 3 + 32 + 8 = 43.
    const std::vector<MouseCase> cases = {
        {T::None, E::Sgr, {Act::Press, B::Left, 0, {0, 0}}, ""},
        {T::Normal, E::Default, {Act::Press, B::Left, 0, {2, 4}}, "\x1B[M %#"},
        {T::Normal, E::Default, {Act::Release, B::Left, 0, {2, 4}}, "\x1B[M#%#"},
        {T::Normal, E::Default, {Act::Press, B::Right, C, {0, 0}}, "\x1B[M2!!"},
        {T::Normal, E::Default, {Act::Move, B::Left, 0, {0, 0}}, ""},
        {T::Normal, E::Default, {Act::Press, B::Left, 0, {0, 300}}, ""},
        {T::Normal, E::Sgr, {Act::Press, B::Left, 0, {0, 300}}, "\x1B[<0;301;1M"},
        {T::Normal, E::Sgr, {Act::Release, B::Middle, 0, {9, 19}}, "\x1B[<1;20;10m"},
        {T::Normal, E::Sgr, {Act::Press, B::WheelUp, 0, {0, 0}}, "\x1B[<64;1;1M"},
        {T::Normal, E::Sgr, {Act::Press, B::WheelDown, S, {0, 0}}, "\x1B[<69;1;1M"},
        {T::Normal, E::Sgr, {Act::Release, B::WheelDown, 0, {0, 0}}, ""},
        {T::ButtonEvent, E::Sgr, {Act::Move, B::Left, 0, {1, 1}}, "\x1B[<32;2;2M"},
        {T::ButtonEvent, E::Sgr, {Act::Move, B::None, 0, {1, 1}}, ""},
        {T::AnyEvent, E::Sgr, {Act::Move, B::None, A, {1, 1}}, "\x1B[<43;2;2M"},
        {T::X10, E::Default, {Act::Press, B::Left, C, {0, 0}}, "\x1B[M !!"},
        {T::X10, E::Default, {Act::Release, B::Left, 0, {0, 0}}, ""},
        {T::Normal, E::Urxvt, {Act::Press, B::Left, 0, {4, 9}}, "\x1B[32;10;5M"},
        {T::Normal, E::Utf8, {Act::Press, B::Left, 0, {0, 299}}, "\x1B[M \xC5\x8C!"},
    };
    for (const MouseCase &c : cases) {
        TerminalModes modes;
        modes.mouseTracking = c.tracking;
        modes.mouseEncoding = c.encoding;
        EXPECT_EQ(InputEncoder::encodeMouse(c.event, modes), c.expected)
            << "tracking " << int(c.tracking) << " encoding " << int(c.encoding) << " action "
            << int(c.event.action) << " button " << int(c.event.button);
    }
}

TEST(InputEncoder, FocusAndPaste)
{
    // The modes are shared and switched on step by step, so the order counts: the unframed pastes
    // must run before bracketedPaste is set.
    TerminalModes modes;
    EXPECT_EQ(InputEncoder::encodeFocus(true, modes), "");
    modes.focusEvents = true;
    EXPECT_EQ(InputEncoder::encodeFocus(true, modes), "\x1B[I");
    EXPECT_EQ(InputEncoder::encodeFocus(false, modes), "\x1B[O");

    // Both LF and CR LF become a single CR, the byte Enter sends, so a Windows line ending does
    // not enter twice.
    EXPECT_EQ(InputEncoder::encodePaste("a\nb\r\nc", modes), "a\rb\rc");
    // Unframed, the text's own frame markers lose their ESC (all of a run: a shorter run
    // would close up into a marker again); any other ESC is the text's.
    EXPECT_EQ(InputEncoder::encodePaste("\x1B[200~;touch x\n", modes), "[200~;touch x\r");
    EXPECT_EQ(InputEncoder::encodePaste("\x1B\x1B[201~x\x1B[A", modes), "[201~x\x1B[A");
    // From here the text is wrapped in ESC [200~ and ESC [201~. Line ends are still converted, and
    // a marker inside the text loses only its ESC, so its remaining characters arrive as text.
    modes.bracketedPaste = true;
    // A paste cannot close its own bracket and run what follows.
    EXPECT_EQ(InputEncoder::encodePaste("x\x1B[201~rm -rf ~\n", modes), "\x1B[200~x[201~rm -rf ~\r\x1B[201~");
}

}  // namespace
