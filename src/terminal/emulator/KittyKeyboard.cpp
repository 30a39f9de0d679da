#include "emulator/KittyKeyboard.h"

#include "screen/Utf8.h"

namespace terminal::KittyKeyboard {

namespace {

struct Code {
    int number = 0;
    char final = 'u';
    bool legacyText = false;  // Enter, Tab, Backspace: legacy bytes unless modified or all keys
    bool legacy = true;       // unmodified presses keep their legacy bytes under disambiguate
    bool modifierKey = false; // modifier and lock keys: reported only when every key is
};

bool inRange(Key key, Key first, Key last)
{
    return key >= first && key <= last;
}

Code functionalCode(Key key)
{
    switch (key) {
    case Key::Escape: return {27, 'u'};
    case Key::Enter: return {13, 'u', true};
    case Key::Tab: return {9, 'u', true};
    case Key::Backspace: return {127, 'u', true};
    case Key::Insert: return {2, '~'};
    case Key::Delete: return {3, '~'};
    case Key::PageUp: return {5, '~'};
    case Key::PageDown: return {6, '~'};
    case Key::Up: return {1, 'A'};
    case Key::Down: return {1, 'B'};
    case Key::Right: return {1, 'C'};
    case Key::Left: return {1, 'D'};
    case Key::Home: return {1, 'H'};
    case Key::End: return {1, 'F'};
    case Key::F1: return {1, 'P'};
    case Key::F2: return {1, 'Q'};
    case Key::F3: return {13, '~'};
    case Key::F4: return {1, 'S'};
    case Key::F5: return {15, '~'};
    case Key::F6: return {17, '~'};
    case Key::F7: return {18, '~'};
    case Key::F8: return {19, '~'};
    case Key::F9: return {20, '~'};
    case Key::F10: return {21, '~'};
    case Key::F11: return {23, '~'};
    case Key::F12: return {24, '~'};
    // Under disambiguation every keypad key is a key of its own, with its own number.
    case Key::KeypadDecimal: return {57409, 'u', false, false};
    case Key::KeypadDivide: return {57410, 'u', false, false};
    case Key::KeypadMultiply: return {57411, 'u', false, false};
    case Key::KeypadMinus: return {57412, 'u', false, false};
    case Key::KeypadPlus: return {57413, 'u', false, false};
    case Key::KeypadEnter: return {57414, 'u', false, false};
    case Key::CapsLock: return {57358, 'u', false, false, true};
    case Key::ScrollLock: return {57359, 'u', false, false};
    case Key::NumLock: return {57360, 'u', false, false, true};
    case Key::PrintScreen: return {57361, 'u', false, false};
    case Key::Pause: return {57362, 'u', false, false};
    case Key::Menu: return {57363, 'u', false, false};
    case Key::MediaPlay: return {57428, 'u', false, false};
    case Key::MediaPause: return {57429, 'u', false, false};
    case Key::MediaPlayPause: return {57430, 'u', false, false};
    case Key::MediaStop: return {57432, 'u', false, false};
    case Key::MediaFastForward: return {57433, 'u', false, false};
    case Key::MediaRewind: return {57434, 'u', false, false};
    case Key::MediaTrackNext: return {57435, 'u', false, false};
    case Key::MediaTrackPrevious: return {57436, 'u', false, false};
    case Key::MediaRecord: return {57437, 'u', false, false};
    case Key::LowerVolume: return {57438, 'u', false, false};
    case Key::RaiseVolume: return {57439, 'u', false, false};
    case Key::MuteVolume: return {57440, 'u', false, false};
    case Key::KeypadBegin: return {1, 'E', false, false};
    default: break;
    }
    if (inRange(key, Key::KeypadLeft, Key::KeypadDelete))
        return {57417 + (int(key) - int(Key::KeypadLeft)), 'u', false, false};
    if (inRange(key, Key::Keypad0, Key::Keypad9))
        return {57399 + (int(key) - int(Key::Keypad0)), 'u', false, false};
    if (inRange(key, Key::F13, Key::F35))
        return {57376 + (int(key) - int(Key::F13)), 'u', false, false};
    // Left Shift 57441 through ISO Level 5 Shift 57454, in the order of the Key enumeration.
    if (inRange(key, Key::LeftShift, Key::IsoLevel5Shift))
        return {57441 + (int(key) - int(Key::LeftShift)), 'u', false, false, true};
    return {};
}

// A character typed on the keypad names its key: digits, decimal point, equals, separator.
int keypadCharacterCode(char32_t c)
{
    if (c >= '0' && c <= '9')
        return 57399 + int(c - '0');
    switch (c) {
    case '.': return 57409;
    case '=': return 57415;
    case ',': return 57416;
    default: return 0;
    }
}

char32_t firstCodePoint(const std::string &text, std::size_t &length)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    length = text.size();
    if (text.empty())
        return 0;
    const int more = p[0] >= 0xF0 ? 3 : p[0] >= 0xE0 ? 2 : p[0] >= 0xC0 ? 1 : 0;
    char32_t c = more == 3 ? p[0] & 0x07 : more == 2 ? p[0] & 0x0F : more == 1 ? p[0] & 0x1F : p[0];
    for (int i = 1; i <= more && std::size_t(i) < text.size(); ++i)
        c = (c << 6) | (p[i] & 0x3F);
    length = std::size_t(more) + 1;
    return c;
}

std::string codePoints(const std::string &text)
{
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = 0;
        const char32_t c = firstCodePoint(text.substr(at), length);
        if (c >= 0x20 && !(c >= 0x7F && c < 0xA0)) {  // no C0, DEL or C1 controls
            if (!out.empty())
                out += ':';
            out += std::to_string(std::uint32_t(c));
        }
        at += length;
    }
    return out;
}

}  // namespace

