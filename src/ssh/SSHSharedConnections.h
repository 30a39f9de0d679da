#pragma once

#include "ssh/SSHConnectionProfile.h"

#include <QStringList>
#include <QUuid>

#include <optional>

// The shared connections (ssh's masters) opened for the profiles, known by their control
// sockets: the profile's id and a digest of its configuration name each one (see
// SSHConfigMaterializer::launchControlPath), so a master serves one form of one profile.
namespace SSHSharedConnections {

// The control sockets of the masters opened for the profile with this id, under any form of it.
QStringList controlSockets(const QUuid &id);

// Asks every master of the profile that its saved form no longer uses (one opened before its
// connection settings changed; every one when the profile is gone) to stop: it takes no new
// session and ends at once, or with the last session still running on it, which frees its
// forwarded ports for the profile's next connection. Nothing waits for the masters.
void stopOutdated(const QUuid &id, const std::optional<SSHConnectionProfile> &saved);

}  // namespace SSHSharedConnections
