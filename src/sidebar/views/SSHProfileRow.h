#pragma once

#include "preferences/TerminalVisualSkin.h"
#include "sidebar/views/SidebarCard.h"
#include "ssh/SSHConnectionProfile.h"

#include <functional>

class ElidedLabel;
class QLabel;
class QMenu;
class QToolButton;
class SidebarRowButton;
class SSHProfileHealthBadges;
class SSHProfilePortForwardBadge;

// One SSH profile in the sidebar: a click anywhere on it connects (a new ssh tab); it shows
// the route symbol, a star for a favourite or a clock for a recently used one, the name, the
// destination and the tags, then the health, forward and environment badges. Its menu holds
// the profile's other actions; the row's help lists the route, recent use, capabilities,
// findings and forwards.
class SSHProfileRow : public SidebarCard
{
    Q_OBJECT

public:
    using ProfileAction = std::function<void(const SSHConnectionProfile &)>;
    using URLAction = std::function<void(const QString &)>;
    struct Actions {
        ProfileAction connect;
        ProfileAction toggleFavorite;
        ProfileAction clearRecent;
        ProfileAction edit;
        ProfileAction copyConfig;
        ProfileAction copyCommand;
        ProfileAction copyPortForwards;
        URLAction openPortForwardEntry;
        URLAction copyPortForwardEntry;
        ProfileAction remove;
        ProfileAction showConfigPreview;
        ProfileAction showRouteDiagnostics;
    };

    SSHProfileRow(const SSHConnectionProfile &profile, TerminalVisualSkin skin, Actions actions,
                  QWidget *parent = nullptr);

    const SSHConnectionProfile &profile() const { return m_profile; }
    SidebarRowButton *connectButton() const { return m_connect; }
    QToolButton *menuButton() const { return m_menuButton; }
    QMenu *menu() const { return m_menu; }
    // "star.fill" for a favourite, "clock" for a recently used one, else empty.
    QString statusSymbol() const;
    QString routeSymbol() const;
    QString tagsText() const;
    SSHProfileHealthBadges *healthBadges() const { return m_health; }
    SSHProfilePortForwardBadge *portForwardBadge() const { return m_forwards; }

    // The row's help: display name, route or destination, recent use, capabilities, findings
    // and forwards, the empty ones left out.
    static QString tooltip(const SSHConnectionProfile &profile);

private:
    void buildMenu();

    SSHConnectionProfile m_profile;
    Actions m_actions;
    SidebarRowButton *m_connect = nullptr;
    QToolButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
    SSHProfileHealthBadges *m_health = nullptr;
    SSHProfilePortForwardBadge *m_forwards = nullptr;
};
