#pragma once

#include "preferences/TerminalProfile.h"
#include "preferences/TerminalVisualSkin.h"
#include "sidebar/views/SidebarCard.h"

#include <functional>

class ElidedLabel;
class QLabel;
class QMenu;
class QToolButton;
class SidebarRowButton;

// One local profile in the sidebar: a click anywhere on it opens a tab with the profile; its
// menu opens a tab, makes the profile the default, edits or deletes it. The default profile
// carries a yellow star, and its menu offers neither making it the default nor deleting it.
class TerminalProfileRow : public SidebarCard
{
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const TerminalProfile &)> open;
        std::function<void(const TerminalProfile &)> setDefault;
        std::function<void(const TerminalProfile &)> edit;
        std::function<void(const TerminalProfile &)> remove;
    };

    TerminalProfileRow(const TerminalProfile &profile, TerminalVisualSkin skin, Actions actions,
                       QWidget *parent = nullptr);

    const TerminalProfile &profile() const { return m_profile; }
    SidebarRowButton *openButton() const { return m_open; }
    QToolButton *menuButton() const { return m_menuButton; }
    QMenu *menu() const { return m_menu; }
    QString subtitle() const;
    QString symbolName() const;

    // "zsh · git": the shell kind's and the prompt style's titles.
    static QString subtitle(const TerminalProfile &profile);

private:
    TerminalProfile m_profile;
    Actions m_actions;
    SidebarRowButton *m_open = nullptr;
    ElidedLabel *m_name = nullptr;
    ElidedLabel *m_detail = nullptr;
    QToolButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
};
