#pragma once

#include "ssh/SSHConnectionProfile.h"

#include <QMenu>

#include <functional>

// The menu of one SSH profile row: open, favourite, clear recent use, edit, copy the
// configuration, the command or the forwards, the configuration preview, the forwards'
// addresses, the route diagnosis, and delete. Made for the row each time it is asked for.
class SSHProfileRowMenu : public QMenu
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

    SSHProfileRowMenu(const SSHConnectionProfile &profile, const Actions &actions, QWidget *parent = nullptr);

    const SSHConnectionProfile &profile() const { return m_profile; }

private:
    SSHConnectionProfile m_profile;
};
