#pragma once

#include <cstdint>

namespace terminal {

// Which mouse events the program asked for (DECSET 9, 1000, 1002, 1003).
enum class MouseTracking : std::uint8_t { None, X10, Normal, ButtonEvent, AnyEvent };
// How mouse reports are encoded (default, DECSET 1005, 1006, 1015).
enum class MouseEncoding : std::uint8_t { Default, Utf8, Sgr, Urxvt };
// Cursor shapes as DECSCUSR numbers them (0 and 1 both select the blinking block).
enum class CursorStyle : std::uint8_t {
    BlinkingBlock = 1,
    SteadyBlock = 2,
    BlinkingUnderline = 3,
    SteadyUnderline = 4,
    BlinkingBar = 5,
    SteadyBar = 6,
};

// The input and display modes a program sets that the view and the encoders act on. Modes
// that change how text lands on the grid (insert, origin, wrap) live in TerminalScreen.
struct TerminalModes {
    bool applicationCursorKeys = false;    // DECCKM
    bool applicationKeypad = false;        // DECKPAM / DECNKM
    bool backarrowSendsBackspace = false;  // DECBKM: Backspace sends BS instead of DEL
    bool metaSendsEscape = false;          // 1036: Alt prefixes ESC even if the host does not ask
    bool focusEvents = false;              // 1004
    bool bracketedPaste = false;           // 2004
    bool synchronizedOutput = false;       // 2026: the view may hold painting until it ends
    bool cursorBlink = false;              // 12
    bool alternateScroll = false;          // 1007: wheel sends arrows on the alternate screen
    bool sixelDisplayMode = false;         // DECSDM (80): Sixel pictures at the top left, no scrolling
    bool sixelCursorRight = false;         // 8452: the cursor ends right of a Sixel picture
    int keyboardFlags = 0;                 // kitty keyboard protocol flags of the screen in use
    MouseTracking mouseTracking = MouseTracking::None;
    MouseEncoding mouseEncoding = MouseEncoding::Default;
    CursorStyle cursorStyle = CursorStyle::BlinkingBlock;
    // No program chose a shape, or one asked for the default (DECSCUSR 0): the host's own
    // cursor preference applies.
    bool cursorStyleIsDefault = true;
};

}  // namespace terminal
