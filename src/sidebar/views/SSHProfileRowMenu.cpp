/*
 * Builds the menu of one profile entirely in its constructor, from the profile as it is at that
 * moment. A normalized copy decides which items appear and which are enabled, while the callbacks
 * receive the profile as it was passed in. Each item holds its own copy of its callback, and one
 * whose callback is empty does nothing when chosen.
 */
#include "sidebar/views/SSHProfileRowMenu.h"

#include "platform/Icons.h"
#include "platform/L10n.h"

SSHProfileRowMenu::SSHProfileRowMenu(const SSHConnectionProfile &profile, const Actions &actions, QWidget *parent)
    : QMenu(parent)
    , m_profile(profile)
{
    setObjectName(QStringLiteral("SSHProfileRowMenu"));
    setToolTipsVisible(true);
    const SSHConnectionProfile clean = profile.normalized();
    // Returns the item so that the caller can name or disable it. A null help leaves the tool tip
    // to Qt, which then falls back to the item's text.
    const auto add = [this](QMenu *menu, const char *symbol, const char *title, const char *help,
                            const ProfileAction &action) {
        QAction *item = menu->addAction(Icons::icon(QString::fromLatin1(symbol)), L10n::text(title));
        if (help)
            item->setToolTip(L10n::text(help));
        // The callback is captured by value: the caller's Actions may be gone long before an item
        // is chosen.
        connect(item, &QAction::triggered, this, [this, action] {
            if (action)
                action(m_profile);
        });
        return item;
    };
    // The row's own click, for the keyboard and for those who look for it here.
    add(this, "plus.rectangle.on.rectangle", "ssh.open", nullptr, actions.connect);
    if (clean.isFavorite)
        add(this, "star.slash", "ssh.favorite.remove", "ssh.favorite.remove.help", actions.toggleFavorite);
    else
        add(this, "star", "ssh.favorite.add", "ssh.favorite.add.help", actions.toggleFavorite);
    // A profile without a recorded connection has nothing to clear, so the item is left out,
    // whereas the forwards item below stays and is only disabled.
    if (clean.lastConnectedAt)
        add(this, "xmark.circle", "ssh.recent.clear", "ssh.recent.clear.help", actions.clearRecent);
    add(this, "pencil", "ssh.edit", nullptr, actions.edit);
    add(this, "doc.on.doc", "ssh.copy_config", "ssh.copy_config.help", actions.copyConfig);
    add(this, "terminal", "ssh.copy_command", "ssh.copy_command.help", actions.copyCommand);
    add(this, "doc.plaintext", "ssh.config_preview.open", "ssh.config_preview.open.help", actions.showConfigPreview)
        ->setObjectName(QStringLiteral("configPreview"));
    add(this, "arrow.left.arrow.right", "ssh.copy_port_forwards", "ssh.copy_port_forwards.help", actions.copyPortForwards)
        ->setEnabled(!clean.portForwards.isEmpty());

    QMenu *entries = addMenu(Icons::icon(QStringLiteral("link")), L10n::string(QStringLiteral("ssh.open_port_forward_entries")));
    entries->setObjectName(QStringLiteral("portForwardEntries"));
    entries->setToolTipsVisible(true);
    entries->menuAction()->setToolTip(L10n::string(QStringLiteral("ssh.open_port_forward_entries.help")));
    const QList<SSHPortForwardAccessEntry> access = clean.portForwardAccessEntries();
    // Depends on the entries rather than on the forwards themselves, so the submenu is not enabled
    // while it would open empty.
    entries->menuAction()->setEnabled(!access.isEmpty());
    for (const SSHPortForwardAccessEntry &entry : access) {
        const QString url = entry.urlString;
        // One answer settles the symbol, the title and the callback together, so an item that says
        // it opens an address does not copy it instead.
        const bool opens = entry.opensInBrowser();
        QAction *item = entries->addAction(Icons::icon(opens ? QStringLiteral("safari") : QStringLiteral("doc.on.doc")),
                                           L10n::format(opens ? "ssh.open_port_forward_entry" : "ssh.copy_port_forward_entry", url));
        const URLAction action = opens ? actions.openPortForwardEntry : actions.copyPortForwardEntry;
        connect(item, &QAction::triggered, this, [action, url] {
            if (action)
                action(url);
        });
    }
    add(this, "checklist", "ssh.diagnostic_plan.open", "ssh.diagnostic_plan.open.help", actions.showRouteDiagnostics)
        ->setObjectName(QStringLiteral("routeDiagnostics"));
    addSeparator();
    // Set apart by the separator, as the one item here that removes the profile.
    add(this, "trash", "ssh.delete", nullptr, actions.remove)->setObjectName(QStringLiteral("delete"));
}
