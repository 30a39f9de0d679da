#pragma once

#include "platform/L10n.h"
#include "sidebar/SSHProfileListModel.h"
#include "sidebar/views/SSHProfileListView.h"
#include "sidebar/views/SSHProfilesSection.h"

#include <QCoreApplication>
#include <QMenu>
#include <QTest>

// The SSH profile list used as a person does: rows clicked where they are drawn, a row's menu
// opened with a click on its "ellipsis" and an entry chosen from the keyboard.
namespace SSHProfileListClicks {

// The list's row of the profile with this name, or -1 while it shows none.
inline int rowOf(const SSHProfilesSection &section, const QString &name)
{
    const QList<SSHProfileListModel::Row> &rows = section.listModel().rows();
    for (int index = 0; index < rows.size(); ++index)
        if (rows.at(index).profile && rows.at(index).profile->name == name)
            return index;
    return -1;
}

// Whether the row is drawn where a click can reach it (a list just shown takes its size a
// moment later).
inline bool isLaidOut(const SSHProfilesSection &section, int row)
{
    const SSHProfileListView *list = section.listView();
    return row >= 0 && list->isVisible() && list->viewport()->rect().contains(list->rowRect(row));
}

inline bool waitForRow(const SSHProfilesSection &section, const QString &name, int patience)
{
    return QTest::qWaitFor([&] { return isLaidOut(section, rowOf(section, name)); }, patience);
}

inline void clickRow(const SSHProfilesSection &section, int row)
{
    (void)QTest::qWaitFor([&] { return isLaidOut(section, row); });
    QTest::mouseClick(section.listView()->viewport(), Qt::LeftButton, {}, section.listView()->rowRect(row).center());
}

// The menu of the named profile's row, open; null when the row or its menu never showed.
inline QMenu *openMenu(const SSHProfilesSection &section, const QString &name, int patience)
{
    if (!waitForRow(section, name, patience))
        return nullptr;
    SSHProfileListView *list = section.listView();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->menuButtonRect(rowOf(section, name)).center());
    return QTest::qWaitFor([&] { return section.rowMenu() && section.rowMenu()->isVisible(); }, patience) ? section.rowMenu()
                                                                                                            : nullptr;
}

inline QAction *entry(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

inline void close(QMenu *menu)
{
    QTest::keyClick(menu, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opens the row's menu and chooses the entry titled by `key` with the arrows' Return; false
// when the menu or the entry is missing.
inline bool choose(const SSHProfilesSection &section, const QString &name, const char *key, int patience)
{
    QMenu *menu = openMenu(section, name, patience);
    QAction *chosen = menu ? entry(menu, L10n::text(key)) : nullptr;
    if (!chosen)
        return false;
    menu->setActiveAction(chosen);
    QTest::keyClick(menu, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

}  // namespace SSHProfileListClicks
