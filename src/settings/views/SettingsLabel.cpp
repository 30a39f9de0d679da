/*
 * Draws a settings text whose font comes from its style, weight and monospaced flag, and whose
 * colour comes from its tone and the current skin. The constructor, the setters and the skin
 * change signal all end in one restyling step, which sets font and palette together from the
 * stored fields.
 */
#include "settings/views/SettingsLabel.h"

#include "preferences/TerminalPreferences.h"
#include "preferences/views/TerminalSkinPalette.h"

SettingsLabel::SettingsLabel(const QString &text, TextStyle style, TerminalPreferences &preferences, Tone tone,
                             QFont::Weight weight, QWidget *parent)
    : QLabel(text, parent)
    , m_preferences(&preferences)
    , m_style(style)
    , m_weight(weight)
    , m_tone(tone)
{
    setTextFormat(Qt::PlainText);
    // The tone's colour is the window text colour whatever the parent is (a button's
    // children would otherwise draw in the button's text colour).
    setForegroundRole(QPalette::WindowText);
    connect(&preferences, &TerminalPreferences::skinChanged, this, &SettingsLabel::applyStyle);
    applyStyle();
}

void SettingsLabel::setTone(Tone tone)
{
    m_tone = tone;
    applyStyle();
}

void SettingsLabel::setMonospaced(bool monospaced)
{
    m_monospaced = monospaced;
    applyStyle();
}

QColor SettingsLabel::color(Tone tone, const TerminalPreferences &preferences)
{
    const TerminalVisualSkin skin = preferences.skin();
    const bool dark = TerminalSkin::isDark(skin);
    switch (tone) {
    case Tone::primary: return TerminalSkinPalette::text(skin);
    case Tone::secondary: return TerminalSkinPalette::secondaryText(skin);
    case Tone::tertiary: return TerminalSkinPalette::tertiaryText(skin);
    case Tone::accent: return TerminalSkin::accent(skin);
    case Tone::warning: return dark ? QColor(0xff, 0x9f, 0x0a) : QColor(0xd9, 0x73, 0x06);
    case Tone::success: return dark ? QColor(0x30, 0xd1, 0x58) : QColor(0x1f, 0x9d, 0x44);
    }
    // Reached when the value is none of the enumerators, which then reads as primary text.
    return TerminalSkinPalette::text(skin);
}

void SettingsLabel::applyStyle()
{
    // The pointer clears itself when the preferences object is destroyed; the label then keeps its
    // last font and colours.
    if (!m_preferences)
        return;
    setFont(m_monospaced ? TextStyles::monospacedFont(m_style, m_weight) : TextStyles::font(m_style, m_weight));
    // Starting from the label's present palette leaves the roles not set here as they were.
    QPalette palette = this->palette();
    const QColor ink = color(m_tone, *m_preferences);
    palette.setColor(QPalette::Active, QPalette::WindowText, ink);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, ink);
    // A disabled label takes the tertiary colour whatever its tone, so even a warning looks
    // dimmed.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, TerminalSkinPalette::tertiaryText(m_preferences->skin()));
    setPalette(palette);
}
