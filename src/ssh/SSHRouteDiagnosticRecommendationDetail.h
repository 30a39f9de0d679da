#pragma once

#include "ssh/SSHRouteDiagnosticPlanStep.h"
#include "ssh/SSHRouteDiagnosticRecommendation.h"
#include "ssh/SSHRouteDiagnosticStepResult.h"

#include <QList>
#include <QString>

#include <optional>

// The step a recommendation points at: its position both ways, its title and command, and
// the evidence of its result. Every field is absent for a recommendation without a step.
struct SSHRouteDiagnosticRecommendationDetail {
    std::optional<int> oneBasedStepIndex;
    std::optional<int> zeroBasedStepIndex;
    std::optional<QString> stepTitle;
    std::optional<QString> command;
    std::optional<QString> evidence;

    SSHRouteDiagnosticRecommendationDetail() = default;
    SSHRouteDiagnosticRecommendationDetail(const SSHRouteDiagnosticRecommendation &recommendation,
                                           const QList<SSHRouteDiagnosticPlanStep> &steps,
                                           const SSHRouteDiagnosticResults &results);

    bool operator==(const SSHRouteDiagnosticRecommendationDetail &) const = default;
};
