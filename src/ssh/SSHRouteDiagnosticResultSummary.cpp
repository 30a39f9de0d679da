/*
 * Counts a plan's results by status in one pass and picks the status that stands for them all.
 */
#include "ssh/SSHRouteDiagnosticResultSummary.h"

SSHRouteDiagnosticResultSummary::SSHRouteDiagnosticResultSummary(int stepCount, const SSHRouteDiagnosticResults &results)
    : totalSteps(stepCount)
{
    for (auto found = results.constBegin(); found != results.constEnd(); ++found) {
        // With four steps only keys 0 to 3 count, so parsedSteps cannot exceed totalSteps.
        if (found.key() < 0 || found.key() >= stepCount)
            continue;
        ++parsedSteps;
        switch (found->status) {
        case SSHRouteDiagnosticResultStatus::passed: ++passed; break;
        case SSHRouteDiagnosticResultStatus::failed: ++failed; break;
        case SSHRouteDiagnosticResultStatus::needsAttention: ++needsAttention; break;
        case SSHRouteDiagnosticResultStatus::unknown: ++unknown; break;
        }
    }
}

std::optional<SSHRouteDiagnosticResultStatus> SSHRouteDiagnosticResultSummary::overallStatus() const
{
    // The order of these tests is the ranking: three passed and one unknown give unknown. Steps
    // without a result have no say, so one passed result out of five steps gives passed.
    if (failed > 0)
        return SSHRouteDiagnosticResultStatus::failed;
    if (needsAttention > 0)
        return SSHRouteDiagnosticResultStatus::needsAttention;
    if (unknown > 0)
        return SSHRouteDiagnosticResultStatus::unknown;
    if (passed > 0)
        return SSHRouteDiagnosticResultStatus::passed;
    return std::nullopt;
}
