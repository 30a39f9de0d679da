/*
 * Gives each disconnect reason its text name, its description and its answer on automatic
 * reconnecting. The text name also forms the description's lookup key, so renaming one means
 * changing the localized strings with it.
 */
#include "ssh/SSHDisconnectReasonKind.h"

#include "platform/L10n.h"

QString rawValue(SSHDisconnectReasonKind kind)
{
    // Without a default branch, compilers can warn when a new kind has no name here. The empty
    // string is left for values outside the enum.
    switch (kind) {
    case SSHDisconnectReasonKind::cleanExit: return QStringLiteral("cleanExit");
    case SSHDisconnectReasonKind::authenticationOrSecurityStopped: return QStringLiteral("authenticationOrSecurityStopped");
    case SSHDisconnectReasonKind::remoteClosedConnection: return QStringLiteral("remoteClosedConnection");
    case SSHDisconnectReasonKind::networkInterrupted: return QStringLiteral("networkInterrupted");
    case SSHDisconnectReasonKind::unknownFailure: return QStringLiteral("unknownFailure");
    case SSHDisconnectReasonKind::notConnected: return QStringLiteral("notConnected");
    }
    return {};
}

bool permitsAutomaticReconnect(SSHDisconnectReasonKind kind)
{
    // Lists the kinds that may retry, so a newly added kind does not reconnect until it is named
    // here.
    return kind == SSHDisconnectReasonKind::networkInterrupted || kind == SSHDisconnectReasonKind::unknownFailure
           || kind == SSHDisconnectReasonKind::notConnected;
}

QString localizedDescription(SSHDisconnectReasonKind kind)
{
    // cleanExit becomes "ssh.disconnect_reason.cleanExit".
    const QString key = QStringLiteral("ssh.disconnect_reason.") + rawValue(kind);
    return L10n::string(key);
}

template <>
QList<SSHDisconnectReasonKind> allCases<SSHDisconnectReasonKind>()
{
    // Kept by hand: the compiler does not notice a kind left out of this list.
    return {SSHDisconnectReasonKind::cleanExit, SSHDisconnectReasonKind::authenticationOrSecurityStopped,
            SSHDisconnectReasonKind::remoteClosedConnection, SSHDisconnectReasonKind::networkInterrupted,
            SSHDisconnectReasonKind::unknownFailure, SSHDisconnectReasonKind::notConnected};
}
