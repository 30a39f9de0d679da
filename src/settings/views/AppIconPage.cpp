/*
 * Fills the page with a headline, a help text and a grid holding one tile per icon choice; the
 * tiles handle clicks and repainting themselves, so the page needs no connections.
 */
#include "settings/views/AppIconPage.h"

#include "preferences/TerminalPreferences.h"
#include "settings/views/AdaptiveTileGrid.h"
#include "settings/views/AppIconChoiceView.h"

AppIconPage::AppIconPage(TerminalPreferences &preferences, QWidget *parent)
    : SettingsPage(preferences, 10, parent)
    , m_grid(new AdaptiveTileGrid(132, 10))
{
    setObjectName(TerminalPreferences::key(TerminalPreferences::Property::appIcon));
    addHeadline(QStringLiteral("settings.app_icon"));
    addHelp(QStringLiteral("settings.app_icon.footer"));
    for (const AppIconChoice choice : allCases<AppIconChoice>())
        m_grid->addTile(new AppIconChoiceView(choice, preferences));
    add(m_grid);
}
