#pragma once

// A tab row's menu in the sidebar, used as a person uses it on the private X display
// (X11Input.h): a right click on the row opens it, the pointer moves onto the entry until the
// menu shows it highlighted, and a left click chooses it.
#include "MainWindowFixture.h"
#include "X11Input.h"

#include "app/views/DetachedTerminalPanelController.h"
#include "app/views/DetachedTerminalPanelManager.h"
#include "app/views/DetachedTerminalPanelWindow.h"
#include "app/views/SidebarView.h"
#include "app/views/TabRowView.h"
#include "session/TerminalSession.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPoint>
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

// The pointer rests on the entry and the menu shows it highlighted, as before a person's
// click. A menu takes no click where the pointer has not moved since it opened, so the
// pointer moves (a pixel either way) until the menu has seen it on the entry. False when the
// menu closed first.
inline bool pointerOntoEntry(const QPointer<QMenu> &menu, QAction *action)
{
    int moves = 0;
    const auto gone = [&] { return !menu || !menu->isVisible(); };
    return waitFor([&] {
        if (gone() || menu->activeAction() == action)
            return true;
        pointerTo(menu->mapToGlobal(menu->actionGeometry(action).center() + QPoint(++moves % 2, 0)));
        return false;
    }) && !gone();
}

// Clicks the entry with this text in the open menu once it is highlighted under the pointer;
// false (and a failure saying why) when the menu has no such entry or closed before the click.
inline bool chooseEntry(const QPointer<QMenu> &menu, const QString &text)
{
    if (!menu) {
        ADD_FAILURE() << "no menu to choose " << text.toStdString() << " from";
        return false;
    }
    QAction *entry = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == text && action->isVisible() && action->isEnabled())
            entry = action;
    if (!entry) {
        ADD_FAILURE() << "the menu has no entry " << text.toStdString();
        return false;
    }
    if (!pointerOntoEntry(menu, entry)) {
        ADD_FAILURE() << "the menu closed before its entry " << text.toStdString() << " could be clicked";
        return false;
    }
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    return true;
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
