#include "platform/KeyMapping.h"

#include <QKeyEvent>

namespace KeyMapping {
namespace {

struct NamedKey {
    Qt::Key key;
    const char *word;
    const char *display;
};

// The keys that have a word of their own, in place of a character.
constexpr NamedKey namedKeys[] = {
    {Qt::Key_Left, "left", "Left"},       {Qt::Key_Right, "right", "Right"},
    {Qt::Key_Up, "up", "Up"},             {Qt::Key_Down, "down", "Down"},
    {Qt::Key_Home, "home", "Home"},       {Qt::Key_End, "end", "End"},
    {Qt::Key_PageUp, "pageup", "Page Up"}, {Qt::Key_PageDown, "pagedown", "Page Down"},
};

struct CharacterKey {
    Qt::Key key;
    char32_t character;
    const char *display;
};

// Keys whose character is invisible, with the characters the binding texts use for them.
constexpr CharacterKey characterKeys[] = {
    {Qt::Key_Return, U'\r', "Return"},  {Qt::Key_Enter, U'\x03', "Enter"},
    {Qt::Key_Tab, U'\t', "Tab"},        {Qt::Key_Backtab, U'\t', "Tab"},
    {Qt::Key_Backspace, U'\x7f', "Backspace"}, {Qt::Key_Escape, U'\x1b', "Esc"},
    {Qt::Key_Space, U' ', "Space"},
};

struct KeyCode {
    Qt::Key key;
    quint16 code;
};

constexpr KeyCode keyCodes[] = {
    {Qt::Key_Return, VirtualKey::returnKey}, {Qt::Key_Enter, VirtualKey::keypadEnter},
    {Qt::Key_Tab, VirtualKey::tab},          {Qt::Key_Backtab, VirtualKey::tab},
    {Qt::Key_Space, VirtualKey::space},      {Qt::Key_Backspace, VirtualKey::deleteKey},
    {Qt::Key_Escape, VirtualKey::escape},    {Qt::Key_Insert, VirtualKey::help},
    {Qt::Key_Help, VirtualKey::help},        {Qt::Key_Home, VirtualKey::home},
    {Qt::Key_PageUp, VirtualKey::pageUp},    {Qt::Key_Delete, VirtualKey::forwardDelete},
    {Qt::Key_End, VirtualKey::end},          {Qt::Key_PageDown, VirtualKey::pageDown},
    {Qt::Key_Left, VirtualKey::leftArrow},   {Qt::Key_Right, VirtualKey::rightArrow},
    {Qt::Key_Down, VirtualKey::downArrow},   {Qt::Key_Up, VirtualKey::upArrow},
    {Qt::Key_F1, 122},  {Qt::Key_F2, 120},  {Qt::Key_F3, 99},   {Qt::Key_F4, 118},  {Qt::Key_F5, 96},
    {Qt::Key_F6, 97},   {Qt::Key_F7, 98},   {Qt::Key_F8, 100},  {Qt::Key_F9, 101},  {Qt::Key_F10, 109},
    {Qt::Key_F11, 103}, {Qt::Key_F12, 111}, {Qt::Key_F13, 105}, {Qt::Key_F14, 107}, {Qt::Key_F15, 113},
    {Qt::Key_F16, 106}, {Qt::Key_F17, 64},  {Qt::Key_F18, 79},  {Qt::Key_F19, 80},  {Qt::Key_F20, 90},
};

struct Position {
    quint32 keyCode;
    char32_t unshifted;
};

// The unshifted characters of the digit row and the punctuation keys by physical position:
// X and Wayland key codes (evdev codes plus 8), read with the US layout. Letters are not
// here: they unshift by case on every layout.
constexpr Position positions[] = {
    {10, U'1'}, {11, U'2'}, {12, U'3'}, {13, U'4'}, {14, U'5'}, {15, U'6'}, {16, U'7'},
    {17, U'8'}, {18, U'9'}, {19, U'0'}, {20, U'-'}, {21, U'='}, {34, U'['}, {35, U']'},
    {47, U';'}, {48, U'\''}, {49, U'`'}, {51, U'\\'}, {59, U','}, {60, U'.'}, {61, U'/'},
};

struct Shifted {
    char32_t shifted;
    char32_t unshifted;
};

// For events without a usable key code: the US layout's shifted symbols.
constexpr Shifted usShiftedSymbols[] = {
    {U'!', U'1'}, {U'@', U'2'}, {U'#', U'3'}, {U'$', U'4'}, {U'%', U'5'}, {U'^', U'6'}, {U'&', U'7'},
    {U'*', U'8'}, {U'(', U'9'}, {U')', U'0'}, {U'_', U'-'}, {U'+', U'='}, {U'{', U'['}, {U'}', U']'},
    {U'|', U'\\'}, {U':', U';'}, {U'"', U'\''}, {U'<', U','}, {U'>', U'.'}, {U'?', U'/'}, {U'~', U'`'},
};

// Characters above this are the function-key range of the binding texts' origin platform,
// never a binding's character.
constexpr char32_t highestKeyCharacter = 0xF6FF;
constexpr char32_t firstQtSpecialKey = 0x01000000;

// The character the key yields, as the layout gives it at the current shift level.
std::optional<char32_t> eventCharacter(const QKeyEvent &event)
{
    const int key = event.key();
    for (const CharacterKey &entry : characterKeys) {
        if (entry.key == key)
            return entry.character;
    }
    // Qt names character keys by their (upper-case) character, and falls back to the Latin
    // key of non-Latin layouts while Ctrl or Alt is held, which is what bindings want.
    if (key > 0 && char32_t(key) < firstQtSpecialKey)
        return char32_t(key);
    if (key != Qt::Key_unknown && key != 0)
        return std::nullopt;
    // A key Qt could not name: its X keysym (Latin-1 or Unicode), else its text.
    const quint32 keysym = event.nativeVirtualKey();
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return char32_t(keysym);
    if (keysym >= 0x01000100 && keysym <= 0x0110ffff)
        return char32_t(keysym - 0x01000000);
    const QList<uint> text = event.text().toUcs4();
    if (text.size() == 1 && QChar::isPrint(text.front()))
        return char32_t(text.front());
    return std::nullopt;
}

char32_t unshift(char32_t character, const QKeyEvent &event)
{
    for (const Position &position : positions) {
        if (position.keyCode == event.nativeScanCode())
            return position.unshifted;
    }
    for (const Shifted &entry : usShiftedSymbols) {
        if (entry.shifted == character)
            return entry.unshifted;
    }
    return character;
}

// The keys a person holds for a modifier word.
struct HeldKeys {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
};

HeldKeys heldKeys(quint64 modifiers)
{
    return {(modifiers & (controlFlag | commandFlag)) != 0, (modifiers & optionFlag) != 0,
            (modifiers & (shiftFlag | commandFlag)) != 0};
}

const char *namedDisplay(const QString &word)
{
    for (const NamedKey &entry : namedKeys) {
        if (word == QLatin1String(entry.word))
            return entry.display;
    }
    return nullptr;
}

// The single character of a "char:" word, when it is exactly one code point.
std::optional<char32_t> wordCharacter(const QString &word)
{
    if (!word.startsWith(QLatin1String("char:")))
        return std::nullopt;
    const QList<uint> rest = word.sliced(5).toUcs4();
    if (rest.size() != 1)
        return std::nullopt;
    return char32_t(rest.front());
}

}  // namespace

quint64 modifierFlags(Qt::KeyboardModifiers modifiers)
{
    quint64 flags = 0;
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (ctrl && shift) {
        flags |= commandFlag;
    } else {
        if (ctrl)
            flags |= controlFlag;
        if (shift)
            flags |= shiftFlag;
    }
    if (modifiers.testFlag(Qt::AltModifier))
        flags |= optionFlag;
    if (modifiers.testFlag(Qt::KeypadModifier))
        flags |= numericPadFlag;
    return flags;
}

quint64 modifierFlags(const QKeyEvent &event)
{
    return modifierFlags(event.modifiers());
}

std::optional<quint16> virtualKeyCode(const QKeyEvent &event)
{
    for (const KeyCode &entry : keyCodes) {
        if (entry.key == event.key())
            return entry.code;
    }
    return std::nullopt;
}

std::optional<QString> keyWord(const QKeyEvent &event)
{
    for (const NamedKey &entry : namedKeys) {
        if (entry.key == event.key())
            return QString::fromLatin1(entry.word);
    }
    std::optional<char32_t> character = eventCharacter(event);
    if (!character)
        return std::nullopt;
    char32_t c = QChar::toLower(*character);
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    if (event.modifiers().testFlag(Qt::ShiftModifier) && !keypad && !QChar::isLetter(c))
        c = unshift(c, event);
    if (c > highestKeyCharacter)
        return std::nullopt;
    if (c == U'+')
        return QStringLiteral("plus");
    return QStringLiteral("char:") + QString::fromUcs4(&c, 1);
}

quint64 canonicalModifiers(quint64 modifiers)
{
    const HeldKeys held = heldKeys(modifiers);
    Qt::KeyboardModifiers qt;
    qt.setFlag(Qt::ControlModifier, held.ctrl);
    qt.setFlag(Qt::ShiftModifier, held.shift);
    qt.setFlag(Qt::AltModifier, held.alt);
    return modifierFlags(qt);
}

bool modifiersMatch(quint64 eventModifiers, quint64 bindingModifiers)
{
    return canonicalModifiers(eventModifiers) == canonicalModifiers(bindingModifiers);
}

QString displayText(quint64 modifiers, const QString &keyWord)
{
    QString key;
    if (const char *named = namedDisplay(keyWord)) {
        key = QString::fromLatin1(named);
    } else if (keyWord == QLatin1String("plus")) {
        key = QStringLiteral("+");
    } else if (const std::optional<char32_t> c = wordCharacter(keyWord)) {
        for (const CharacterKey &entry : characterKeys) {
            if (entry.character == *c)
                key = QString::fromLatin1(entry.display);
        }
        if (key.isEmpty())
            key = QString::fromUcs4(&*c, 1).toUpper();
    } else if (keyWord.startsWith(QLatin1String("char:")) && keyWord.size() > 5) {
        key = keyWord.sliced(5).toUpper();  // one character made of several code points
    } else {
        return {};
    }
    const HeldKeys held = heldKeys(modifiers);
    QString text;
    if (held.ctrl)
        text += QStringLiteral("Ctrl+");
    if (held.alt)
        text += QStringLiteral("Alt+");
    if (held.shift)
        text += QStringLiteral("Shift+");
    return text + key;
}

QKeySequence keySequence(quint64 modifiers, const QString &keyWord)
{
    int key = 0;
    for (const NamedKey &entry : namedKeys) {
        if (keyWord == QLatin1String(entry.word))
            key = entry.key;
    }
    if (keyWord == QLatin1String("plus"))
        key = Qt::Key_Plus;
    if (const std::optional<char32_t> c = wordCharacter(keyWord)) {
        if (*c > 0x20 && *c <= highestKeyCharacter)
            key = int(QChar::toUpper(*c));  // Qt names character keys by their upper case
        for (const CharacterKey &entry : characterKeys) {
            if (entry.character == *c) {
                key = entry.key;
                break;
            }
        }
    }
    if (key == 0)
        return {};
    const HeldKeys held = heldKeys(modifiers);
    Qt::KeyboardModifiers qt;
    qt.setFlag(Qt::ControlModifier, held.ctrl);
    qt.setFlag(Qt::ShiftModifier, held.shift);
    qt.setFlag(Qt::AltModifier, held.alt);
    return QKeySequence(QKeyCombination(qt, Qt::Key(key)));
}

std::optional<int> tabNumber(const QKeyEvent &event)
{
    if ((modifierFlags(event) & bindingMask) != optionFlag)
        return std::nullopt;
    const std::optional<QString> word = keyWord(event);
    if (word && word->size() == 6 && word->startsWith(QLatin1String("char:"))) {
        const QChar digit = word->at(5);
        if (digit >= QLatin1Char('1') && digit <= QLatin1Char('9'))
            return digit.unicode() - '0';
    }
    // Layouts that print symbols on the unshifted digit row still have it in the same place.
    const quint32 code = event.nativeScanCode();
    if (code >= 10 && code <= 18 && !event.modifiers().testFlag(Qt::KeypadModifier))
        return int(code) - 9;
    return std::nullopt;
}

}  // namespace KeyMapping
