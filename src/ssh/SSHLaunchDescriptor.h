#pragma once

#include <QString>
#include <QStringList>

// How an SSH tab starts: the ssh client with "-tt", "-F", the profile's configuration file
// and its target alias, and the commands typed once the session is up.
struct SSHLaunchDescriptor {
    QString executable;
    QStringList args;
    QString configPath;
    QStringList startupCommands;

    bool operator==(const SSHLaunchDescriptor &) const = default;
};
