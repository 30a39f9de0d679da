#pragma once

#include "platform/RawValue.h"

// A known failure that ssh's own output shows; a tab shows its title, summary and suggestion.
enum class SSHConnectionIssueKind {
    permissionDenied,
    hostKeyVerificationFailed,
    connectionTimedOut,
    connectionRefused,
    tooManyAuthenticationFailures,
    portForwardFailure,
    // A host name of the route that does not resolve.
    hostNameNotResolved,
    // The server's host key is not recorded yet and nobody accepted it (no terminal to ask,
    // strict checking, or the user said no); a changed key is hostKeyVerificationFailed.
    hostKeyUnknown,
};

QString rawValue(SSHConnectionIssueKind kind);
// Refused logins and host keys not verified: trying again cannot help until the user acts.
bool isAuthenticationOrSecurityFailure(SSHConnectionIssueKind kind);
// "ssh.diagnostic.<raw value>.title", ".summary" and ".suggestion", looked up.
QString localizedTitle(SSHConnectionIssueKind kind);
QString localizedSummary(SSHConnectionIssueKind kind);
QString localizedSuggestion(SSHConnectionIssueKind kind);

template <>
QList<SSHConnectionIssueKind> allCases<SSHConnectionIssueKind>();
