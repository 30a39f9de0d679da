/*
 * Gives the user a localized text for each reason a tunnel is refused on a tab, looked up by key
 * on every call.
 */
#include "tunnel/SessionTunnelStartError.h"

#include "platform/L10n.h"

QString localizedDescription(SessionTunnelStartError error)
{
    switch (error) {
    case SessionTunnelStartError::processUnavailable:
        return L10n::string(QStringLiteral("session_tunnel.error.process_unavailable"));
    case SessionTunnelStartError::tunnelAlreadyActive:
        return L10n::string(QStringLiteral("session_tunnel.error.already_active"));
    case SessionTunnelStartError::fileTransferActive:
        return L10n::string(QStringLiteral("session_tunnel.error.file_transfer_active"));
    case SessionTunnelStartError::terminalBusy:
        return L10n::string(QStringLiteral("session_tunnel.error.terminal_busy"));
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // about an enumerator left out.
    return {};
}
