/*
 * Turns key, mouse, focus and paste events into the bytes the program in the terminal receives; an
 * empty string means nothing is sent. encodeKey offers the event to the kitty encoder first when
 * keyboard flags are set, and falls through to the legacy tables only when that encoder declines
 * it. The legacy path folds keypad editing keys onto their main counterparts, drops releases and
 * keys without a legacy form, then builds bytes through the small helpers. Mouse reports are
 * filtered by tracking mode before a button code is summed and written in the chosen encoding.
 * Nothing is stored between calls: modes and options arrive as arguments.
 */
#include "emulator/InputEncoder.h"

#include "emulator/KittyKeyboard.h"

#include "screen/Utf8.h"

namespace terminal::InputEncoder {

namespace {

// xterm's modifier parameter: 1 plus the modifier bits.
int modifierParameter(std::uint8_t modifiers)
{
    // Masks out Super, Hyper, Meta and the lock bits, so the result stays within 1 to 8.
    // Ctrl+Shift gives 1 + 4 + 1 = 6.
    return 1 + (modifiers & (KeyModifier::Shift | KeyModifier::Alt | KeyModifier::Control));
}

// Cursor keys and F1-F4: SS3 or CSI with a final letter; CSI 1;m X when modified.
std::string letterKey(char letter, bool application, std::uint8_t modifiers)
{
    // A modified key takes the CSI form even in application mode, so Shift+Up is ESC [1;2A
    // whatever `application` says.
    if (modifiers)
        return "\x1B[1;" + std::to_string(modifierParameter(modifiers)) + letter;
    return std::string(application ? "\x1BO" : "\x1B[") + letter;
}

// Editing and function keys: CSI n ~, CSI n;m ~ when modified.
std::string tildeKey(int number, std::uint8_t modifiers)
{
    std::string out = "\x1B[" + std::to_string(number);
    if (modifiers)
        out += ';' + std::to_string(modifierParameter(modifiers));
    return out + '~';
}

// Ctrl with a character: the C0 control xterm sends, or nothing when there is none.
int controlCode(char32_t c)
{
    if (c >= 'a' && c <= 'z')
        return int(c - 'a' + 1);
    // Covers capitals and the punctuation around them by subtracting 64: Ctrl+[ is 0x5B - 0x40 =
    // 0x1B.
    if (c >= '@' && c <= '_')
        return int(c - '@');
    switch (c) {
    case ' ':
    case '2':
        return 0;
    case '3':
        return 0x1B;
    case '4':
        return 0x1C;
    case '5':
        return 0x1D;
    case '6':
        return 0x1E;
    case '7':
    case '/':
    case '-':
        return 0x1F;
    case '8':
    case '?':
        return 0x7F;
    default:
        // -1 rather than 0 marks "no control code", because 0 is the NUL that Ctrl+Space and
        // Ctrl+2 send.
        return -1;
    }
}

std::string withAlt(std::string bytes, std::uint8_t modifiers, bool altSendsEscape)
{
    if ((modifiers & KeyModifier::Alt) && altSendsEscape && !bytes.empty())
        return "\x1B" + bytes;
    return bytes;
}

std::string keypadKey(Key key, const TerminalModes &modes, std::uint8_t modifiers, bool lineFeedMode)
{
    static constexpr char numeric[] = "0123456789.+-*/";
    // Runs parallel to `numeric`, and both follow the Key order from Keypad0 to KeypadDivide.
    // KeypadPlus is index 11, giving '+' or 'k'. Reordering the enumeration means reordering both
    // strings.
    static constexpr char application[] = "pqrstuvwxynkmjo";
    const int index = key == Key::KeypadEnter ? 15 : int(key) - int(Key::Keypad0);
    if (modes.applicationKeypad) {
        const char final = key == Key::KeypadEnter ? 'M' : application[index];
        if (modifiers)
            return "\x1BO" + std::to_string(modifierParameter(modifiers)) + final;
        return std::string("\x1BO") + final;
    }
    // Enter must return here, since its index 15 lies past the last character of `numeric`.
    if (key == Key::KeypadEnter)
        return lineFeedMode ? "\r\n" : "\r";
    return std::string(1, numeric[index]);
}

// The keypad's editing keys send what the keys they stand for send.
Key legacyKey(Key key)
{
    switch (key) {
    case Key::KeypadLeft: return Key::Left;
    case Key::KeypadRight: return Key::Right;
    case Key::KeypadUp: return Key::Up;
    case Key::KeypadDown: return Key::Down;
    case Key::KeypadPageUp: return Key::PageUp;
    case Key::KeypadPageDown: return Key::PageDown;
    case Key::KeypadHome: return Key::Home;
    case Key::KeypadEnd: return Key::End;
    case Key::KeypadInsert: return Key::Insert;
    case Key::KeypadDelete: return Key::Delete;
    // KeypadBegin also passes through unchanged, so encodeKey drops it with the other keys from
    // F13 on.
    default: return key;
    }
}

}  // namespace

std::string encodeKey(const KeyEvent &event, const TerminalModes &modes, bool altSendsEscape, bool lineFeedMode)
{
    // An empty string from the kitty encoder is still an answer, "send nothing", and is returned
    // as such. Only nullopt leads on to the legacy encoding.
    if (modes.keyboardFlags != 0)
        if (std::optional<std::string> kitty = KittyKeyboard::encode(event, modes.keyboardFlags))
            return *kitty;
    // Must come before the F13 test: the keypad editing keys sit after F13 in the enumeration and
    // would otherwise be dropped.
    const Key key = legacyKey(event.key);
    if (event.action == KeyAction::Release || key >= Key::F13)
        return {};  // releases and keys that have no legacy form send nothing
    // The helpers treat any nonzero value as modified, so without this mask Caps Lock would turn a
    // plain Up into ESC [1;1A.
    const std::uint8_t mods = event.modifiers & KeyModifier::Legacy;
    altSendsEscape = altSendsEscape || modes.metaSendsEscape;
    const bool cursorApp = modes.applicationCursorKeys;
    switch (key) {
    case Key::Text: {
        if (event.text.empty())
            return {};
        if (mods & KeyModifier::Control) {
            // Only a single character has a control form.
            const unsigned char first = static_cast<unsigned char>(event.text[0]);
            // A character of several UTF-8 bytes, or one without a control code, falls through and
            // is sent as its text.
            if (event.text.size() == 1 && first < 0x80) {
                const int code = controlCode(char32_t(first));
                if (code >= 0)
                    return withAlt(std::string(1, char(code)), mods, altSendsEscape);
            }
        }
        return withAlt(event.text, mods, altSendsEscape);
    }
    case Key::Enter:
        return withAlt(lineFeedMode ? "\r\n" : "\r", mods, altSendsEscape);
    case Key::Tab:
        if (mods & KeyModifier::Shift)
            return "\x1B[Z";
        return withAlt("\t", mods, altSendsEscape);
    case Key::Backspace: {
        const bool control = mods & KeyModifier::Control;
        // Ctrl flips what Backspace sends, as in xterm.
        const bool sendBS = modes.backarrowSendsBackspace != control;
        // With the mode off, plain Backspace sends 0x7F and Ctrl+Backspace 0x08; with it on, the
        // two swap.
        return withAlt(sendBS ? "\x08" : "\x7F", mods, altSendsEscape);
    }
    case Key::Escape:
        return withAlt("\x1B", mods, altSendsEscape);
    case Key::Up:
        return letterKey('A', cursorApp, mods);
    case Key::Down:
        return letterKey('B', cursorApp, mods);
    case Key::Right:
        return letterKey('C', cursorApp, mods);
    case Key::Left:
        return letterKey('D', cursorApp, mods);
    case Key::Home:
        return letterKey('H', cursorApp, mods);
    case Key::End:
        return letterKey('F', cursorApp, mods);
    case Key::Insert:
        return tildeKey(2, mods);
    case Key::Delete:
        return tildeKey(3, mods);
    case Key::PageUp:
        return tildeKey(5, mods);
    case Key::PageDown:
        return tildeKey(6, mods);
    case Key::F1:
    case Key::F2:
    case Key::F3:
    case Key::F4:
        return letterKey(char('P' + (int(key) - int(Key::F1))), true, mods);
    case Key::F5:
    case Key::F6:
    case Key::F7:
    case Key::F8:
    case Key::F9:
    case Key::F10:
    case Key::F11:
    case Key::F12: {
        // The numbers skip 16 and 22, so they need a table: F11 is index 6, giving ESC [23~.
        static constexpr int numbers[] = {15, 17, 18, 19, 20, 21, 23, 24};
        return tildeKey(numbers[int(key) - int(Key::F5)], mods);
    }
    // Only Keypad0 to KeypadEnter get here, which keeps the index in keypadKey within its tables.
    default:
        return keypadKey(key, modes, mods, lineFeedMode);
    }
}

std::string encodeMouse(const MouseEvent &event, const TerminalModes &modes)
{
    const MouseTracking tracking = modes.mouseTracking;
    if (tracking == MouseTracking::None)
        return {};
    // Relies on the wheel buttons being the last values of MouseButton.
    const bool wheel = event.button >= MouseButton::WheelUp;
    if (event.action == MouseAction::Move) {
        const bool held = event.button != MouseButton::None && !wheel;
        // ButtonEvent reports motion only while a real button is held; AnyEvent reports it
        // regardless.
        if (!(tracking == MouseTracking::AnyEvent || (tracking == MouseTracking::ButtonEvent && held)))
            return {};
    }
    if (tracking == MouseTracking::X10 && (event.action != MouseAction::Press || wheel))
        return {};
    if (wheel && event.action == MouseAction::Release)
        return {};

    int code = 0;
    switch (event.button) {
    case MouseButton::Left:
        code = 0;
        break;
    case MouseButton::Middle:
        code = 1;
        break;
    case MouseButton::Right:
        code = 2;
        break;
    case MouseButton::None:
        code = 3;
        break;
    case MouseButton::WheelUp:
        code = 64;
        break;
    case MouseButton::WheelDown:
        code = 65;
        break;
    case MouseButton::WheelLeft:
        code = 66;
        break;
    case MouseButton::WheelRight:
        code = 67;
        break;
    }
    const bool sgr = modes.mouseEncoding == MouseEncoding::Sgr;
    if (event.action == MouseAction::Release && !sgr)
        code = 3;  // the older encodings cannot say which button went up
    // Added after the release override and summed with the modifiers below: a Ctrl drag with the
    // left button is 0 + 32 + 16 = 48.
    if (event.action == MouseAction::Move)
        code += 32;
    if (tracking != MouseTracking::X10) {
        if (event.modifiers & KeyModifier::Shift)
            code += 4;
        if (event.modifiers & KeyModifier::Alt)
            code += 8;
        if (event.modifiers & KeyModifier::Control)
            code += 16;
    }
    const int x = event.cell.column + 1;
    const int y = event.cell.row + 1;
    switch (modes.mouseEncoding) {
    case MouseEncoding::Sgr:
        // SGR keeps the button in a release and marks it with a final 'm' instead of 'M'.
        return "\x1B[<" + std::to_string(code) + ';' + std::to_string(x) + ';' + std::to_string(y)
            + (event.action == MouseAction::Release ? 'm' : 'M');
    case MouseEncoding::Urxvt:
        // Only the button code is offset by 32 here; a left press at column 9, row 4 gives ESC
        // [32;10;5M.
        return "\x1B[" + std::to_string(code + 32) + ';' + std::to_string(x) + ';' + std::to_string(y) + 'M';
    case MouseEncoding::Utf8: {
        // 2047 is the largest code point that fits two UTF-8 bytes, so the last column reported is
        // 2014, counted from zero.
        if (x + 32 > 2047 || y + 32 > 2047)
            return {};
        std::string out = "\x1B[M";
        appendUtf8(out, char32_t(code + 32));
        appendUtf8(out, char32_t(x + 32));
        appendUtf8(out, char32_t(y + 32));
        return out;
    }
    case MouseEncoding::Default:
        // The last column that fits is 222, counted from zero: 222 + 1 + 32 = 255.
        if (x + 32 > 255 || y + 32 > 255)
            return {};  // beyond what one byte can carry
        return std::string("\x1B[M") + char(code + 32) + char(x + 32) + char(y + 32);
    }
    return {};
}

std::string encodeFocus(bool focused, const TerminalModes &modes)
{
    if (!modes.focusEvents)
        return {};
    return focused ? "\x1B[I" : "\x1B[O";
}

std::string encodePaste(std::string_view text, const TerminalModes &modes)
{
    // ESC ESC [200~ loses all its ESCs: dropping only the last would leave a marker.
    const auto escapesOfMarker = [text](std::size_t at) -> std::size_t {
        std::size_t end = at;
        while (end < text.size() && text[end] == '\x1B')
            ++end;
        const std::string_view rest = text.substr(end);
        return rest.starts_with("[200~") || rest.starts_with("[201~") ? end - at : 0;
    };
    std::string body;
    // Enough for the whole loop, which adds at most one byte per input byte.
    body.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Skipping the CR leaves the LF to write the single CR on the next pass; a lone CR is
        // copied as it is.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;  // CR LF becomes one CR
        if (c == '\n') {
            body += '\r';
        } else if (c == '\x1B') {
            if (modes.bracketedPaste)
                continue;
            const std::size_t escapes = escapesOfMarker(i);
            // The loop's own increment steps over the last ESC of the run, so "[200~" then follows
            // as ordinary text.
            if (escapes > 0)
                i += escapes - 1;
            else
                body += c;
        } else {
            body += c;
        }
    }
    if (!modes.bracketedPaste)
        return body;
    return "\x1B[200~" + body + "\x1B[201~";
}

}  // namespace terminal::InputEncoder
