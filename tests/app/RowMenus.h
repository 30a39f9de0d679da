#pragma once

// A tab row's menu in the sidebar, used as a person uses it on the private X display
// (X11Input.h): a right click on the row opens it, the pointer moves onto the entry until the
// menu shows it highlighted, and a left click chooses it (MenuClicks.h).
#include "MainWindowFixture.h"
#include "MenuClicks.h"
#include "X11Input.h"

#include "app/views/DetachedTerminalPanelController.h"
#include "app/views/DetachedTerminalPanelManager.h"
#include "app/views/DetachedTerminalPanelWindow.h"
#include "app/views/SidebarView.h"
#include "app/views/TabRowView.h"
#include "session/TerminalSession.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QUuid>

// The row of `tab` in the sidebar's tab list; null when the list has none.
inline TabRowView *rowOf(const SidebarView *sidebar, const TerminalSession *tab)
{
    for (TabRowView *row : sidebar->expandedRows())
        if (row->tab() == tab)
            return row;
    return nullptr;
}

// The menu of the tab's row, opened with a right click on the row; null when none shows.
inline QPointer<QMenu> openRowMenu(const SidebarView *sidebar, const TerminalSession *tab)
{
    TabRowView *row = rowOf(sidebar, tab);
    if (!row) {
        ADD_FAILURE() << "the sidebar shows no row for the tab";
        return nullptr;
    }
    clickAt(row, 3);
    QPointer<QMenu> menu;
    const bool shown = waitFor([&] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    });
    EXPECT_TRUE(shown) << "a right click on the row showed no menu";
    return shown ? menu : nullptr;
}

// The entry chosen from the tab row's menu.
inline bool chooseFromRowMenu(const SidebarView *sidebar, const TerminalSession *tab, const QString &text)
{
    return chooseEntry(openRowMenu(sidebar, tab), text);
}

// The tab detached with its row's "Detach Tab" entry: its panel once the panel is on screen,
// null when none comes.
inline DetachedTerminalPanelWindow *detachThroughRowMenu(const SidebarView *sidebar, const TerminalSession *tab)
{
    if (!chooseFromRowMenu(sidebar, tab, QStringLiteral("Detach Tab")))
        return nullptr;
    DetachedTerminalPanelController *panel = nullptr;
    const QUuid id = tab->id();
    if (!waitFor([&] { return (panel = DetachedTerminalPanelManager::shared().controller(id)); })) {
        ADD_FAILURE() << "the Detach Tab entry was clicked and no panel came";
        return nullptr;
    }
    if (!QTest::qWaitForWindowExposed(panel->window())) {
        ADD_FAILURE() << "the tab's panel never showed";
        return nullptr;
    }
    return panel->window();
}
