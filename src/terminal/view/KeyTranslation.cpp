#include "view/KeyTranslation.h"

#include <QKeyEvent>

namespace terminal::KeyTranslation {

namespace {

std::optional<Key> specialKey(int key, bool keypad)
{
    // The keypad's digits and decimal point arrive as such only while Num Lock is on (else
    // they are cursor and editing keys): then they type their character even in application
    // keypad mode, as in xterm, so numbers typed on the keypad reach full-screen programs.
    if (keypad) {
        switch (key) {
        case Qt::Key_Plus: return Key::KeypadPlus;
        case Qt::Key_Minus: return Key::KeypadMinus;
        case Qt::Key_Asterisk: return Key::KeypadMultiply;
        case Qt::Key_Slash: return Key::KeypadDivide;
        case Qt::Key_Enter: return Key::KeypadEnter;
        default: break;
        }
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return Key::Enter;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return Key::Tab;
    case Qt::Key_Backspace: return Key::Backspace;
    case Qt::Key_Escape: return Key::Escape;
    case Qt::Key_Up: return Key::Up;
    case Qt::Key_Down: return Key::Down;
    case Qt::Key_Left: return Key::Left;
    case Qt::Key_Right: return Key::Right;
    case Qt::Key_Home: return Key::Home;
    case Qt::Key_End: return Key::End;
    case Qt::Key_Insert: return Key::Insert;
    case Qt::Key_Delete: return Key::Delete;
    case Qt::Key_PageUp: return Key::PageUp;
    case Qt::Key_PageDown: return Key::PageDown;
    default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return Key(int(Key::F1) + (key - Qt::Key_F1));
    return std::nullopt;
}

}  // namespace

std::uint8_t modifiers(Qt::KeyboardModifiers mods)
{
    std::uint8_t out = 0;
    if (mods & Qt::ShiftModifier)
        out |= KeyModifier::Shift;
    if (mods & Qt::AltModifier)
        out |= KeyModifier::Alt;
    if (mods & Qt::ControlModifier)
        out |= KeyModifier::Control;
    return out;
}

std::optional<KeyEvent> translate(const QKeyEvent &event)
{
    KeyEvent out;
    out.modifiers = modifiers(event.modifiers());
    const int key = event.key();
    if (key == Qt::Key_Backtab)
        out.modifiers |= KeyModifier::Shift;
    if (const auto special = specialKey(key, event.modifiers() & Qt::KeypadModifier)) {
        out.key = *special;
        return out;
    }
    if ((out.modifiers & KeyModifier::Control) && key >= 0x20 && key < 0x7F) {
        // Qt names letter keys by their capital; the control form is the same either way.
        out.text = std::string(1, char(key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key));
        return out;
    }
    const QString text = event.text();
    if (text.isEmpty())
        return std::nullopt;
    out.text = text.toStdString();
    return out;
}

}  // namespace terminal::KeyTranslation
