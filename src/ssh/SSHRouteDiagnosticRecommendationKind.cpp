/*
 * Supplies the names of the recommendation kinds and their list in declaration order.
 */
#include "ssh/SSHRouteDiagnosticRecommendationKind.h"

// These strings are part of the translation keys that SSHRouteDiagnosticRecommendation builds:
// dnsFailure leads to ssh.diagnostic_recommendation.dnsFailure.title. Changing one here means
// changing its title, summary and action keys too.
QString rawValue(SSHRouteDiagnosticRecommendationKind kind)
{
    switch (kind) {
    case SSHRouteDiagnosticRecommendationKind::allPassed: return QStringLiteral("allPassed");
    case SSHRouteDiagnosticRecommendationKind::continueChecks: return QStringLiteral("continueChecks");
    case SSHRouteDiagnosticRecommendationKind::dnsFailure: return QStringLiteral("dnsFailure");
    case SSHRouteDiagnosticRecommendationKind::tcpFailure: return QStringLiteral("tcpFailure");
    case SSHRouteDiagnosticRecommendationKind::configFailure: return QStringLiteral("configFailure");
    case SSHRouteDiagnosticRecommendationKind::verboseFailure: return QStringLiteral("verboseFailure");
    case SSHRouteDiagnosticRecommendationKind::authenticationFailure: return QStringLiteral("authenticationFailure");
    case SSHRouteDiagnosticRecommendationKind::hostKeyFailure: return QStringLiteral("hostKeyFailure");
    case SSHRouteDiagnosticRecommendationKind::needsAttention: return QStringLiteral("needsAttention");
    case SSHRouteDiagnosticRecommendationKind::unknown: return QStringLiteral("unknown");
    }
    // Only a value outside the enum gets here, and its empty name would leave a gap in those keys.
    return {};
}

template <>
QList<SSHRouteDiagnosticRecommendationKind> allCases<SSHRouteDiagnosticRecommendationKind>()
{
    using Kind = SSHRouteDiagnosticRecommendationKind;
    // Nothing ties this list to the enum, so a new kind left out here still compiles.
    return {Kind::allPassed,      Kind::continueChecks,        Kind::dnsFailure,     Kind::tcpFailure,
            Kind::configFailure,  Kind::verboseFailure,        Kind::authenticationFailure,
            Kind::hostKeyFailure, Kind::needsAttention,        Kind::unknown};
}
