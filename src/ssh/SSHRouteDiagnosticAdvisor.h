#pragma once

#include "ssh/SSHRouteDiagnosticPlanStep.h"
#include "ssh/SSHRouteDiagnosticRecommendation.h"
#include "ssh/SSHRouteDiagnosticStepResult.h"

#include <QList>

#include <optional>
#include <utility>

// Picks the one next step from a plan's results: fix the first failed probe, else look at
// the first doubtful one, else rerun the first unreadable one, else go on with the probes
// not run yet, or nothing more to do. "First" is by plan position, whatever the probe kinds.
namespace SSHRouteDiagnosticAdvisor {

// Nothing while no step of the plan has a result.
std::optional<SSHRouteDiagnosticRecommendation> recommendation(const QList<SSHRouteDiagnosticPlanStep> &steps,
                                                               const SSHRouteDiagnosticResults &results);

// The first step whose result has the status, with its 0-based position.
std::optional<std::pair<SSHRouteDiagnosticPlanStep, int>> firstStep(SSHRouteDiagnosticResultStatus status,
                                                                     const QList<SSHRouteDiagnosticPlanStep> &steps,
                                                                     const SSHRouteDiagnosticResults &results);
std::optional<std::pair<SSHRouteDiagnosticPlanStep, int>> firstUnparsedStep(const QList<SSHRouteDiagnosticPlanStep> &steps,
                                                                             const SSHRouteDiagnosticResults &results);

}  // namespace SSHRouteDiagnosticAdvisor
