#pragma once

#include "ssh/SSHRouteDiagnosticProbeKind.h"
#include "ssh/SSHRouteDiagnosticStepKind.h"

#include <QString>

#include <optional>

// One probe of a route diagnostic plan: a shell command the user runs locally.
struct SSHRouteDiagnosticPlanStep {
    SSHRouteDiagnosticProbeKind kind = SSHRouteDiagnosticProbeKind::dnsLookup;
    QString title;
    QString command;
    std::optional<SSHRouteDiagnosticStepKind> routeStepKind;
    std::optional<QString> host;
    std::optional<qint64> port;  // absent for the name lookup
    std::optional<QString> alias;
    bool includeInFailureGuide = false;

    bool operator==(const SSHRouteDiagnosticPlanStep &) const = default;
};
