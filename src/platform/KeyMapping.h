#pragma once

#include <QKeySequence>
#include <QString>
#include <QtGlobal>

#include <optional>

class QKeyEvent;

// The one place that knows how Linux keyboards map onto the key bindings' model: a modifier
// word of four flags (control, option, shift, command), key words ("left", "home", "plus",
// "char:t") and the virtual key codes that the keyboard code compares (36 Return, 53 Escape,
// 123 left arrow, ...).
//
// The Linux rules:
// - command is the Ctrl+Shift chord; Ctrl alone is control, Alt is option, Shift alone is
//   shift. Ctrl+Shift+T is command+"char:t"; Ctrl+Alt+Shift+T is option+command+"char:t".
//   Because Shift is part of the chord, bindings compare by the keys a person holds
//   (`modifiersMatch`, `canonicalModifiers`), never bit for bit: "command+char:t",
//   "shift+command+char:t" and "control+shift+char:t" are all Ctrl+Shift+T.
// - Key words come from the unshifted key: Ctrl+Shift+[ is "char:[" and Ctrl+Shift+1 is
//   "char:1" whatever the layout prints for the shifted key. Letters are lower-cased; other
//   shifted keys are looked up by their physical position (the X/Wayland key code), then in
//   a US-layout table of shifted symbols. Keypad keys are never unshifted.
// - Tabs are chosen by number with Alt+1 ... Alt+9 (`tabNumber`).
// - People read bindings as words: "Ctrl+Shift+T", "Alt+Home", "Ctrl+Shift+Page Up".
namespace KeyMapping {

// The modifier flags, with the bit values the stored bindings use.
inline constexpr quint64 shiftFlag = 0x20000;
inline constexpr quint64 controlFlag = 0x40000;
inline constexpr quint64 optionFlag = 0x80000;
inline constexpr quint64 commandFlag = 0x100000;
inline constexpr quint64 numericPadFlag = 0x200000;
// The four flags a binding holds.
inline constexpr quint64 bindingMask = 0x1E0000;

// Virtual key codes of the keys that have one here (keys that yield characters have none,
// except Return, Tab, Space, Delete and Escape).
namespace VirtualKey {
inline constexpr quint16 returnKey = 36;
inline constexpr quint16 tab = 48;
inline constexpr quint16 space = 49;
inline constexpr quint16 deleteKey = 51;  // Backspace
inline constexpr quint16 escape = 53;
inline constexpr quint16 keypadEnter = 76;
inline constexpr quint16 help = 114;  // Insert
inline constexpr quint16 home = 115;
inline constexpr quint16 pageUp = 116;
inline constexpr quint16 forwardDelete = 117;  // Delete
inline constexpr quint16 end = 119;
inline constexpr quint16 pageDown = 121;
inline constexpr quint16 leftArrow = 123;
inline constexpr quint16 rightArrow = 124;
inline constexpr quint16 downArrow = 125;
inline constexpr quint16 upArrow = 126;
}  // namespace VirtualKey

// The event's modifier word: the four flags by the rules above, plus numericPadFlag for
// keypad keys. Super/Meta, Caps Lock and AltGr play no part.
quint64 modifierFlags(const QKeyEvent &event);
quint64 modifierFlags(Qt::KeyboardModifiers modifiers);

// The virtual key code of the event's key: the VirtualKey codes above and F1 ... F20
// (122 120 99 118 96 97 98 100 101 109 103 111 105 107 113 106 64 79 80 90); none otherwise.
std::optional<quint16> virtualKeyCode(const QKeyEvent &event);

// The key word of the event: "left" "right" "up" "down" "home" "end" "pageup" "pagedown"
// for those keys; "plus" for a key whose unshifted character is "+"; "char:" and the
// unshifted character in lower case for any other key that yields one (Return "\r", Tab
// "\t", Backspace U+007F, Escape U+001B, keypad Enter U+0003, Space " "); none for function
// keys, Delete, Insert, modifier keys and dead keys.
std::optional<QString> keyWord(const QKeyEvent &event);

// Reduces a modifier word to the four binding flags in the form an event produces (control,
// shift and command folded into command when Ctrl and Shift are both held).
quint64 canonicalModifiers(quint64 modifiers);
// Whether an event's modifier word holds exactly the keys of a binding's modifiers.
bool modifiersMatch(quint64 eventModifiers, quint64 bindingModifiers);

// "Ctrl+Shift+T", "Alt+Home", "Shift+End", "Ctrl+Shift++": modifiers as Ctrl, Alt, Shift,
// each followed by "+", then the key ("Left", "Page Down", "Space", "Return", "A"). Empty for
// a key word that is neither a named key nor "char:" with a character.
QString displayText(quint64 modifiers, const QString &keyWord);

// The same binding as a key sequence for menus and buttons; empty when the key word has no
// key to press.
QKeySequence keySequence(quint64 modifiers, const QString &keyWord);

// 1 ... 9 when the event is Alt plus a digit key (no Ctrl, no Shift), by the digit the key
// yields or, where the layout prints something else unshifted, by its place in the digit row.
std::optional<int> tabNumber(const QKeyEvent &event);

}  // namespace KeyMapping
