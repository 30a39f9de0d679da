#pragma once

#include "ssh/SSHConnectionProfile.h"

class UserDefaults;

// The profiles whose host ran a program of its own in place of the launcher on ssh's command
// line (a forced command, a menu, a restricted shell): they connect without it until the
// profile is edited. Kept in the user defaults, with a digest of the profile as it was: any
// change to it but the bookkeeping of connections (the last connection, the count, the
// favourite mark) makes the note void.
namespace RemoteShellIntegrationRefusals {

bool isRefused(const SSHConnectionProfile &profile, UserDefaults &defaults);
void remember(const SSHConnectionProfile &profile, UserDefaults &defaults);

}  // namespace RemoteShellIntegrationRefusals
