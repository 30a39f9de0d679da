#pragma once

#include "ssh/SSHRouteDiagnosticProbeKind.h"
#include "ssh/SSHRouteDiagnosticStepKind.h"

#include <QString>

#include <optional>

// One probe of a route diagnostic plan: a shell command the user runs locally. A hop behind a
// jump host is probed from the hop before it (its name looked up and its port opened there),
// as this computer may be unable to reach it by design.
struct SSHRouteDiagnosticPlanStep {
    SSHRouteDiagnosticProbeKind kind = SSHRouteDiagnosticProbeKind::dnsLookup;
    QString title;
    QString command;
    std::optional<SSHRouteDiagnosticStepKind> routeStepKind;
    std::optional<QString> host;
    std::optional<qint64> port;  // absent for the name lookup
    std::optional<QString> alias;
    bool includeInFailureGuide = false;
    // The hop the probe runs from, through ssh; absent when it runs on this computer.
    std::optional<SSHRouteDiagnosticStepKind> probedFrom;

    bool operator==(const SSHRouteDiagnosticPlanStep &) const = default;
};
