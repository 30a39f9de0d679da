// The plain-text session diagnostics report of CommandBlockDiagnostics.

#include "intelligence/CommandBlockDiagnostics.h"

#include "platform/IsoDate.h"

#include <type_traits>

namespace {

// The canonical UUID text with upper-case digits and no braces.
QString identifier(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// Joins the raw values of an enum list with "; ", in list order. The constraint keeps lists of
// text and UUIDs out; each has its own way of being joined.
template <typename E>
    requires std::is_enum_v<E>
QString raw(const QList<E> &values)
{
    QStringList texts;
    for (const E value : values)
        texts << rawValue(value);
    return texts.join(QStringLiteral("; "));
}

// Unlike the lists of enum values below, the result is written even for an empty list, as callers
// pass it on as plain text.
QString identifiers(const QList<QUuid> &ids)
{
    QStringList texts;
    for (const QUuid &id : ids)
        texts << identifier(id);
    return texts.join(QStringLiteral("; "));
}

// Lines has no overload for a plain boolean or number, so these values are turned into text before
// they are added.
QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
// Keeps the exact count: 125000 is written as "125000 ms", not as minutes and seconds.
QString milliseconds(qint64 value) { return QString::number(value) + QStringLiteral(" ms"); }

// Collects the report in the order of the calls. The overloads of `add` decide by type whether a
// line appears: plain text is written always, an absent optional or an empty enum list not at all.
// Callers can therefore pass most fields without testing them first. Each label brings its own
// colon and space.
class Lines
{
public:
    // An empty text still gives a line with the bare label. The other overloads end up here once
    // they know there is something to write.
    void add(const char *label, const QString &value) { m_lines << QLatin1String(label) + value; }
    void add(const char *label, const std::optional<QString> &value)
    {
        // The dereferenced value is a QString, so this calls the overload above and not itself.
        if (value)
            add(label, *value);
    }
    void add(const char *label, const std::optional<QUuid> &value)
    {
        if (value)
            add(label, identifier(*value));
    }
    // The constraints tell this overload and the enum one below apart; without them the two would
    // be the same template defined twice.
    template <typename Number>
        requires std::is_integral_v<Number>
    void add(const char *label, const std::optional<Number> &value)
    {
        if (value)
            add(label, QString::number(*value));
    }
    template <typename E>
        requires std::is_enum_v<E>
    void add(const char *label, const std::optional<E> &value)
    {
        if (value)
            add(label, rawValue(*value));
    }
    // Lists of raw values are written only when not empty.
    template <typename E>
        requires std::is_enum_v<E>
    void add(const char *label, const QList<E> &values)
    {
        if (!values.isEmpty())
            add(label, raw(values));
    }
    // Lists of sentences are written always, an empty one as the bare label.
    void addAlways(const char *label, const QStringList &values) { add(label, values.join(QStringLiteral("; "))); }
    // For lists of text where an empty list is not worth a line, in contrast to addAlways.
    void addNonEmpty(const char *label, const QStringList &values)
    {
        if (!values.isEmpty())
            add(label, values.join(QStringLiteral("; ")));
    }

    QStringList result() const { return m_lines; }

private:
    QStringList m_lines;
};

// Writes one streak, and runs only when there is one. Members passed without conversion rely on
// their type to decide whether a line appears: changing a text member from optional to plain
// QString would make its label show up even with nothing behind it.
void addRepeatedFailure(Lines &l, const RepeatedFailureDiagnostic &r)
{
    // The count goes before the text, as in "3x command not found".
    l.add("Repeated failure diagnostic: ", QString::number(r.count) + QStringLiteral("x ") + r.diagnostic);
    l.add("Repeated failure match: ", rawValue(r.matchKind));
    // The ids are joined first and reach `add` as plain text, so this line does not depend on the
    // list being filled.
    l.add("Repeated failure command ids: ", identifiers(r.commandIDs));
    l.addNonEmpty("Repeated failure unique commands: ", r.uniqueCommands);
    l.addNonEmpty("Repeated failure unique working directories: ", r.uniqueWorkingDirectories);
    // Written for false as well, so a reader can tell an unchanged context from a field that is
    // absent.
    l.add("Repeated failure context changed: ", flag(r.contextChanged));
    l.add("Repeated failure context stability: ", rawValue(r.contextStability));
    l.add("Repeated failure context change reasons: ", r.contextChangeReasons);
    l.add("Repeated failure first command id: ", identifier(r.firstCommandID));
    l.add("Repeated failure latest command id: ", identifier(r.latestCommandID));
    l.add("Repeated failure first command: ", r.firstCommand);
    l.add("Repeated failure latest command: ", r.latestCommand);
    l.add("Repeated failure first working directory: ", r.firstWorkingDirectory);
    l.add("Repeated failure latest working directory: ", r.latestWorkingDirectory);
    l.add("Repeated failure first output tail line: ", r.firstOutputTailLineNumber);
    l.add("Repeated failure first output tail text: ", r.firstOutputTailLineText);
    l.add("Repeated failure latest output tail line: ", r.latestOutputTailLineNumber);
    l.add("Repeated failure latest output tail text: ", r.latestOutputTailLineText);
    // Both ends of the streak share one line and one time format, first failure on the left.
    l.add("Repeated failure window: ",
          IsoDate::secondsText(r.firstOccurredAt) + QStringLiteral(" to ") + IsoDate::secondsText(r.latestOccurredAt));
    l.add("Repeated failure duration: ", milliseconds(r.durationMilliseconds));
    l.add("Repeated failure average interval: ", milliseconds(r.averageIntervalMilliseconds));
    l.add("Repeated failure latest interval: ", milliseconds(r.latestIntervalMilliseconds));
    l.add("Repeated failure latest interval trend: ", rawValue(r.latestIntervalTrend));
    l.add("Repeated failure cadence: ", rawValue(r.cadence));
    l.add("Repeated failure retry pause recommended: ", flag(r.retryPauseRecommended));
    l.add("Repeated failure retry pause severity: ", rawValue(r.retryPauseSeverity));
    l.add("Repeated failure retry pause decision: ", rawValue(r.retryPauseDecision));
    l.add("Repeated failure retry pause decision confidence: ", rawValue(r.retryPauseDecisionConfidence));
    l.add("Repeated failure retry pause decision anchor command id: ", r.retryPauseDecisionAnchorCommandID);
    l.add("Repeated failure retry pause decision reasons: ", r.retryPauseDecisionReasons);
    l.add("Repeated failure retry pause decision refresh triggers: ", r.retryPauseDecisionRefreshTriggers);
    l.add("Repeated failure retry pause cooldown: ", milliseconds(r.retryPauseCooldownMilliseconds));
    // Lines has no overload for times, so presence is tested here before the value is formatted.
    if (r.retryPauseUntil)
        l.add("Repeated failure retry pause until: ", IsoDate::secondsText(*r.retryPauseUntil));
    l.add("Repeated failure retry pause reasons: ", r.retryPauseReasons);
}

// Writes the suggested action but not its command: fromCommandBlocks copies that into
// suggestedNextCommand, which reportText writes just before calling this.
void addAction(Lines &l, const CommandDiagnosticAction &a)
{
    l.add("Suggested next action id: ", rawValue(a.id));
    l.add("Suggested next action source category: ", rawValue(a.sourceCategory));
    l.add("Suggested next action confidence: ", rawValue(a.confidence));
    // Written even when it is 0, unlike the diagnosis's own score, which reportText leaves out at
    // 0.
    l.add("Suggested next action priority score: ", QString::number(a.priorityScore));
    l.add("Suggested next action priority factors: ", a.priorityFactors);
    l.add("Suggested next action evidence anchors: ", a.evidenceAnchors);
    l.add("Suggested next action scope: ", rawValue(a.actionScope));
    l.add("Suggested next action expected result kind: ", rawValue(a.expectedResultKind));
    l.add("Suggested next action expected result fields: ", a.expectedResultFields);
    l.add("Suggested next action expected result signals: ", a.expectedResultSignals);
    l.add("Suggested next action result parsing hints: ", a.resultParsingHints);
    l.add("Suggested next action result interpretation hints: ", a.resultInterpretationHints);
    l.add("Suggested next action result decision hints: ", a.resultDecisionHints);
    l.add("Suggested next action result caveats: ", a.resultCaveats);
    l.add("Suggested next action sensitive result fields: ", a.sensitiveResultFields);
    l.add("Suggested next action result redaction hints: ", a.resultRedactionHints);
    l.add("Suggested next action result refresh triggers: ", a.resultRefreshTriggers);
    l.add("Suggested next action result privacy level: ", rawValue(a.resultPrivacyLevel));
    l.add("Suggested next action result sharing policy: ", rawValue(a.resultSharingPolicy));
    l.add("Suggested next action result retention policy: ", rawValue(a.resultRetentionPolicy));
    l.add("Suggested next action title: ", a.title);
    l.add("Suggested next action safety: ", rawValue(a.safety));
    l.add("Suggested next action execution mode: ", rawValue(a.executionMode));
    l.add("Suggested next action execution target: ", rawValue(a.executionTarget));
    l.add("Suggested next action result validity scope: ", rawValue(a.resultValidityScope));
    l.add("Suggested next action result freshness policy: ", rawValue(a.resultFreshnessPolicy));
    l.add("Suggested next action result reuse key fields: ", a.resultReuseKeyFields);
    l.add("Suggested next action result reuse policy: ", rawValue(a.resultReusePolicy));
    l.add("Suggested next action result reuse validation checks: ", a.resultReuseValidationChecks);
    l.add("Suggested next action retry condition: ", rawValue(a.retryCondition));
    l.add("Suggested next action confirmation reasons: ", a.confirmationReasons);
    // `add` takes only lists of enum values, so lists of sentences go through addAlways; a bare
    // label then tells the reader that the list is empty.
    l.addAlways("Suggested next action preflight checks: ", a.preflightChecks);
    l.addAlways("Suggested next action automation guardrails: ", a.automationGuardrails);
    l.addAlways("Suggested next action user decision points: ", a.userDecisionPoints);
    l.addAlways("Suggested next action completion criteria: ", a.completionCriteria);
    l.add("Suggested next action rationale: ", a.rationale);
    l.addAlways("Suggested next action expected signals: ", a.expectedSignals);
    l.addAlways("Suggested next action fallback steps: ", a.fallbackNextSteps);
    // A false is spelled out too, so the need for confirmation is stated either way.
    l.add("Suggested next action requires confirmation: ", flag(a.requiresConfirmation));
}

}  // namespace

// Writes the fields as they are stored, so masking has to be chosen earlier, when
// fromCommandBlocks builds the diagnosis. The order of the calls is the order of the report.
// Fields that always hold a value, such as counts and enums with a `none`, are tested here by
// hand; optional ones are left to Lines.
std::optional<QString> CommandBlockDiagnostics::reportText() const
{
    Lines l;
    // The count is a plain number in which 0 means nothing to report, so the test cannot be left
    // to `add`.
    if (failedCommandCount > 0)
        l.add("Failed commands: ", QString::number(failedCommandCount));
    if (diagnosticPriorityScore > 0)
        l.add("Diagnostic priority score: ", QString::number(diagnosticPriorityScore));
    l.add("Diagnostic priority factors: ", diagnosticPriorityFactors);
    l.add("Latest failed command id: ", latestFailedCommandID);
    l.add("Latest failed command: ", latestFailedCommand);
    l.add("Latest failed working directory: ", latestFailedWorkingDirectory);
    // An optional integer is written without a unit, for example "Latest failed exit code: 127".
    l.add("Latest failed exit code: ", latestFailedExitCode);
    // Tested here because the integer overload would write the bare number without " ms".
    if (latestFailedDurationMilliseconds)
        l.add("Latest failed duration: ", milliseconds(*latestFailedDurationMilliseconds));
    l.add("Latest failed lifecycle state: ", latestFailedCommandLifecycleState);
    l.add("Latest failed command risk level: ", latestFailedCommandRiskLevel);
    l.add("Latest failed command risk reasons: ", latestFailedCommandRiskReasons);
    l.add("Latest failed command source: ", latestFailedCommandStartSource);
    l.add("Latest failed completion source: ", latestFailedCompletionSource);
    l.add("Latest failed command boundary confidence: ", latestFailedCommandBoundaryConfidence);
    l.add("Latest failed command boundary reasons: ", latestFailedCommandBoundaryReasons);
    // These lines may describe another command than the "Latest failed" lines above, when the
    // newest failure gave no usable line; comparing the two ids shows which case it is.
    l.add("Recent failure command id: ", recentFailureCommandID);
    l.add("Recent failure working directory: ", recentFailureWorkingDirectory);
    l.add("Recent failure diagnostic: ", recentFailureDiagnostic);
    l.add("Recent failure fingerprint: ", recentFailureFingerprint);
    l.add("Recent failure output tail line: ", recentFailureOutputTailLineNumber);
    l.add("Recent failure output tail text: ", recentFailureOutputTailLineText);
    if (repeatedFailureDiagnostic)
        addRepeatedFailure(l, *repeatedFailureDiagnostic);
    // `none` stands for no verdict, and so it gives no line here or for the category and
    // confidence below.
    if (diagnosticSeverity != CommandDiagnosticSeverity::none)
        l.add("Diagnostic severity: ", rawValue(diagnosticSeverity));
    if (diagnosticCategory != CommandDiagnosticCategory::none)
        l.add("Diagnostic category: ", rawValue(diagnosticCategory));
    // Needs no test of its own: with no failures classifyCategory returns no evidence, and an
    // absent text is skipped.
    l.add("Diagnostic category evidence: ", diagnosticCategoryEvidence);
    if (diagnosticCategoryConfidence != CommandDiagnosticConfidence::none)
        l.add("Diagnostic category confidence: ", rawValue(diagnosticCategoryConfidence));
    l.add("Suggested next inspection: ", suggestedNextInspection);
    l.add("Suggested next command: ", suggestedNextCommand);
    if (suggestedNextAction)
        addAction(l, *suggestedNextAction);
    const QStringList lines = l.result();
    // Tested before the heading is added, so a heading never stands alone. A default-constructed
    // diagnosis ends here, as all its fields are absent, empty, zero or `none`.
    if (lines.isEmpty())
        return std::nullopt;
    // The line breaks stand only between lines, so the text has none at its end: one failure count
    // alone gives "Session diagnostics:\nFailed commands: 1".
    return QStringLiteral("Session diagnostics:\n") + lines.join(QLatin1Char('\n'));
}
