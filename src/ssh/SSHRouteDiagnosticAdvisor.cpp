#include "ssh/SSHRouteDiagnosticAdvisor.h"

#include "ssh/SSHRouteDiagnosticResultSummary.h"

namespace SSHRouteDiagnosticAdvisor {
namespace {

using Kind = SSHRouteDiagnosticRecommendationKind;
using Status = SSHRouteDiagnosticResultStatus;

Kind failureKind(SSHRouteDiagnosticProbeKind probe)
{
    switch (probe) {
    case SSHRouteDiagnosticProbeKind::dnsLookup: return Kind::dnsFailure;
    case SSHRouteDiagnosticProbeKind::tcpPort: return Kind::tcpFailure;
    case SSHRouteDiagnosticProbeKind::generatedConfig: return Kind::configFailure;
    case SSHRouteDiagnosticProbeKind::verboseRoute: return Kind::verboseFailure;
    }
    return Kind::unknown;
}

}  // namespace

std::optional<std::pair<SSHRouteDiagnosticPlanStep, int>> firstStep(Status status,
                                                                     const QList<SSHRouteDiagnosticPlanStep> &steps,
                                                                     const SSHRouteDiagnosticResults &results)
{
    for (int index = 0; index < steps.size(); ++index) {
        const auto found = results.constFind(index);
        if (found != results.constEnd() && found->status == status)
            return std::pair{steps.at(index), index};
    }
    return std::nullopt;
}

std::optional<std::pair<SSHRouteDiagnosticPlanStep, int>> firstUnparsedStep(const QList<SSHRouteDiagnosticPlanStep> &steps,
                                                                             const SSHRouteDiagnosticResults &results)
{
    for (int index = 0; index < steps.size(); ++index) {
        if (!results.contains(index))
            return std::pair{steps.at(index), index};
    }
    return std::nullopt;
}

std::optional<SSHRouteDiagnosticRecommendation> recommendation(const QList<SSHRouteDiagnosticPlanStep> &steps,
                                                               const SSHRouteDiagnosticResults &results)
{
    const SSHRouteDiagnosticResultSummary summary(int(steps.size()), results);
    if (!summary.hasParsedResults())
        return std::nullopt;
    if (const auto failed = firstStep(Status::failed, steps, results))
        return SSHRouteDiagnosticRecommendation(failureKind(failed->first.kind), Status::failed, failed->first.title,
                                                failed->second);
    if (const auto doubtful = firstStep(Status::needsAttention, steps, results))
        return SSHRouteDiagnosticRecommendation(Kind::needsAttention, Status::needsAttention, doubtful->first.title,
                                                doubtful->second);
    if (const auto unreadable = firstStep(Status::unknown, steps, results))
        return SSHRouteDiagnosticRecommendation(Kind::unknown, Status::unknown, unreadable->first.title,
                                                unreadable->second);
    if (summary.parsedSteps == summary.totalSteps)
        return SSHRouteDiagnosticRecommendation(Kind::allPassed, Status::passed, std::nullopt, std::nullopt);
    const auto next = firstUnparsedStep(steps, results);
    return SSHRouteDiagnosticRecommendation(Kind::continueChecks, Status::passed,
                                            next ? std::optional<QString>(next->first.title) : std::nullopt,
                                            next ? std::optional<int>(next->second) : std::nullopt);
}

}  // namespace SSHRouteDiagnosticAdvisor
