#pragma once

#include "ssh/SSHConnectionProfile.h"

#include <QList>
#include <QString>

// One group of the sidebar's SSH profile list: the favourites ("__favorites"), the recently
// used ("__recent"), or the profiles of one group name ("group:" and the name). Never empty.
struct SSHProfileListGroup {
    static constexpr char favoritesID[] = "__favorites";
    static constexpr char recentID[] = "__recent";
    static constexpr char namedPrefix[] = "group:";

    QString id;
    QString name;
    QList<SSHConnectionProfile> profiles;

    bool operator==(const SSHProfileListGroup &) const = default;
};
