#pragma once

#include "ssh/SSHRouteDiagnosticRecommendationKind.h"
#include "ssh/SSHRouteDiagnosticResultStatus.h"

#include <QString>

#include <optional>

// The one next step advised from a plan's results, with the texts that say it.
struct SSHRouteDiagnosticRecommendation {
    SSHRouteDiagnosticRecommendationKind kind = SSHRouteDiagnosticRecommendationKind::unknown;
    SSHRouteDiagnosticResultStatus status = SSHRouteDiagnosticResultStatus::unknown;
    std::optional<int> relatedStepIndex;  // 1-based
    QString title;
    QString summary;
    QString action;

    SSHRouteDiagnosticRecommendation() = default;
    // Fills the texts from "ssh.diagnostic_recommendation.<kind>.title", ".summary" (with the
    // step's title, or the no-step text) and ".action".
    SSHRouteDiagnosticRecommendation(SSHRouteDiagnosticRecommendationKind kind, SSHRouteDiagnosticResultStatus status,
                                     const std::optional<QString> &stepTitle, std::optional<int> zeroBasedStepIndex);

    bool operator==(const SSHRouteDiagnosticRecommendation &) const = default;
};
