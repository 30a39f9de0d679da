/*
 * Answers which characters a key types by looking them up in XKB keymaps. A keymap is compiled
 * from layout names or read from the X server's core keyboard, and each object owns the context
 * and keymap it was built with. The display's keymap is kept in function statics: a native event
 * filter raises a flag when the server announces a change, and the next request reads the keymap
 * again. The US keymap is made at first use and kept apart from the user's.
 */
#include "view/KeyboardLayout.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>


namespace terminal {

namespace {

// Control codes and DEL count as no character: 0x0D becomes 0, while 0xA0 passes unchanged.
char32_t printable(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) ? 0 : c;
}

char32_t levelCharacter(xkb_keymap *keymap, xkb_keycode_t keycode, xkb_layout_index_t layout, xkb_level_index_t level)
{
    const xkb_keysym_t *syms = nullptr;
    // Only a level with exactly one keysym gives a character; for none or several the answer is 0,
    // and syms is not read.
    if (xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, level, &syms) != 1)
        return 0;
    return printable(xkb_keysym_to_utf32(syms[0]));
}

// Notes when the X server announces a new keymap (setxkbmap, a desktop applying its keyboard
// settings), which Qt takes in without telling widgets. Qt's own connection already asks the
// server for these events.
class X11KeymapWatcher : public QAbstractNativeEventFilter {
public:
    explicit X11KeymapWatcher(std::uint8_t xkbEventBase)
        : m_xkbEventBase(xkbEventBase)
    {
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The byte after the response type says which keyboard event it is (xcb's xkb.h cannot
        // be included from C++: it names a member "explicit").
        constexpr std::uint8_t newKeyboardNotify = 0, mapNotify = 1;
        // The top bit of the response type marks an event another client sent, so it is masked
        // off: 0xD5 and 0x55 are the same type.
        if ((event->response_type & 0x7F) == m_xkbEventBase && (event->pad0 == newKeyboardNotify || event->pad0 == mapNotify))
            changed = true;
        // False lets the event travel on to Qt, which has to take in the new keymap too.
        return false;
    }

    bool changed = false;

private:
    std::uint8_t m_xkbEventBase;
};

}  // namespace

// Takes over the caller's references to both objects; the destructor drops them.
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

std::shared_ptr<const KeyboardLayout> KeyboardLayout::display()
{
    static std::shared_ptr<const KeyboardLayout> layout;
    static std::unique_ptr<X11KeymapWatcher> watcher;
    static bool read = false;
    // A null result is kept like any other, so a failed first read is not repeated at every key
    // press.
    if (read && !(watcher && watcher->changed))
        return layout;
    std::uint8_t xkbEventBase = 0;
    layout = fromX11Display(xkbEventBase);
    read = true;
    // The watcher is made once, after the first successful read, because that read supplies the
    // event base. Later reads only lower its flag.
    if (watcher) {
        watcher->changed = false;
    } else if (layout && qGuiApp) {
        watcher = std::make_unique<X11KeymapWatcher>(xkbEventBase);
        qGuiApp->installNativeEventFilter(watcher.get());
    }
    return layout;
}

std::unique_ptr<KeyboardLayout> KeyboardLayout::fromX11Display(std::uint8_t &xkbEventBase)
{
#if QT_CONFIG(xcb)
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    xcb_connection_t *connection = x11->connection();
    // The extension has to be set up on the connection before the device and keymap calls below
    // can use it; this also fills in the event base.
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &xkbEventBase, nullptr))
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
    (void)xkbEventBase;
    return nullptr;
#endif
}

KeyboardLayout::Characters KeyboardLayout::characters(std::uint32_t keycode, std::uint32_t layoutIndex) const
{
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(m_keymap, keycode);
    if (layouts == 0)
        return {};
    // The check above keeps this from dividing by zero. With two layouts, index 3 gives 3 % 2 = 1;
    // a key with a single layout uses it whatever the index.
    const xkb_layout_index_t layout = layoutIndex % layouts;
    // Level 2 is Shift's level for every key type that types characters (letters, digits,
    // punctuation); the keypad's second level is Num Lock's, and it is not asked for here.
    return {levelCharacter(m_keymap, keycode, layout, 0), levelCharacter(m_keymap, keycode, layout, 1)};
}

const KeyboardLayout *KeyboardLayout::us()
{
    // Initialised once even when threads race for it; a failed compile stays null, so callers have
    // to check.
    static const std::unique_ptr<KeyboardLayout> layout = fromNames("us");
    return layout.get();
}

char32_t KeyboardLayout::usBaseKey(std::uint32_t keycode)
{
    const KeyboardLayout *layout = us();
    return layout ? layout->characters(keycode).unshifted : 0;
}

}  // namespace terminal
