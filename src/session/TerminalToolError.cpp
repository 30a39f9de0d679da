/*
 * Turns the error's kind into a localized message, with the selector put into the text for the two
 * kinds that carry one.
 */
#include "session/TerminalToolError.h"

#include "platform/L10n.h"

QString TerminalToolError::localizedDescription() const
{
    switch (kind) {
    case Kind::tabNotFound:
        // Leaves the switch for the return at the end, which also serves a value outside the enum.
        break;
    case Kind::ambiguousTab:
        return L10n::format(QStringLiteral("tools.error.tab_ambiguous"), text);
    case Kind::processUnavailable:
        return L10n::string(QStringLiteral("tools.error.process_unavailable"));
    case Kind::sessionTunnelActive:
        return L10n::string(QStringLiteral("tools.error.session_tunnel_active"));
    case Kind::inputDeclined:
        return L10n::string(QStringLiteral("tools.error.input_declined"));
    case Kind::sessionTunnelNotActive:
        return L10n::string(QStringLiteral("tools.error.session_tunnel_not_active"));
    }
    return L10n::format(QStringLiteral("tools.error.tab_not_found"), text);
}
