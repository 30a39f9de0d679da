/*
 * Turns the results gathered so far into one piece of advice by searching the plan several times,
 * from the gravest status to the mildest. Results are keyed by step position, so a step and its
 * result are matched by index and the list passed in must be the one the probes ran from. A failed
 * step is then translated into a kind of failure by its probe, or by ssh's own words for a verbose
 * connection. The order of the searches is the priority of the advice: moving one changes what the
 * user is told first.
 */
#include "ssh/SSHRouteDiagnosticAdvisor.h"

#include "platform/L10n.h"
#include "ssh/SSHConnectionIssueClassifier.h"
#include "ssh/SSHRouteDiagnosticResultSummary.h"

namespace SSHRouteDiagnosticAdvisor {
namespace {

using Kind = SSHRouteDiagnosticRecommendationKind;
using Status = SSHRouteDiagnosticResultStatus;

// A connection that failed at a hop is advised on by what ssh said there: its evidence line.
Kind verboseFailureKind(const SSHRouteDiagnosticStepResult &result)
{
    // Missing evidence is classified as empty text; when no issue is recognised, the advice stays
    // the general one for a failed connection.
    const std::optional<SSHConnectionIssueKind> issue = SSHConnectionIssueClassifier::classify(result.evidence.value_or(QString()));
    if (!issue)
        return Kind::verboseFailure;
    // Several issues share one kind because the advice is coarser than the classification: a
    // refused and a timed-out connection both become a TCP failure.
    switch (*issue) {
    case SSHConnectionIssueKind::permissionDenied:
    case SSHConnectionIssueKind::tooManyAuthenticationFailures: return Kind::authenticationFailure;
    case SSHConnectionIssueKind::hostKeyVerificationFailed:
    case SSHConnectionIssueKind::hostKeyUnknown: return Kind::hostKeyFailure;
    case SSHConnectionIssueKind::connectionRefused:
    case SSHConnectionIssueKind::connectionTimedOut: return Kind::tcpFailure;
    case SSHConnectionIssueKind::hostNameNotResolved: return Kind::dnsFailure;
    case SSHConnectionIssueKind::portForwardFailure: return Kind::verboseFailure;
    }
    return Kind::verboseFailure;
}

// The first three probes each test one thing, so the probe alone settles the kind; a verbose
// connection can fail for many reasons and needs its result read.
Kind failureKind(SSHRouteDiagnosticProbeKind probe, const SSHRouteDiagnosticStepResult &result)
{
    switch (probe) {
    case SSHRouteDiagnosticProbeKind::dnsLookup: return Kind::dnsFailure;
    case SSHRouteDiagnosticProbeKind::tcpPort: return Kind::tcpFailure;
    case SSHRouteDiagnosticProbeKind::generatedConfig: return Kind::configFailure;
    case SSHRouteDiagnosticProbeKind::verboseRoute: return verboseFailureKind(result);
    }
    return Kind::unknown;
}

}  // namespace

std::optional<std::pair<SSHRouteDiagnosticPlanStep, int>> firstStep(Status status,
                                                                     const QList<SSHRouteDiagnosticPlanStep> &steps,
                                                                     const SSHRouteDiagnosticResults &results)
{
    // Walks the plan, not the results, so the lowest position wins and a result at a position
    // outside the plan is ignored. With passed at 0 and failed at 2 and 4, a search for failed
    // returns step 2.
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
        // Only the absence of a result counts: a step whose result has the status unknown has been
        // parsed and is passed over.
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
    if (const auto failed = firstStep(Status::failed, steps, results)) {
        const SSHRouteDiagnosticPlanStep &step = failed->first;
        // The lookup by position finds the result that firstStep has just matched, so its default
        // value does not come into play.
        SSHRouteDiagnosticRecommendation advice(failureKind(step.kind, results.value(failed->second)), Status::failed,
                                                step.title, failed->second);
        // Behind a jump host it is that hop's resolver and network that failed, not this computer's.
        if (step.probedFrom && advice.kind == Kind::dnsFailure)
            advice.action = L10n::text("ssh.diagnostic_recommendation.dnsFailure.action_behind_jump");
        else if (step.probedFrom && advice.kind == Kind::tcpFailure)
            advice.action = L10n::text("ssh.diagnostic_recommendation.tcpFailure.action_behind_jump");
        return advice;
    }
    if (const auto doubtful = firstStep(Status::needsAttention, steps, results))
        return SSHRouteDiagnosticRecommendation(Kind::needsAttention, Status::needsAttention, doubtful->first.title,
                                                doubtful->second);
    if (const auto unreadable = firstStep(Status::unknown, steps, results))
        return SSHRouteDiagnosticRecommendation(Kind::unknown, Status::unknown, unreadable->first.title,
                                                unreadable->second);
    // No step of the plan has a failed, doubtful or unreadable result by now, so full coverage
    // means success. With 5 steps and results at 0, 1 and 2, the advice is instead to continue at
    // position 3.
    if (summary.parsedSteps == summary.totalSteps)
        return SSHRouteDiagnosticRecommendation(Kind::allPassed, Status::passed, std::nullopt, std::nullopt);
    const auto next = firstUnparsedStep(steps, results);
    // The passed status speaks for the results so far, not for the whole route. If no step lacks a
    // result, title and position stay empty.
    return SSHRouteDiagnosticRecommendation(Kind::continueChecks, Status::passed,
                                            next ? std::optional<QString>(next->first.title) : std::nullopt,
                                            next ? std::optional<int>(next->second) : std::nullopt);
}

}  // namespace SSHRouteDiagnosticAdvisor
