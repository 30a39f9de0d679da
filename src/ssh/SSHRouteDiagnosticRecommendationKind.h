#pragma once

#include "platform/RawValue.h"

// The next step the advisor recommends; the raw value (the case name) names its texts.
enum class SSHRouteDiagnosticRecommendationKind {
    allPassed,
    continueChecks,
    dnsFailure,
    tcpFailure,
    configFailure,
    verboseFailure,
    authenticationFailure,
    hostKeyFailure,
    needsAttention,
    unknown,
};

QString rawValue(SSHRouteDiagnosticRecommendationKind kind);

template <>
QList<SSHRouteDiagnosticRecommendationKind> allCases<SSHRouteDiagnosticRecommendationKind>();
