#include "view/KeyTranslation.h"

#include "view/KeyboardLayout.h"

#include <QKeyEvent>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace terminal::KeyTranslation {

namespace {

// The X11 core state bits that Qt passes on as a key event's native modifiers (Wayland
// compositors send XKB's modifier indices, which are the same for these): Caps Lock is the
// Lock modifier and Num Lock is Mod2 in every standard keymap; bits 13-14 hold the layout.
constexpr quint32 nativeLockMask = 1u << 1;
constexpr quint32 nativeNumLockMask = 1u << 4;
constexpr int nativeLayoutShift = 13;

// Right-hand modifier keys by XKB key code, for events that carry no keysym.
bool isRightHandKey(quint32 keycode)
{
    constexpr quint32 rightShift = 62, rightControl = 105, rightAlt = 108, rightSuper = 134;
    return keycode == rightShift || keycode == rightControl || keycode == rightAlt || keycode == rightSuper;
}

std::optional<Key> modifierKey(const QKeyEvent &event)
{
    // The keysym says which side the key is on; the Qt key alone does not.
    switch (event.nativeVirtualKey()) {
    case XKB_KEY_Shift_L: return Key::LeftShift;
    case XKB_KEY_Shift_R: return Key::RightShift;
    case XKB_KEY_Control_L: return Key::LeftControl;
    case XKB_KEY_Control_R: return Key::RightControl;
    case XKB_KEY_Alt_L: return Key::LeftAlt;
    case XKB_KEY_Alt_R: return Key::RightAlt;
    case XKB_KEY_Super_L: return Key::LeftSuper;
    case XKB_KEY_Super_R: return Key::RightSuper;
    case XKB_KEY_Hyper_L: return Key::LeftHyper;
    case XKB_KEY_Hyper_R: return Key::RightHyper;
    case XKB_KEY_Meta_L: return Key::LeftMeta;
    case XKB_KEY_Meta_R: return Key::RightMeta;
    case XKB_KEY_ISO_Level3_Shift: return Key::IsoLevel3Shift;
    case XKB_KEY_ISO_Level5_Shift: return Key::IsoLevel5Shift;
    case XKB_KEY_Caps_Lock: return Key::CapsLock;
    case XKB_KEY_Num_Lock: return Key::NumLock;
    default: break;
    }
    const bool right = isRightHandKey(event.nativeScanCode());
    switch (event.key()) {
    case Qt::Key_Shift: return right ? Key::RightShift : Key::LeftShift;
    case Qt::Key_Control: return right ? Key::RightControl : Key::LeftControl;
    case Qt::Key_Alt: return right ? Key::RightAlt : Key::LeftAlt;
    case Qt::Key_Meta: return right ? Key::RightMeta : Key::LeftMeta;
    case Qt::Key_Super_L: return Key::LeftSuper;
    case Qt::Key_Super_R: return Key::RightSuper;
    case Qt::Key_Hyper_L: return Key::LeftHyper;
    case Qt::Key_Hyper_R: return Key::RightHyper;
    case Qt::Key_AltGr: return Key::IsoLevel3Shift;
    case Qt::Key_CapsLock: return Key::CapsLock;
    case Qt::Key_NumLock: return Key::NumLock;
    default: return std::nullopt;
    }
}

// Keys that only the kitty keyboard protocol sends.
std::optional<Key> extraKey(int key)
{
    switch (key) {
    case Qt::Key_ScrollLock: return Key::ScrollLock;
    case Qt::Key_Print: return Key::PrintScreen;
    case Qt::Key_Pause: return Key::Pause;
    case Qt::Key_Menu: return Key::Menu;
    case Qt::Key_MediaPlay: return Key::MediaPlay;
    case Qt::Key_MediaPause: return Key::MediaPause;
    case Qt::Key_MediaTogglePlayPause: return Key::MediaPlayPause;
    case Qt::Key_MediaStop: return Key::MediaStop;
    case Qt::Key_AudioForward: return Key::MediaFastForward;
    case Qt::Key_AudioRewind: return Key::MediaRewind;
    case Qt::Key_MediaNext: return Key::MediaTrackNext;
    case Qt::Key_MediaPrevious: return Key::MediaTrackPrevious;
    case Qt::Key_MediaRecord: return Key::MediaRecord;
    case Qt::Key_VolumeDown: return Key::LowerVolume;
    case Qt::Key_VolumeUp: return Key::RaiseVolume;
    case Qt::Key_VolumeMute: return Key::MuteVolume;
    default: break;
    }
    if (key >= Qt::Key_F13 && key <= Qt::Key_F35)
        return Key(int(Key::F13) + (key - Qt::Key_F13));
    return std::nullopt;
}

char32_t singleCodePoint(const QString &text)
{
    const QList<uint> points = text.toUcs4();
    return points.size() == 1 ? char32_t(points.front()) : 0;
}

// The unshifted and shifted characters of a character key: from the user's keymap, or else
// the US one, where the character typed is one of the key's two levels there (not AltGr's or a
// compose result); otherwise from the character's case, which tells them apart for letters of
// every script.
void describeCharacterKey(KeyEvent &out, const QKeyEvent &event, const KeyboardLayout *layout)
{
    const quint32 keycode = event.nativeScanCode();
    const char32_t typed = singleCodePoint(event.text());
    const char32_t shown = singleCodePoint(QString::fromStdString(out.text));
    if (keycode != 0) {
        out.baseLayoutKey = KeyboardLayout::usBaseKey(keycode);
        // With Ctrl the text is a control code (or nothing): the user's keymap is trusted then;
        // the US one only where the key Qt named is one of its characters.
        const bool control = typed < 0x20 || typed == 0x7F;
        const quint32 layoutIndex = (event.nativeModifiers() >> nativeLayoutShift) & 3;
        for (const KeyboardLayout *candidate : {layout, KeyboardLayout::us()}) {
            if (!candidate)
                continue;
            const KeyboardLayout::Characters characters = candidate->characters(keycode, candidate == layout ? layoutIndex : 0);
            const char32_t compared = control ? shown : typed;
            const bool matches = compared == characters.unshifted || compared == characters.shifted;
            if (characters.unshifted != 0 && ((control && candidate == layout) || matches)) {
                out.unshiftedKey = characters.unshifted;
                out.shiftedKey = characters.shifted;
                return;
            }
        }
    }
    if (shown == 0)
        return;
    const char32_t lower = QChar::toLower(shown), upper = QChar::toUpper(shown);
    out.unshiftedKey = lower;
    out.shiftedKey = upper != lower ? upper : 0;
}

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
        // Num Lock off: the keypad's editing keys.
        case Qt::Key_Left: return Key::KeypadLeft;
        case Qt::Key_Right: return Key::KeypadRight;
        case Qt::Key_Up: return Key::KeypadUp;
        case Qt::Key_Down: return Key::KeypadDown;
        case Qt::Key_PageUp: return Key::KeypadPageUp;
        case Qt::Key_PageDown: return Key::KeypadPageDown;
        case Qt::Key_Home: return Key::KeypadHome;
        case Qt::Key_End: return Key::KeypadEnd;
        case Qt::Key_Insert: return Key::KeypadInsert;
        case Qt::Key_Delete: return Key::KeypadDelete;
        case Qt::Key_Clear: return Key::KeypadBegin;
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

std::optional<KeyEvent> translate(const QKeyEvent &event, const KeyboardLayout *layout)
{
    KeyEvent out;
    out.modifiers = modifiers(event.modifiers());
    if (event.modifiers() & Qt::MetaModifier)
        out.modifiers |= KeyModifier::Super;
    if (event.nativeModifiers() & nativeLockMask)
        out.modifiers |= KeyModifier::CapsLock;
    if (event.nativeModifiers() & nativeNumLockMask)
        out.modifiers |= KeyModifier::NumLock;
    const int key = event.key();
    if (key == Qt::Key_Backtab)
        out.modifiers |= KeyModifier::Shift;
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    if (const auto special = specialKey(key, keypad)) {
        out.key = *special;
        return out;
    }
    if (const auto special = modifierKey(event)) {
        out.key = *special;
        return out;
    }
    if (const auto special = extraKey(key)) {
        out.key = *special;
        return out;
    }
    if ((out.modifiers & KeyModifier::Control) && key >= 0x20 && key < 0x7F) {
        // Qt names letter keys by their capital; the control form is the same either way.
        out.text = std::string(1, char(key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key));
    } else {
        const QString text = event.text();
        if (text.isEmpty())
            return std::nullopt;
        out.text = text.toStdString();
    }
    if (keypad)
        out.keypad = true;
    else
        describeCharacterKey(out, event, layout);
    return out;
}

}  // namespace terminal::KeyTranslation
