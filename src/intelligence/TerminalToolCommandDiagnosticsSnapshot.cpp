/*
 * Copies a command diagnosis, field by field, into a JSON object for publication. The outer toJson
 * writes the flat fields and hands two optional parts, the repeated failure and the suggested
 * action, to their own snapshot types, whose objects it nests under one key each. Nothing is kept
 * between calls, and the diagnosis is only read. The result is a QJsonObject, which holds its keys
 * sorted, so the order of the add calls does not shape the output.
 */
#include "intelligence/TerminalToolCommandDiagnosticsSnapshot.h"

#include "platform/JsonObjectWriter.h"

QJsonObject TerminalToolCommandDiagnosticsSnapshot::toJson() const
{
    const CommandBlockDiagnostics &d = diagnostics;
    JsonObjectWriter json;
    // The version comes from the snapshot itself, while everything after it comes from the
    // diagnosis. Keys are literals, so renaming a member leaves the published key as it was, and a
    // new member is not published until it gets a line here.
    json.add("schemaVersion", schemaVersion);
    json.add("failedCommandCount", d.failedCommandCount);
    json.add("diagnosticPriorityScore", d.diagnosticPriorityScore);
    json.add("diagnosticPriorityFactors", d.diagnosticPriorityFactors);
    json.add("diagnosticSeverity", d.diagnosticSeverity);
    json.add("diagnosticCategory", d.diagnosticCategory);
    json.add("diagnosticCategoryEvidence", d.diagnosticCategoryEvidence);
    json.add("diagnosticCategoryConfidence", d.diagnosticCategoryConfidence);
    json.add("latestFailedCommandID", d.latestFailedCommandID);
    json.add("latestFailedCommand", d.latestFailedCommand);
    json.add("latestFailedWorkingDirectory", d.latestFailedWorkingDirectory);
    json.add("latestFailedExitCode", d.latestFailedExitCode);
    json.add("latestFailedDurationMilliseconds", d.latestFailedDurationMilliseconds);
    json.add("latestFailedCommandLifecycleState", d.latestFailedCommandLifecycleState);
    json.add("latestFailedCommandRiskLevel", d.latestFailedCommandRiskLevel);
    json.add("latestFailedCommandRiskReasons", d.latestFailedCommandRiskReasons);
    json.add("latestFailedCommandStartSource", d.latestFailedCommandStartSource);
    json.add("latestFailedCompletionSource", d.latestFailedCompletionSource);
    json.add("latestFailedCommandBoundaryConfidence", d.latestFailedCommandBoundaryConfidence);
    json.add("latestFailedCommandBoundaryReasons", d.latestFailedCommandBoundaryReasons);
    json.add("recentFailureCommandID", d.recentFailureCommandID);
    json.add("recentFailureWorkingDirectory", d.recentFailureWorkingDirectory);
    json.add("recentFailureDiagnostic", d.recentFailureDiagnostic);
    json.add("recentFailureFingerprint", d.recentFailureFingerprint);
    json.add("recentFailureOutputTailLineNumber", d.recentFailureOutputTailLineNumber);
    json.add("recentFailureOutputTailLineText", d.recentFailureOutputTailLineText);
    // The optional is tested before it is dereferenced; without a repeated failure the key is
    // missing altogether rather than null. The braces build a temporary snapshot that holds its
    // own copy of the diagnostic, which lives until its object has been handed to the writer.
    if (d.repeatedFailureDiagnostic)
        json.add("repeatedFailureDiagnostic", TerminalToolRepeatedFailureSnapshot{*d.repeatedFailureDiagnostic}.toJson());
    json.add("suggestedNextInspection", d.suggestedNextInspection);
    json.add("suggestedNextCommand", d.suggestedNextCommand);
    // Handled like the repeated failure: no suggested action means no key, so a reader must test
    // for it first. The nested object is whatever the action's own toJson produces.
    if (d.suggestedNextAction)
        json.add("suggestedNextAction", TerminalToolDiagnosticActionSnapshot{*d.suggestedNextAction}.toJson());
    return json.object;
}

// Called for the nested object of a diagnosis that has a repeated failure. Having an object of its
// own lets it use short keys such as "diagnostic" and "count" without clashing with the outer
// fields.
QJsonObject TerminalToolRepeatedFailureSnapshot::toJson() const
{
    const RepeatedFailureDiagnostic &r = diagnostic;
    JsonObjectWriter json;
    json.add("diagnostic", r.diagnostic);
    json.add("fingerprint", r.fingerprint);
    json.add("matchKind", r.matchKind);
    json.add("commandIDs", r.commandIDs);
    json.add("uniqueCommands", r.uniqueCommands);
    json.add("uniqueWorkingDirectories", r.uniqueWorkingDirectories);
    json.add("contextChanged", r.contextChanged);
    json.add("contextStability", r.contextStability);
    json.add("contextChangeReasons", r.contextChangeReasons);
    // The first and latest occurrences are written as pairs of keys, so a field added to one side
    // usually needs its counterpart on the other.
    json.add("firstCommandID", r.firstCommandID);
    json.add("latestCommandID", r.latestCommandID);
    json.add("firstCommand", r.firstCommand);
    json.add("latestCommand", r.latestCommand);
    json.add("firstWorkingDirectory", r.firstWorkingDirectory);
    json.add("latestWorkingDirectory", r.latestWorkingDirectory);
    json.add("firstOutputTailLineNumber", r.firstOutputTailLineNumber);
    json.add("firstOutputTailLineText", r.firstOutputTailLineText);
    json.add("latestOutputTailLineNumber", r.latestOutputTailLineNumber);
    json.add("latestOutputTailLineText", r.latestOutputTailLineText);
    json.add("firstOccurredAt", r.firstOccurredAt);
    json.add("latestOccurredAt", r.latestOccurredAt);
    json.add("durationMilliseconds", r.durationMilliseconds);
    json.add("averageIntervalMilliseconds", r.averageIntervalMilliseconds);
    json.add("latestIntervalMilliseconds", r.latestIntervalMilliseconds);
    json.add("latestIntervalTrend", r.latestIntervalTrend);
    json.add("cadence", r.cadence);
    // The retry advice is copied as the diagnosis holds it; neither the cooldown nor the end time
    // is worked out again here, so the two agree only as far as the diagnosis made them agree.
    json.add("retryPauseRecommended", r.retryPauseRecommended);
    json.add("retryPauseSeverity", r.retryPauseSeverity);
    json.add("retryPauseDecision", r.retryPauseDecision);
    json.add("retryPauseDecisionConfidence", r.retryPauseDecisionConfidence);
    json.add("retryPauseDecisionAnchorCommandID", r.retryPauseDecisionAnchorCommandID);
    json.add("retryPauseDecisionReasons", r.retryPauseDecisionReasons);
    json.add("retryPauseDecisionRefreshTriggers", r.retryPauseDecisionRefreshTriggers);
    json.add("retryPauseCooldownMilliseconds", r.retryPauseCooldownMilliseconds);
    json.add("retryPauseUntil", r.retryPauseUntil);
    json.add("retryPauseReasons", r.retryPauseReasons);
    json.add("count", r.count);
    return json.object;
}
