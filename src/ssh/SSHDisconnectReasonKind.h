#pragma once

#include "platform/RawValue.h"

// Why an ssh connection ended, as the reconnect decision and the tab's status line need it.
enum class SSHDisconnectReasonKind {
    cleanExit,
    authenticationOrSecurityStopped,
    remoteClosedConnection,
    networkInterrupted,
    unknownFailure,
    // A network failure before the session ever came up (a refused port, a name that does not
    // resolve, a host that does not answer): nothing was interrupted.
    notConnected,
};

QString rawValue(SSHDisconnectReasonKind kind);
// Only a network failure (during the session or before it came up) or an unknown failure may
// be retried on its own.
bool permitsAutomaticReconnect(SSHDisconnectReasonKind kind);
// "ssh.disconnect_reason.<raw value>", looked up.
QString localizedDescription(SSHDisconnectReasonKind kind);

template <>
QList<SSHDisconnectReasonKind> allCases<SSHDisconnectReasonKind>();
