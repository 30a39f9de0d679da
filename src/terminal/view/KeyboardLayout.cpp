#include "view/KeyboardLayout.h"

#include <QGuiApplication>

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>


namespace terminal {

namespace {

char32_t printable(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) ? 0 : c;
}

char32_t levelCharacter(xkb_keymap *keymap, xkb_keycode_t keycode, xkb_layout_index_t layout, xkb_level_index_t level)
{
    const xkb_keysym_t *syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, level, &syms) != 1)
        return 0;
    return printable(xkb_keysym_to_utf32(syms[0]));
}

}  // namespace

KeyboardLayout::KeyboardLayout(xkb_context *context, xkb_keymap *keymap)
    : m_context(context)
    , m_keymap(keymap)
{
}

KeyboardLayout::~KeyboardLayout()
{
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_context);
}

std::unique_ptr<KeyboardLayout> KeyboardLayout::fromNames(const char *layout, const char *variant)
{
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!context)
        return nullptr;
    const xkb_rule_names names {"evdev", "pc105", layout, variant, ""};
    xkb_keymap *keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        xkb_context_unref(context);
        return nullptr;
    }
    return std::unique_ptr<KeyboardLayout>(new KeyboardLayout(context, keymap));
}

std::unique_ptr<KeyboardLayout> KeyboardLayout::fromX11Display()
{
#if QT_CONFIG(xcb)
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    xcb_connection_t *connection = x11->connection();
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return nullptr;
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0)
        return nullptr;
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (!context)
        return nullptr;
    xkb_keymap *keymap = xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        xkb_context_unref(context);
        return nullptr;
    }
    return std::unique_ptr<KeyboardLayout>(new KeyboardLayout(context, keymap));
#else
    return nullptr;
#endif
}

KeyboardLayout::Characters KeyboardLayout::characters(std::uint32_t keycode, std::uint32_t layoutIndex) const
{
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(m_keymap, keycode);
    if (layouts == 0)
        return {};
    const xkb_layout_index_t layout = layoutIndex % layouts;
    // Level 2 is Shift's level for every key type that types characters (letters, digits,
    // punctuation); the keypad's second level is Num Lock's, and it is not asked for here.
    return {levelCharacter(m_keymap, keycode, layout, 0), levelCharacter(m_keymap, keycode, layout, 1)};
}

const KeyboardLayout *KeyboardLayout::us()
{
    static const std::unique_ptr<KeyboardLayout> layout = fromNames("us");
    return layout.get();
}

char32_t KeyboardLayout::usBaseKey(std::uint32_t keycode)
{
    const KeyboardLayout *layout = us();
    return layout ? layout->characters(keycode).unshifted : 0;
}

}  // namespace terminal
