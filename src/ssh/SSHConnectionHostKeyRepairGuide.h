#pragma once

#include <QString>

#include <optional>

// How to remove the stale key of a host whose key changed: the name under which the
// known-hosts file keeps the host, the command that removes it there, and the file location
// ssh named for the conflicting key.
struct SSHConnectionHostKeyRepairGuide {
    QString knownHostsTarget;
    QString removalCommand;
    std::optional<QString> offendingLocation;

    bool operator==(const SSHConnectionHostKeyRepairGuide &) const = default;

    // The repair text: verify the new fingerprint first, then remove the old key.
    QString localizedMessage() const;
};
