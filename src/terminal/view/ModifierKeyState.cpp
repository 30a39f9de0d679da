#include "view/ModifierKeyState.h"

namespace terminal {

namespace {

bool isModifierKey(Key key)
{
    return key >= Key::LeftShift && key <= Key::IsoLevel5Shift;
}

std::uint16_t keyBit(Key key)
{
    return std::uint16_t(1u << (int(key) - int(Key::LeftShift)));
}

// The modifier a left or right modifier key stands for (the ISO level shifts have none).
std::uint8_t modifierOf(Key key)
{
    switch (key) {
    case Key::LeftShift:
    case Key::RightShift: return KeyModifier::Shift;
    case Key::LeftControl:
    case Key::RightControl: return KeyModifier::Control;
    case Key::LeftAlt:
    case Key::RightAlt: return KeyModifier::Alt;
    case Key::LeftSuper:
    case Key::RightSuper: return KeyModifier::Super;
    case Key::LeftHyper:
    case Key::RightHyper: return KeyModifier::Hyper;
    case Key::LeftMeta:
    case Key::RightMeta: return KeyModifier::Meta;
    default: return 0;
    }
}

// A lock goes on when its key goes down and off when the key comes up after the press that
// found it on, which is how XKB locks behave.
void applyLock(KeyEvent &event, std::uint8_t bit, bool &turnedOn)
{
    if (event.action == KeyAction::Press) {
        turnedOn = !(event.modifiers & bit);
        event.modifiers |= bit;
    } else if (event.action == KeyAction::Release) {
        event.modifiers = turnedOn ? event.modifiers | bit : event.modifiers & ~bit;
    } else {
        event.modifiers |= bit;
    }
}

}  // namespace

void ModifierKeyState::apply(KeyEvent &event)
{
    if (event.key == Key::CapsLock)
        applyLock(event, KeyModifier::CapsLock, m_capsLockTurnedOn);
    else if (event.key == Key::NumLock)
        applyLock(event, KeyModifier::NumLock, m_numLockTurnedOn);

    const std::uint8_t own = isModifierKey(event.key) ? modifierOf(event.key) : 0;
    if (isModifierKey(event.key)) {
        if (event.action == KeyAction::Release)
            m_held &= ~keyBit(event.key);
        else
            m_held |= keyBit(event.key);
    }
    std::uint8_t fromHeld = 0;
    for (Key key = Key::LeftShift; key <= Key::RightMeta; key = Key(int(key) + 1))
        if (m_held & keyBit(key))
            fromHeld |= modifierOf(key);
    // The window system knows the other modifiers better (a key held when focus came in is
    // not in m_held), except Hyper and Meta, which it does not report.
    event.modifiers |= fromHeld & (KeyModifier::Hyper | KeyModifier::Meta);
    if (own != 0)
        event.modifiers = (event.modifiers & ~own) | (fromHeld & own);
}

void ModifierKeyState::clear()
{
    m_held = 0;
}

}  // namespace terminal
