#include "emulator/KittyKeyboard.h"

#include "screen/Utf8.h"

namespace terminal::KittyKeyboard {

namespace {

struct Code {
    int number = 0;
    char final = 'u';
    bool legacyText = false;  // Enter, Tab, Backspace: legacy bytes unless modified or all keys
};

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
    case Key::KeypadDecimal: return {57409, 'u'};
    case Key::KeypadDivide: return {57410, 'u'};
    case Key::KeypadMultiply: return {57411, 'u'};
    case Key::KeypadMinus: return {57412, 'u'};
    case Key::KeypadPlus: return {57413, 'u'};
    case Key::KeypadEnter: return {57414, 'u'};
    default: break;
    }
    if (key >= Key::Keypad0 && key <= Key::Keypad9)
        return {57399 + (int(key) - int(Key::Keypad0)), 'u'};
    return {};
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
        if (c >= 0x20 && c != 0x7F) {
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
    const int mods = event.modifiers & (KeyModifier::Shift | KeyModifier::Alt | KeyModifier::Control);
    const bool all = flags & Flag::AllKeysAsEscapes;
    const bool eventTypes = flags & Flag::EventTypes;
    const bool release = event.action == KeyAction::Release;
    if (release && !eventTypes)
        return std::string();
    const int eventType = !eventTypes ? 1 : event.action == KeyAction::Repeat ? 2 : release ? 3 : 1;
    const bool text = event.key == Key::Text;

    Code code;
    std::string shifted;
    if (text) {
        std::size_t length = 0;
        char32_t c = firstCodePoint(event.text, length);
        if (c == 0)
            return std::nullopt;
        // The key's own code is its unshifted character; the shifted one is an alternate.
        if ((mods & KeyModifier::Shift) && c >= 'A' && c <= 'Z') {
            if (flags & Flag::AlternateKeys)
                shifted = std::to_string(std::uint32_t(c));
            c = c - 'A' + 'a';
        }
        code = {int(c), 'u'};
        // Plain and shifted characters type themselves unless every key is an escape.
        if (!all && !release && !(mods & (KeyModifier::Control | KeyModifier::Alt)))
            return std::nullopt;
    } else {
        code = functionalCode(event.key);
        if (code.number == 0)
            return std::nullopt;
        const bool escape = event.key == Key::Escape;
        // Enter, Tab and Backspace report no release unless every key is an escape; other
        // unmodified functional keys keep their legacy bytes when pressed.
        if (!all && release && code.legacyText)
            return std::string();
        if (!all && mods == 0 && !escape && eventType == 1)
            return std::nullopt;
    }

    std::string out = "\x1B[";
    const bool letterFinal = code.final != 'u' && code.final != '~';
    std::string modifiers;
    if (mods != 0 || eventType != 1)
        modifiers = std::to_string(1 + mods) + (eventType != 1 ? ":" + std::to_string(eventType) : "");
    std::string associated;
    if (text && (flags & Flag::AssociatedText) && all && !release)
        associated = codePoints(event.text);
    if (!(letterFinal && code.number == 1 && modifiers.empty()))
        out += std::to_string(code.number);
    if (!shifted.empty())
        out += ':' + shifted;
    if (!modifiers.empty() || !associated.empty())
        out += ';' + (modifiers.empty() ? std::string("1") : modifiers);
    if (!associated.empty())
        out += ';' + associated;
    return out + code.final;
}

}  // namespace terminal::KittyKeyboard
