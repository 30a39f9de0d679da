#pragma once

// Menus used with the pointer on the private X display (X11Input.h), as a person uses them: a
// menu bar's menu opens with a click on its title, the pointer moves onto an entry until the
// menu shows it highlighted, and a left click chooses it.
#include "X11Input.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTest>

#include <algorithm>

inline constexpr int menuPatience = 60000;

// The last visible entry among `actions` with this text that `usable` accepts; null when none.
inline QAction *entryNamed(const QList<QAction *> &actions, const QString &text, bool (*usable)(const QAction *))
{
    const auto found = std::find_if(actions.crbegin(), actions.crend(), [&](const QAction *action) {
        return action->text() == text && action->isVisible() && usable(action);
    });
    return found == actions.crend() ? nullptr : *found;
}

// The pointer rests on the entry and the menu shows it highlighted, as before a person's
// click. A menu takes no click where the pointer has not moved since it opened, so the
// pointer moves (a pixel either way) until the menu has seen it on the entry. False when the
// menu closed first.
inline bool pointerOntoEntry(const QPointer<QMenu> &menu, QAction *action)
{
    int moves = 0;
    const auto gone = [&] { return !menu || !menu->isVisible(); };
    return QTest::qWaitFor(
               [&] {
                   if (gone() || menu->activeAction() == action)
                       return true;
                   pointerTo(menu->mapToGlobal(menu->actionGeometry(action).center() + QPoint(++moves % 2, 0)));
                   return false;
               },
               menuPatience)
        && !gone();
}

// Clicks the entry with this text in the open menu once it is highlighted under the pointer;
// false (and a failure saying why) when the menu has no such entry or closed before the click.
inline bool chooseEntry(const QPointer<QMenu> &menu, const QString &text)
{
    if (!menu) {
        ADD_FAILURE() << "no menu to choose " << text.toStdString() << " from";
        return false;
    }
    QAction *entry = entryNamed(menu->actions(), text, [](const QAction *action) { return action->isEnabled(); });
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

// The menu bar's menu with this title, opened with a click on the title once the bar shows it
// highlighted under the pointer; null (and a failure saying why) when the bar has no such menu
// or it does not open.
inline QPointer<QMenu> openBarMenu(QMenuBar *bar, const QString &title)
{
    QAction *entry = entryNamed(bar->actions(), title, [](const QAction *action) { return action->menu() != nullptr; });
    if (!entry) {
        ADD_FAILURE() << "the menu bar has no menu " << title.toStdString();
        return nullptr;
    }
    int moves = 0;
    const bool highlighted = QTest::qWaitFor(
        [&] {
            settleLayouts();
            if (bar->activeAction() == entry)
                return true;
            pointerTo(bar->mapToGlobal(bar->actionGeometry(entry).center() + QPoint(++moves % 2, 0)));
            return false;
        },
        menuPatience);
    if (!highlighted) {
        ADD_FAILURE() << "the menu bar never showed " << title.toStdString() << " highlighted under the pointer";
        return nullptr;
    }
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    QPointer<QMenu> menu = entry->menu();
    if (!QTest::qWaitFor([&] { return menu && menu->isVisible(); }, menuPatience)) {
        ADD_FAILURE() << "a click on " << title.toStdString() << " in the menu bar opened no menu";
        return nullptr;
    }
    return menu;
}
