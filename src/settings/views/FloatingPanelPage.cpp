/*
 * Builds a page with a headline, a help text and one slider for the detached panels' opacity, from
 * 0.2 to 1.0 with a factor of 100 for its percent text.
 */
#include "settings/views/FloatingPanelPage.h"

#include "platform/L10n.h"
#include "settings/views/SliderRow.h"

FloatingPanelPage::FloatingPanelPage(TerminalPreferences &preferences, QWidget *parent)
    : SettingsPage(preferences, 12, parent)
{
    addHeadline(QStringLiteral("settings.floating_panel"));
    addHelp(QStringLiteral("settings.floating_panel.help"));
    add(new SliderRow(L10n::string(QStringLiteral("settings.floating_panel.opacity")), preferences,
                      TerminalPreferences::Property::detachedPanelOpacity, 0.2, 1.0, QStringLiteral("%.0f%%"), 100));
}
