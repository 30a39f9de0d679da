#pragma once

#include "HostedTab.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

// The item of a menu (or of one of its submenus) with the title, or none.
inline QAction *findMenuAction(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == title)
            return action;
        if (action->menu())
            if (QAction *inner = findMenuAction(action->menu(), title))
                return inner;
    }
    return nullptr;
}

// Drags across the text shown alone at the start of the first row, as a person selects it.
inline void dragAcrossFirstRow(HostedTab &tab, const QString &text)
{
    QWidget *viewport = tab.view()->viewport();
    const QSize cell = tab.view()->cellSize();
    const QPoint from(cell.width() / 4, cell.height() / 2);
    const QPoint to(int(text.size()) * cell.width() - 1, cell.height() / 2);
    const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButton button) {
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::NoButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton);
    ASSERT_EQ(tab.view()->selectedText(), text);
}
