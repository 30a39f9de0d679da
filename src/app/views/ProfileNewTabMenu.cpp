/*
 * Builds a tool button whose menu mirrors a profile store, with one action per profile. The
 * constructor makes the menu once and rebuild() refills it, both when the store reports a change
 * and just before the menu opens. Each action carries its own copy of a profile and hands it to
 * the workspace when chosen. Workspace and store are held as QPointers, so the button may outlive
 * either: without a store the menu is empty, without a workspace a choice does nothing.
 */
#include "app/views/ProfileNewTabMenu.h"

#include "platform/Icons.h"
#include "platform/L10n.h"
#include "preferences/TerminalProfileStore.h"
#include "session/TerminalWorkspace.h"

#include <QMenu>

ProfileNewTabMenu::ProfileNewTabMenu(TerminalWorkspace &workspace, TerminalProfileStore &store, QWidget *parent)
    : QToolButton(parent)
    , m_workspace(&workspace)
    , m_store(&store)
{
    const QString title = L10n::string(QStringLiteral("action.new_tab_with_profile"));
    setIcon(Icons::icon(QStringLiteral("rectangle.stack.badge.plus")));
    setIconSize(QSize(16, 16));
    setFixedSize(28, 28);
    setAutoRaise(true);
    setToolTip(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::NoFocus);
    setPopupMode(QToolButton::InstantPopup);
    // The menu indicator stays hidden: the button is a symbol like its neighbours.
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto *menu = new QMenu(this);
    setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, &ProfileNewTabMenu::rebuild);
    connect(&store, &TerminalProfileStore::profilesChanged, this, &ProfileNewTabMenu::rebuild);
    // Fills the menu now, so it has its items before the first signal arrives.
    rebuild();
}

void ProfileNewTabMenu::setSymbolColor(const QColor &color)
{
    setIcon(Icons::icon(QStringLiteral("rectangle.stack.badge.plus"), color));
}

// Clears before it checks the store, so a store that has gone leaves an empty menu, not a list of
// stale profiles.
void ProfileNewTabMenu::rebuild()
{
    QMenu *items = menu();
    items->clear();
    if (!m_store)
        return;
    for (const TerminalProfile &profile : m_store->profiles()) {
        QAction *item = items->addAction(profile.displayName());
        if (profile.isDefault)
            item->setIcon(Icons::icon(QStringLiteral("star.fill")));
        item->setData(profile.id);
        // The profile is captured by value: the loop's reference ends with each pass, while the
        // action lives until the next clear().
        connect(item, &QAction::triggered, this, [this, profile] {
            if (m_workspace)
                m_workspace->newTab(std::nullopt, profile);
        });
    }
}
