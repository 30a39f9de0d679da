#pragma once

#include "preferences/TerminalVisualSkin.h"
#include "shortcuts/TerminalShortcut.h"
#include "sidebar/views/SidebarCard.h"

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QToolButton;
class SidebarRowButton;

// One recorded shortcut in the sidebar: a click plays it (not while a recording runs); its
// menu plays, renames or deletes it. A lock shows that it types protected input; the tooltip
// tells how many steps it has and how long it takes.
class TerminalShortcutRow : public SidebarCard
{
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const TerminalShortcut &)> play;
        std::function<void(const TerminalShortcut &)> rename;
        std::function<void(const TerminalShortcut &)> remove;
    };

    TerminalShortcutRow(const TerminalShortcut &shortcut, TerminalVisualSkin skin, Actions actions,
                        QWidget *parent = nullptr);

    const TerminalShortcut &shortcut() const { return m_shortcut; }
    SidebarRowButton *playButton() const { return m_play; }
    QToolButton *menuButton() const { return m_menuButton; }
    QMenu *menu() const { return m_menu; }
    bool showsLock() const { return m_lock != nullptr; }
    // Play is off while any tab records a shortcut.
    void setPlayEnabled(bool enabled);

    // "%d steps, %d s": the duration in whole seconds, at least 1.
    static QString tooltip(const TerminalShortcut &shortcut);

private:
    TerminalShortcut m_shortcut;
    Actions m_actions;
    SidebarRowButton *m_play = nullptr;
    QLabel *m_lock = nullptr;
    QToolButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_playAction = nullptr;
};