std::optional<std::string> encode(const KeyEvent &event, int flags)
{
    const bool all = flags & Flag::AllKeysAsEscapes;
    const bool eventTypes = flags & Flag::EventTypes;
    const bool alternates = flags & Flag::AlternateKeys;
    const bool release = event.action == KeyAction::Release;
    if (release && !eventTypes)
        return std::string();
    const int eventType = !eventTypes ? 1 : event.action == KeyAction::Repeat ? 2 : release ? 3 : 1;
    const bool text = event.key == Key::Text;
    std::uint8_t mods = event.modifiers;
    // Caps Lock and Num Lock alone never turn a key into an escape; text keys report them
    // only when every key is an escape, so they stay usable in programs that ask for less.
    const std::uint8_t held = mods & ~KeyModifier::Locks;

    Code code;
    char32_t shifted = 0;
    char32_t base = 0;
    if (text) {
        std::size_t length = 0;
        const char32_t typed = firstCodePoint(event.text, length);
        char32_t c = event.unshiftedKey;
        if (c == 0) {
            // Nothing known of the layout: the key's own code is the unshifted character,
            // which for ASCII letters is the small one.
            c = typed;
            if ((mods & (KeyModifier::Shift | KeyModifier::CapsLock)) && c >= 'A' && c <= 'Z')
                c = c - 'A' + 'a';
        }
        if (c == 0)
            return std::nullopt;
        if (mods & KeyModifier::Shift)
            shifted = event.shiftedKey != 0 ? event.shiftedKey : typed;
        if (shifted == c)
            shifted = 0;
        base = event.baseLayoutKey != c ? event.baseLayoutKey : 0;
        code = {int(c), 'u'};
        // A character typed on the keypad is its key, reported as functional keys are.
        const bool keypadKey = event.keypad && keypadCharacterCode(typed) != 0;
        if (keypadKey) {
            code.number = keypadCharacterCode(typed);
            shifted = base = 0;
        }
        if (!all)
            mods &= ~KeyModifier::Locks;
        // Plain and shifted characters type themselves unless every key is an escape.
        if (!all && !keypadKey && !release && (held & ~KeyModifier::Shift) == 0)
            return std::nullopt;
    } else {
        code = functionalCode(event.key);
        if (code.number == 0)
            return std::nullopt;
        // Modifier and lock keys are keys of their own only when every key is reported.
        if (code.modifierKey && !all)
            return std::string();
        const bool escape = event.key == Key::Escape;
        // Enter, Tab and Backspace report no release unless every key is an escape; other
        // unmodified functional keys keep their legacy bytes when pressed.
        if (!all && release && code.legacyText)
            return std::string();
        if (!all && held == 0 && code.legacy && !escape && eventType == 1)
            return std::nullopt;
    }

    std::string out = "\x1B[";
    const bool letterFinal = code.final != 'u' && code.final != '~';
    std::string modifiers;
    if (mods != 0 || eventType != 1)
        modifiers = std::to_string(1 + mods) + (eventType != 1 ? ":" + std::to_string(eventType) : "");
    // With Ctrl a key types a control code (or nothing), never text: `event.text` then holds the
    // key's character, which is its code already.
    std::string associated;
    if (text && (flags & Flag::AssociatedText) && all && !release && !(mods & KeyModifier::Control))
        associated = codePoints(event.text);
    if (!(letterFinal && code.number == 1 && modifiers.empty()))
        out += std::to_string(code.number);
    if (alternates && (shifted != 0 || base != 0)) {
        out += ':';
        if (shifted != 0)
            out += std::to_string(std::uint32_t(shifted));
        if (base != 0)
            out += ':' + std::to_string(std::uint32_t(base));
    }
    if (!modifiers.empty() || !associated.empty())
        out += ';' + (modifiers.empty() ? std::string("1") : modifiers);
    if (!associated.empty())
        out += ';' + associated;
    return out + code.final;
}

}  // namespace terminal::KittyKeyboard
