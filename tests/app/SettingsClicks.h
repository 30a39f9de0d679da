#pragma once

// The settings window used as a person uses it, for the suites on a private X display
// (X11Input.h): pages chosen and tiles clicked once the pointer rests on them.
#include "MainWindowFixture.h"
#include "X11Input.h"

#include "preferences/TerminalPreferences.h"
#include "settings/views/SettingsSidebar.h"
#include "settings/views/SettingsTabRow.h"
#include "settings/views/SettingsView.h"
#include "settings/views/SettingsWindow.h"
#include "settings/views/SettingsWindowOpener.h"
#include "settings/views/SkinChoiceView.h"

#include <QScrollArea>

inline bool settingsShown() { return SettingsWindowOpener::window() && SettingsWindowOpener::window()->isVisible(); }

// A skin chosen with a click on its tile on the open settings window's appearance page.
inline void chooseSkinInSettings(TerminalPreferences &preferences, TerminalVisualSkin skin)
{
    ASSERT_TRUE(settingsShown());
    SettingsView *view = SettingsWindowOpener::window()->view();
    for (SettingsTabRow *row : view->sidebar()->rows())
        if (row->tab() == SettingsTab::appearance)
            clickAt(row);
    ASSERT_TRUE(waitFor([&] { return view->currentPage() == view->page(SettingsTab::appearance); }));
    auto *tile = view->page(SettingsTab::appearance)->findChild<SkinChoiceView *>(rawValue(skin));
    ASSERT_NE(tile, nullptr);
    // A page made on its first visit is laid out a moment later: it scrolls once it is.
    ASSERT_TRUE(waitFor([&] {
        view->pageScrollArea(SettingsTab::appearance)->ensureWidgetVisible(tile);
        return tile->visibleRegion().contains(tile->rect().center());
    }));
    clickAt(tile);
    ASSERT_TRUE(waitFor([&] { return preferences.skin() == skin; }));
}
