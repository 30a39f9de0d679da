#pragma once

#include "ssh/SSHConnectionProfile.h"
#include "ssh/SSHProfilePreflightIssue.h"

#include <QList>
#include <QString>

// Finds, before a profile connects, forwards that would fight over one listener and identity
// files that ssh cannot use: missing ones, and private keys ssh refuses because other users
// may read them. Identity files are looked at on the file system as ssh looks at them.
namespace SSHProfilePreflightAnalyzer {

// "local" (local and dynamic forwards) or "remote", a blank, the bind host or "*", ":" and
// the bind port clamped to 1...65535: "local *:8080".
QString listenerKey(const SSHPortForward &forward);
// One issue per listener used more than once, in the order the listeners first repeat.
QList<SSHProfilePreflightIssue> duplicateListenerIssues(const QList<SSHPortForward> &forwards);
// True when ssh would refuse the key at `path` (tilde expanded, a link followed) because
// its owner is this user and its mode lets the group or others in. False for a path with
// a "%" token, and for one that cannot be looked at.
bool permissionsTooOpen(const QString &path);
// The identity-file issues of the profile, then of each jump host.
QList<SSHProfilePreflightIssue> identityFileIssues(const SSHConnectionProfile &profile);
// The listener issues followed by the identity-file issues, of the profile as given.
QList<SSHProfilePreflightIssue> issues(const SSHConnectionProfile &profile);

}  // namespace SSHProfilePreflightAnalyzer
