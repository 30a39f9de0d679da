/*
 * Gives each reason for refusing a configuration its localised text, looked up by key; a new
 * reason needs its own case, as there is no default.
 */
#include "tunnel/SessionTunnelConfigurationError.h"

#include "platform/L10n.h"

QString localizedDescription(SessionTunnelConfigurationError error)
{
    switch (error) {
    case SessionTunnelConfigurationError::missingTargetHost:
        return L10n::string(QStringLiteral("session_tunnel.error.missing_target_host"));
    case SessionTunnelConfigurationError::invalidTargetHost:
        return L10n::string(QStringLiteral("session_tunnel.error.invalid_target_host"));
    case SessionTunnelConfigurationError::invalidTargetPort:
        return L10n::string(QStringLiteral("session_tunnel.error.invalid_target_port"));
    case SessionTunnelConfigurationError::invalidLocalPort:
        return L10n::string(QStringLiteral("session_tunnel.error.invalid_local_port"));
    }
    // Reached only by a value that is none of the enumerators; the text is then empty.
    return {};
}
