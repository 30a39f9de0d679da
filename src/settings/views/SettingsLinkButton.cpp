/*
 * Shows a flat push button in caption text whose colour follows the skin's accent, set once at
 * construction and again at each skin change.
 */
#include "settings/views/SettingsLinkButton.h"

#include "preferences/TerminalPreferences.h"
#include "preferences/views/TextStyle.h"

SettingsLinkButton::SettingsLinkButton(const QString &title, TerminalPreferences &preferences, QWidget *parent)
    : QPushButton(title, parent)
    , m_preferences(preferences)
{
    setFlat(true);
    // Inside a dialog, a push button would otherwise become a candidate for the Return key.
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    setFont(TextStyles::font(TextStyle::caption));
    connect(&preferences, &TerminalPreferences::skinChanged, this, &SettingsLinkButton::applySkin);
    applySkin();
}

void SettingsLinkButton::applySkin()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::ButtonText, TerminalSkin::accent(m_preferences.skin()));
    setPalette(palette);
}
