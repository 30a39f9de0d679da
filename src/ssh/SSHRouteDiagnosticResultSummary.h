#pragma once

#include "ssh/SSHRouteDiagnosticStepResult.h"

#include <optional>

// The counts of a plan's results: how many of its steps have one, and of which status.
// Results under positions outside the plan are not counted.
struct SSHRouteDiagnosticResultSummary {
    int totalSteps = 0;
    int parsedSteps = 0;
    int passed = 0;
    int failed = 0;
    int needsAttention = 0;
    int unknown = 0;

    SSHRouteDiagnosticResultSummary() = default;
    SSHRouteDiagnosticResultSummary(int stepCount, const SSHRouteDiagnosticResults &results);

    bool operator==(const SSHRouteDiagnosticResultSummary &) const = default;

    bool hasParsedResults() const { return parsedSteps > 0; }
    // The worst status seen (failed, then needs attention, unknown, passed); nothing without
    // results.
    std::optional<SSHRouteDiagnosticResultStatus> overallStatus() const;
};
