#pragma once

#include "intelligence/TerminalQuickPathRecord.h"
#include "preferences/TerminalVisualSkin.h"
#include "sidebar/views/SidebarCard.h"

#include <functional>

class QMenu;
class QToolButton;
class SidebarRowButton;

// One directory of the quick-path section: a click anywhere on it opens a tab there; its menu
// opens a tab, opens the folder in the file manager, removes the directory from the lists or
// hides it for good.
class TerminalQuickPathRow : public SidebarCard
{
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const TerminalQuickPathRecord &)> open;
        std::function<void(const TerminalQuickPathRecord &)> openFolder;
        std::function<void(const TerminalQuickPathRecord &)> remove;
        std::function<void(const TerminalQuickPathRecord &)> blacklist;
    };

    TerminalQuickPathRow(const TerminalQuickPathRecord &record, TerminalVisualSkin skin, Actions actions,
                         QWidget *parent = nullptr);

    const TerminalQuickPathRecord &record() const { return m_record; }
    SidebarRowButton *openButton() const { return m_open; }
    QToolButton *menuButton() const { return m_menuButton; }
    QMenu *menu() const { return m_menu; }

private:
    TerminalQuickPathRecord m_record;
    Actions m_actions;
    SidebarRowButton *m_open = nullptr;
    QToolButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
};
