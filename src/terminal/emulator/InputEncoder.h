#pragma once

#include "core/Geometry.h"
#include "emulator/TerminalModes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace terminal {

// Modifier bits of key and mouse events. Mouse reports and the legacy key encodings use only
// Shift, Alt and Control; the kitty keyboard protocol reports them all.
namespace KeyModifier {
inline constexpr std::uint8_t Shift = 1;
inline constexpr std::uint8_t Alt = 2;
inline constexpr std::uint8_t Control = 4;
inline constexpr std::uint8_t Super = 8;
inline constexpr std::uint8_t Hyper = 16;
inline constexpr std::uint8_t Meta = 32;
inline constexpr std::uint8_t CapsLock = 64;
inline constexpr std::uint8_t NumLock = 128;
inline constexpr std::uint8_t Legacy = Shift | Alt | Control;
inline constexpr std::uint8_t Locks = CapsLock | NumLock;
}  // namespace KeyModifier

// Keys that send something other than their text.
enum class Key : std::uint8_t {
    Text,  // a character key: KeyEvent::text holds what the layout produced
    Enter, Tab, Backspace, Escape,
    Up, Down, Left, Right, Home, End, Insert, Delete, PageUp, PageDown,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
    KeypadDecimal, KeypadPlus, KeypadMinus, KeypadMultiply, KeypadDivide, KeypadEnter,
    // Keys with no legacy encoding: only the kitty keyboard protocol sends them.
    F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24, F25, F26, F27, F28, F29, F30,
    F31, F32, F33, F34, F35,
    CapsLock, ScrollLock, NumLock, PrintScreen, Pause, Menu,
    MediaPlay, MediaPause, MediaPlayPause, MediaStop, MediaFastForward, MediaRewind,
    MediaTrackNext, MediaTrackPrevious, MediaRecord, LowerVolume, RaiseVolume, MuteVolume,
    // The modifier keys themselves (reported when every key is an escape).
    LeftShift, LeftControl, LeftAlt, LeftSuper, LeftHyper, LeftMeta,
    RightShift, RightControl, RightAlt, RightSuper, RightHyper, RightMeta,
    IsoLevel3Shift, IsoLevel5Shift,
    // The keypad's editing keys (Num Lock off): legacy bytes as the keys they stand for; the
    // kitty keyboard protocol tells them apart. Begin (the 5) has no legacy form.
    KeypadLeft, KeypadRight, KeypadUp, KeypadDown, KeypadPageUp, KeypadPageDown, KeypadHome,
    KeypadEnd, KeypadInsert, KeypadDelete, KeypadBegin,
};

// Whether a key went down, repeats while held, or came up (only the kitty keyboard protocol
// reports the latter two apart from a press).
enum class KeyAction : std::uint8_t { Press, Repeat, Release };

struct KeyEvent {
    Key key = Key::Text;
    std::string text;  // UTF-8, for Key::Text
    // KeyModifier bits active with this event. For a modifier or lock key's own event they
    // include its effect: set when it goes down, clear when it comes up (unless its twin on
    // the other side is still held).
    std::uint8_t modifiers = 0;
    KeyAction action = KeyAction::Press;
    // For Key::Text, what the keyboard knows of the key (0 where it cannot tell): its
    // character without Shift and with Shift in the active layout, and the character at the
    // same place on a US PC-101 keyboard. Without them the key is read from `text`.
    char32_t unshiftedKey = 0;
    char32_t shiftedKey = 0;
    char32_t baseLayoutKey = 0;
    // For Key::Text: typed on the keypad (a digit with Num Lock on, its decimal point, equals
    // or separator). Legacy bytes are the text; the kitty keyboard protocol names the key.
    bool keypad = false;
};

enum class MouseButton : std::uint8_t { None, Left, Middle, Right, WheelUp, WheelDown, WheelLeft, WheelRight };
enum class MouseAction : std::uint8_t { Press, Release, Move };

struct MouseEvent {
    MouseAction action = MouseAction::Press;
    MouseButton button = MouseButton::None;  // for Move: the button held, if any
    std::uint8_t modifiers = 0;
    Point cell;  // zero-based
};

// Encodes user input the way xterm sends it, given the modes the program set. Pure
// functions: the same event and modes always give the same bytes.
namespace InputEncoder {

// With kitty keyboard flags set (TerminalModes::keyboardFlags) keys are encoded as that
// protocol says; without, releases send nothing.
// `altSendsEscape`: the host's option to send Alt as an ESC prefix (mode 1036 also turns it on).
// `lineFeedMode`: LNM, Enter sends CR LF.
std::string encodeKey(const KeyEvent &event, const TerminalModes &modes, bool altSendsEscape, bool lineFeedMode);
// Empty when the program does not want this event reported or its position cannot be encoded.
std::string encodeMouse(const MouseEvent &event, const TerminalModes &modes);
std::string encodeFocus(bool focused, const TerminalModes &modes);
// Pasted text with line breaks as CR, framed when bracketed paste is on. ESC is removed from
// bracketed text so the paste cannot end its own frame and run commands; unframed, the ESC of
// a frame marker in the text is removed, so the text cannot pass for a framed paste either.
std::string encodePaste(std::string_view text, const TerminalModes &modes);

}  // namespace InputEncoder

}  // namespace terminal
