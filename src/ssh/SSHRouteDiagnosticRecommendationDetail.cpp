/*
 * Follows a recommendation's step number back to the step and its result.
 */
#include "ssh/SSHRouteDiagnosticRecommendationDetail.h"

SSHRouteDiagnosticRecommendationDetail::SSHRouteDiagnosticRecommendationDetail(
    const SSHRouteDiagnosticRecommendation &recommendation, const QList<SSHRouteDiagnosticPlanStep> &steps,
    const SSHRouteDiagnosticResults &results)
{
    if (!recommendation.relatedStepIndex)
        return;
    oneBasedStepIndex = recommendation.relatedStepIndex;
    const int index = *recommendation.relatedStepIndex - 1;
    zeroBasedStepIndex = index;
    // Number 3 gives index 2. Outside the plan both indexes stay set while title and command
    // remain absent; the result is looked up separately.
    if (index >= 0 && index < steps.size()) {
        stepTitle = steps.at(index).title;
        command = steps.at(index).command;
    }
    const auto found = results.constFind(index);
    if (found != results.constEnd())
        evidence = found->evidence;
}
