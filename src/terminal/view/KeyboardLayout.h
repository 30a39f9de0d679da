#pragma once

#include <cstdint>
#include <memory>

struct xkb_context;
struct xkb_keymap;

namespace terminal {

// What the keys of a keyboard type, looked up by XKB key code (the Linux input scan code plus
// 8, as the X server and Wayland compositors report keys): a key's character without and with
// Shift in one layout of a keymap. The user's keymap is read from the X server; keymaps can
// also be compiled from layout names, as the US layout that programs match shortcuts by is.
class KeyboardLayout {
public:
    struct Characters {
        char32_t unshifted = 0;  // 0: the key types no character at that level
        char32_t shifted = 0;
    };

    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout &) = delete;
    KeyboardLayout &operator=(const KeyboardLayout &) = delete;

    // Nothing when the keymap cannot be compiled (no such layout, no XKB data).
    static std::unique_ptr<KeyboardLayout> fromNames(const char *layout, const char *variant = "");
    // The keyboard of the X server the application shows on, read when first asked for and
    // again after the server announces a new keymap; nothing on other platforms.
    static std::shared_ptr<const KeyboardLayout> display();

    // `layoutIndex`: which of the keymap's layouts is active (X11 keeps it in bits 13-14 of a
    // key event's state); past the key's own layouts it wraps.
    Characters characters(std::uint32_t keycode, std::uint32_t layoutIndex = 0) const;

    // The US PC-101 layout, compiled once (nothing when no XKB data is installed).
    static const KeyboardLayout *us();
    // The character the key types without Shift on a US PC-101 keyboard (0 for keys that type
    // none, or when no XKB data is installed).
    static char32_t usBaseKey(std::uint32_t keycode);

private:
    KeyboardLayout(xkb_context *context, xkb_keymap *keymap);
    // `xkbEventBase`: where the server numbers its keyboard events, to hear of new keymaps.
    static std::unique_ptr<KeyboardLayout> fromX11Display(std::uint8_t &xkbEventBase);

    xkb_context *m_context;
    xkb_keymap *m_keymap;
};

}  // namespace terminal
