/*
 * Gives each tunnel phase its text form and lists the phases; both are written out by hand, so a
 * new phase must be added to each.
 */
#include "tunnel/SessionTunnelPhase.h"

QString rawValue(SessionTunnelPhase phase)
{
    switch (phase) {
    case SessionTunnelPhase::starting: return QStringLiteral("starting");
    case SessionTunnelPhase::running: return QStringLiteral("running");
    case SessionTunnelPhase::stopping: return QStringLiteral("stopping");
    case SessionTunnelPhase::failed: return QStringLiteral("failed");
    }
    return {};
}

template <>
QList<SessionTunnelPhase> allCases<SessionTunnelPhase>()
{
    return {SessionTunnelPhase::starting, SessionTunnelPhase::running, SessionTunnelPhase::stopping,
            SessionTunnelPhase::failed};
}
