/*
 * Writes the diagnosis of command blocks as labelled runbook fields: what failed, the streak of
 * repeated failures, and what to do next. The entry point append drives the work and enters the
 * streak and action sections only when their data is present. Small helpers turn optionals and
 * lists into an optional text, so that an absent value or an empty list reaches Lines::field as
 * nullopt. Labels come from L10n keys, while enum values go in as their raw texts. The only shared
 * state is the caller's Lines object, which receives the fields in the order of the calls.
 */
#include "intelligence/RunbookMarkdownDiagnostics.h"

namespace RunbookMarkdownDiagnostics {
namespace {

using namespace RunbookMarkdownText;

// Only absence gives nullopt; a string that is present but empty still goes through code.
std::optional<QString> codeOf(const std::optional<QString> &text)
{
    // The explicit std::optional<QString> is needed because a QString and std::nullopt have no
    // common type for the conditional operator.
    return text ? std::optional<QString>(code(*text)) : std::nullopt;
}

// Overload for ids, which become text through identifier first, the same form that
// appendRepeatedFailure uses for its ids.
std::optional<QString> codeOf(const std::optional<QUuid> &id)
{
    return id ? std::optional<QString>(code(identifier(*id))) : std::nullopt;
}

// A present zero counts as a value: an exit code of 0 gives "0", and only an empty optional gives
// nullopt. QString::number ignores the locale, so 12345 stays "12345" without group separators.
template <typename Number>
std::optional<QString> number(const std::optional<Number> &value)
{
    return value ? std::optional<QString>(QString::number(*value)) : std::nullopt;
}

// Works for an enum that has a rawValue overload, which is picked by the type of the value. A case
// called none is not filtered here; a caller that wants it left out has to test for it, as
// appendDiagnosis does for its plain enum fields.
template <typename E>
std::optional<QString> raw(const std::optional<E> &value)
{
    return value ? std::optional<QString>(rawValue(*value)) : std::nullopt;
}

// Turns an empty list into nullopt, so that field receives an absent value and not the rendering
// of a list without entries.
template <typename E>
std::optional<QString> nonEmptyRawList(const QList<E> &values)
{
    return values.isEmpty() ? std::nullopt : std::optional<QString>(rawList(values));
}

// Counterpart of nonEmptyRawList for free texts, which need code formatting where enum texts do
// not. Only the list itself is tested, so a list holding one empty string still counts as filled.
std::optional<QString> nonEmptyCodeList(const QStringList &texts)
{
    return texts.isEmpty() ? std::nullopt : std::optional<QString>(codeList(texts));
}

// Writes the part of the diagnosis that does not depend on a streak or a suggested action. Plain
// counts, scores and enums have no absent state, so zero and none stand for "nothing to say" and
// are tested here; optionals and lists leave that to the helpers.
void appendDiagnosis(Lines &l, const CommandBlockDiagnostics &d)
{
    // A count of 0 writes no field, while 1 or more is written as a number.
    if (d.failedCommandCount > 0)
        l.field(L10n::key("runbook.failed_commands"), QString::number(d.failedCommandCount));
    if (d.diagnosticPriorityScore > 0)
        l.field(L10n::key("runbook.diagnostic_priority_score"), QString::number(d.diagnosticPriorityScore));
    l.field(L10n::key("runbook.diagnostic_priority_factors"), nonEmptyRawList(d.diagnosticPriorityFactors));
    if (d.diagnosticSeverity != CommandDiagnosticSeverity::none)
        l.field(L10n::key("runbook.diagnostic_severity"), rawValue(d.diagnosticSeverity));
    if (d.diagnosticCategory != CommandDiagnosticCategory::none)
        l.field(L10n::key("runbook.diagnostic_category"), rawValue(d.diagnosticCategory));
    // The evidence is not tied to the tests around it: it is passed on whenever it is set, even if
    // the category or its confidence is none.
    l.field(L10n::key("runbook.diagnostic_category_evidence"), codeOf(d.diagnosticCategoryEvidence));
    if (d.diagnosticCategoryConfidence != CommandDiagnosticConfidence::none)
        l.field(L10n::key("runbook.diagnostic_category_confidence"), rawValue(d.diagnosticCategoryConfidence));
    l.field(L10n::key("runbook.latest_failed_command_id"), codeOf(d.latestFailedCommandID));
    l.field(L10n::key("runbook.latest_failed_command"), codeOf(d.latestFailedCommand));
    l.field(L10n::key("runbook.latest_failed_working_directory"), codeOf(d.latestFailedWorkingDirectory));
    // Goes through number and not through a test for zero, so a recorded exit code of 0 would
    // still be shown.
    l.field(L10n::key("runbook.latest_failed_exit_code"), number(d.latestFailedExitCode));
    // Tested by hand because milliseconds is given a plain value and must not be handed an empty
    // optional. A duration of 0 that is present is still written.
    if (d.latestFailedDurationMilliseconds)
        l.field(L10n::key("runbook.latest_failed_duration"), milliseconds(*d.latestFailedDurationMilliseconds));
    l.field(L10n::key("runbook.latest_failed_lifecycle_state"), raw(d.latestFailedCommandLifecycleState));
    l.field(L10n::key("runbook.latest_failed_command_risk_level"), raw(d.latestFailedCommandRiskLevel));
    l.field(L10n::key("runbook.latest_failed_command_risk_reasons"), nonEmptyRawList(d.latestFailedCommandRiskReasons));
    l.field(L10n::key("runbook.latest_failed_command_source"), raw(d.latestFailedCommandStartSource));
    l.field(L10n::key("runbook.latest_failed_completion_source"), raw(d.latestFailedCompletionSource));
    l.field(L10n::key("runbook.latest_failed_boundary_confidence"), raw(d.latestFailedCommandBoundaryConfidence));
    l.field(L10n::key("runbook.latest_failed_boundary_reasons"), nonEmptyRawList(d.latestFailedCommandBoundaryReasons));
    // The recent failure carries its own command id and directory, apart from those of the latest
    // failed command above. Nothing here compares the two, so do not assume that both groups
    // describe one command.
    l.field(L10n::key("runbook.recent_failure_command_id"), codeOf(d.recentFailureCommandID));
    l.field(L10n::key("runbook.recent_failure_working_directory"), codeOf(d.recentFailureWorkingDirectory));
    l.field(L10n::key("runbook.latest_failure"), codeOf(d.recentFailureDiagnostic));
    l.field(L10n::key("runbook.failure_fingerprint"), codeOf(d.recentFailureFingerprint));
    l.field(L10n::key("runbook.failure_output_tail_line"), number(d.recentFailureOutputTailLineNumber));
    l.field(L10n::key("runbook.failure_output_tail_text"), codeOf(d.recentFailureOutputTailLineText));
}

// Writes one streak. Unlike appendDiagnosis it does not hold back zeros or none: a streak without
// advice still shows "none" for severity, decision and confidence. Only optionals and empty lists
// can reach field as absent.
void appendRepeatedFailure(Lines &l, const RepeatedFailureDiagnostic &r)
{
    // Collected by hand because codeList is used for texts, while these are ids that identifier
    // has to convert first. The order of commandIDs is kept.
    QStringList ids;
    for (const QUuid &id : r.commandIDs)
        ids << identifier(id);
    // The count comes before the diagnostic, and the translated pattern has to take the two
    // arguments in that sense. Only the diagnostic is formatted as code.
    l.field(L10n::key("runbook.repeated_failure"),
            L10n::format(L10n::key("runbook.repeated_failure_value"), r.count, code(r.diagnostic)));
    l.field(L10n::key("runbook.repeated_failure_match"), rawValue(r.matchKind));
    // The ids are joined first and formatted once, so ids A and B become a single piece of code
    // reading "A, B".
    l.field(L10n::key("runbook.repeated_failure_command_ids"), code(ids.join(QStringLiteral(", "))));
    l.field(L10n::key("runbook.repeated_failure_unique_commands"), nonEmptyCodeList(r.uniqueCommands));
    l.field(L10n::key("runbook.repeated_failure_unique_working_directories"), nonEmptyCodeList(r.uniqueWorkingDirectories));
    // Booleans of this section are worded by truthWord, whereas the confirmation flag in
    // appendAction uses yesNo.
    l.field(L10n::key("runbook.repeated_failure_context_changed"), truthWord(r.contextChanged));
    l.field(L10n::key("runbook.repeated_failure_context_stability"), rawValue(r.contextStability));
    l.field(L10n::key("runbook.repeated_failure_context_change_reasons"), nonEmptyRawList(r.contextChangeReasons));
    l.field(L10n::key("runbook.repeated_failure_first_command_id"), code(identifier(r.firstCommandID)));
    l.field(L10n::key("runbook.repeated_failure_latest_command_id"), code(identifier(r.latestCommandID)));
    l.field(L10n::key("runbook.repeated_failure_first_command"), code(r.firstCommand));
    l.field(L10n::key("runbook.repeated_failure_latest_command"), code(r.latestCommand));
    l.field(L10n::key("runbook.repeated_failure_first_working_directory"), codeOf(r.firstWorkingDirectory));
    l.field(L10n::key("runbook.repeated_failure_latest_working_directory"), codeOf(r.latestWorkingDirectory));
    // The line number and the line text are separate optionals, so either can be present without
    // the other.
    l.field(L10n::key("runbook.repeated_failure_first_output_tail_line"), number(r.firstOutputTailLineNumber));
    l.field(L10n::key("runbook.repeated_failure_first_output_tail_text"), codeOf(r.firstOutputTailLineText));
    l.field(L10n::key("runbook.repeated_failure_latest_output_tail_line"), number(r.latestOutputTailLineNumber));
    l.field(L10n::key("runbook.repeated_failure_latest_output_tail_text"), codeOf(r.latestOutputTailLineText));
    // Both ends of the window share one field, with the first failure before the latest; swapping
    // the arguments would turn the period around.
    l.field(L10n::key("runbook.repeated_failure_window"),
            L10n::format(L10n::key("runbook.repeated_failure_window_value"), time(r.firstOccurredAt),
                         time(r.latestOccurredAt)));
    l.field(L10n::key("runbook.repeated_failure_duration"), milliseconds(r.durationMilliseconds));
    l.field(L10n::key("runbook.repeated_failure_average_interval"), milliseconds(r.averageIntervalMilliseconds));
    l.field(L10n::key("runbook.repeated_failure_latest_interval"), milliseconds(r.latestIntervalMilliseconds));
    l.field(L10n::key("runbook.repeated_failure_latest_interval_trend"), rawValue(r.latestIntervalTrend));
    l.field(L10n::key("runbook.repeated_failure_cadence"), rawValue(r.cadence));
    l.field(L10n::key("runbook.repeated_failure_retry_pause_recommended"), truthWord(r.retryPauseRecommended));
    l.field(L10n::key("runbook.repeated_failure_retry_pause_severity"), rawValue(r.retryPauseSeverity));
    l.field(L10n::key("runbook.repeated_failure_retry_pause_decision"), rawValue(r.retryPauseDecision));
    l.field(L10n::key("runbook.repeated_failure_retry_pause_decision_confidence"),
            rawValue(r.retryPauseDecisionConfidence));
    l.field(L10n::key("runbook.repeated_failure_retry_pause_decision_anchor_command_id"),
            codeOf(r.retryPauseDecisionAnchorCommandID));
    // These are the reasons behind the decision, a different list from retryPauseReasons, which
    // has its own label at the end of the section.
    l.field(L10n::key("runbook.repeated_failure_retry_pause_decision_reasons"), nonEmptyRawList(r.retryPauseDecisionReasons));
    l.field(L10n::key("runbook.repeated_failure_retry_pause_decision_refresh_triggers"),
            nonEmptyRawList(r.retryPauseDecisionRefreshTriggers));
    // The cooldown is a plain number and is written even when it is 0, whereas the time below
    // appears only when one is set.
    l.field(L10n::key("runbook.repeated_failure_retry_pause_cooldown"), milliseconds(r.retryPauseCooldownMilliseconds));
    if (r.retryPauseUntil)
        l.field(L10n::key("runbook.repeated_failure_retry_pause_until"), time(*r.retryPauseUntil));
    l.field(L10n::key("runbook.repeated_failure_retry_pause_reasons"), nonEmptyRawList(r.retryPauseReasons));
}

// Writes the suggested action in full. The formatting follows the kind of value: raw texts for
// enums, code for lists of free texts, and escaped for the prose of title and rationale. A new
// field should use the helper that fits its type.
void appendAction(Lines &l, const CommandDiagnosticAction &a)
{
    l.field(L10n::key("runbook.suggested_next_action_id"), rawValue(a.id));
    l.field(L10n::key("runbook.suggested_next_action_source_category"), rawValue(a.sourceCategory));
    l.field(L10n::key("runbook.suggested_next_action_confidence"), rawValue(a.confidence));
    // Written even when the score is 0, unlike the priority score in appendDiagnosis.
    l.field(L10n::key("runbook.suggested_next_action_priority_score"), QString::number(a.priorityScore));
    l.field(L10n::key("runbook.suggested_next_action_priority_factors"), nonEmptyRawList(a.priorityFactors));
    l.field(L10n::key("runbook.suggested_next_action_evidence_anchors"), nonEmptyRawList(a.evidenceAnchors));
    l.field(L10n::key("runbook.suggested_next_action_scope"), rawValue(a.actionScope));
    l.field(L10n::key("runbook.suggested_next_action_expected_result_kind"), rawValue(a.expectedResultKind));
    l.field(L10n::key("runbook.suggested_next_action_expected_result_fields"), nonEmptyRawList(a.expectedResultFields));
    l.field(L10n::key("runbook.suggested_next_action_expected_result_signals"), nonEmptyRawList(a.expectedResultSignals));
    l.field(L10n::key("runbook.suggested_next_action_result_parsing_hints"), nonEmptyRawList(a.resultParsingHints));
    l.field(L10n::key("runbook.suggested_next_action_result_interpretation_hints"),
            nonEmptyRawList(a.resultInterpretationHints));
    l.field(L10n::key("runbook.suggested_next_action_result_decision_hints"), nonEmptyRawList(a.resultDecisionHints));
    l.field(L10n::key("runbook.suggested_next_action_result_caveats"), nonEmptyRawList(a.resultCaveats));
    l.field(L10n::key("runbook.suggested_next_action_sensitive_result_fields"), nonEmptyRawList(a.sensitiveResultFields));
    l.field(L10n::key("runbook.suggested_next_action_result_redaction_hints"), nonEmptyRawList(a.resultRedactionHints));
    l.field(L10n::key("runbook.suggested_next_action_result_refresh_triggers"), nonEmptyRawList(a.resultRefreshTriggers));
    l.field(L10n::key("runbook.suggested_next_action_result_privacy_level"), rawValue(a.resultPrivacyLevel));
    l.field(L10n::key("runbook.suggested_next_action_result_sharing_policy"), rawValue(a.resultSharingPolicy));
    l.field(L10n::key("runbook.suggested_next_action_result_retention_policy"), rawValue(a.resultRetentionPolicy));
    // The title is free prose, so it is escaped to keep characters with a meaning in Markdown from
    // being read as markup.
    l.field(L10n::key("runbook.suggested_next_action"), escaped(a.title));
    l.field(L10n::key("runbook.suggested_next_action_safety"), rawValue(a.safety));
    l.field(L10n::key("runbook.suggested_next_action_execution_mode"), rawValue(a.executionMode));
    l.field(L10n::key("runbook.suggested_next_action_execution_target"), rawValue(a.executionTarget));
    l.field(L10n::key("runbook.suggested_next_action_result_validity_scope"), rawValue(a.resultValidityScope));
    l.field(L10n::key("runbook.suggested_next_action_result_freshness_policy"), rawValue(a.resultFreshnessPolicy));
    l.field(L10n::key("runbook.suggested_next_action_result_reuse_key_fields"), nonEmptyRawList(a.resultReuseKeyFields));
    l.field(L10n::key("runbook.suggested_next_action_result_reuse_policy"), rawValue(a.resultReusePolicy));
    l.field(L10n::key("runbook.suggested_next_action_result_reuse_validation_checks"),
            nonEmptyRawList(a.resultReuseValidationChecks));
    l.field(L10n::key("runbook.suggested_next_action_retry_condition"), rawValue(a.retryCondition));
    l.field(L10n::key("runbook.suggested_next_action_confirmation_reasons"), nonEmptyRawList(a.confirmationReasons));
    // From here the lists hold strings and not enum cases, which is why they go through
    // nonEmptyCodeList.
    l.field(L10n::key("runbook.suggested_next_action_preflight_checks"), nonEmptyCodeList(a.preflightChecks));
    l.field(L10n::key("runbook.suggested_next_action_automation_guardrails"), nonEmptyCodeList(a.automationGuardrails));
    l.field(L10n::key("runbook.suggested_next_action_user_decision_points"), nonEmptyCodeList(a.userDecisionPoints));
    l.field(L10n::key("runbook.suggested_next_action_completion_criteria"), nonEmptyCodeList(a.completionCriteria));
    l.field(L10n::key("runbook.suggested_next_action_expected_signals"), nonEmptyCodeList(a.expectedSignals));
    l.field(L10n::key("runbook.suggested_next_action_fallback_steps"), nonEmptyCodeList(a.fallbackNextSteps));
    l.field(L10n::key("runbook.suggested_next_action_confirmation"), yesNo(a.requiresConfirmation));
    l.field(L10n::key("runbook.suggested_next_action_rationale"), escaped(a.rationale));
}

}  // namespace

// Takes no redaction switch, so masking has to be settled before the call; for a streak,
// fromCommandBlocks does it when its redact argument is set.
void append(Lines &lines, const CommandBlockDiagnostics &diagnostics)
{
    appendDiagnosis(lines, diagnostics);
    // The test guards the dereference, since reading an empty optional is undefined behaviour.
    // Without a streak the whole section is left out, including the fields that would otherwise
    // show zeros.
    if (diagnostics.repeatedFailureDiagnostic)
        appendRepeatedFailure(lines, *diagnostics.repeatedFailureDiagnostic);
    // The inspection is prose and so is escaped; codeOf would format it as code, hence the
    // optional is unpacked in place.
    lines.field(L10n::key("runbook.suggested_next_inspection"),
                diagnostics.suggestedNextInspection ? std::optional<QString>(escaped(*diagnostics.suggestedNextInspection))
                                                    : std::nullopt);
    // A command is formatted as code, and it is written independently of the action below: either
    // can be present alone.
    lines.field(L10n::key("runbook.suggested_next_command"), codeOf(diagnostics.suggestedNextCommand));
    // Comes last, so the details of the action follow the short suggestions. The same kind of test
    // as for the streak guards the dereference.
    if (diagnostics.suggestedNextAction)
        appendAction(lines, *diagnostics.suggestedNextAction);
}

}  // namespace RunbookMarkdownDiagnostics
