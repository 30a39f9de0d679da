/*
 * Fills the grid from allCases, so the tiles follow the skin enumeration and its order; each tile
 * reads and writes the choice itself, and the page holds no selection.
 */
#include "settings/views/SkinPage.h"

#include "preferences/TerminalPreferences.h"
#include "settings/views/AdaptiveTileGrid.h"
#include "settings/views/SkinChoiceView.h"

SkinPage::SkinPage(TerminalPreferences &preferences, QWidget *parent)
    : SettingsPage(preferences, 10, parent)
    , m_grid(new AdaptiveTileGrid(150, 10))
{
    setObjectName(TerminalPreferences::key(TerminalPreferences::Property::skin));
    addHeadline(QStringLiteral("settings.skin"));
    for (const TerminalVisualSkin skin : allCases<TerminalVisualSkin>())
        m_grid->addTile(new SkinChoiceView(skin, preferences));
    add(m_grid);
}
