/*
 * Turns the cases of the repeated-failure enums into fixed snake-case texts and lists the cases of
 * each enum. Every enum has a pair here: a rawValue overload, chosen by the argument's type, and
 * an allCases specialization, chosen by the template argument. The two halves are written out
 * separately and nothing ties them together, so a new enumerator means changing the enum, the
 * switch and the list by hand. Neither half keeps state, so calls can come in any order.
 */
#include "intelligence/RepeatedFailureVocabulary.h"

QString rawValue(RepeatedFailureMatchKind value)
{
    using E = RepeatedFailureMatchKind;
    // No default label, so a compiler that checks enum switches can warn when an enumerator has no
    // text.
    switch (value) {
    case E::exact: return QStringLiteral("exact");
    case E::normalized: return QStringLiteral("normalized");
    }
    // Reached only by a value outside the enumerators, such as one made by a cast; the result is
    // then a null QString.
    return {};
}

// A full specialization is an ordinary function, so it is defined once here and only declared in
// the header. The list follows the declaration order of the enum, as do the lists below.
template <>
QList<RepeatedFailureMatchKind> allCases<RepeatedFailureMatchKind>()
{
    using E = RepeatedFailureMatchKind;
    return {E::exact, E::normalized};
}

QString rawValue(RepeatedFailureContextChangeReason value)
{
    using E = RepeatedFailureContextChangeReason;
    switch (value) {
    // Both texts also occur in RepeatedFailureContextStability, so a text alone does not tell
    // which enum it came from.
    case E::commandChanged: return QStringLiteral("command_changed");
    case E::workingDirectoryChanged: return QStringLiteral("working_directory_changed");
    }
    return {};
}

template <>
QList<RepeatedFailureContextChangeReason> allCases<RepeatedFailureContextChangeReason>()
{
    using E = RepeatedFailureContextChangeReason;
    return {E::commandChanged, E::workingDirectoryChanged};
}

QString rawValue(RepeatedFailureContextStability value)
{
    using E = RepeatedFailureContextStability;
    switch (value) {
    case E::stable: return QStringLiteral("stable");
    case E::commandChanged: return QStringLiteral("command_changed");
    case E::workingDirectoryChanged: return QStringLiteral("working_directory_changed");
    // A change of both has a text of its own here, while RepeatedFailureContextChangeReason has no
    // combined case and names each change singly.
    case E::commandAndWorkingDirectoryChanged: return QStringLiteral("command_and_working_directory_changed");
    }
    return {};
}

template <>
QList<RepeatedFailureContextStability> allCases<RepeatedFailureContextStability>()
{
    using E = RepeatedFailureContextStability;
    return {E::stable, E::commandChanged, E::workingDirectoryChanged, E::commandAndWorkingDirectoryChanged};
}

QString rawValue(RepeatedFailureCadence value)
{
    using E = RepeatedFailureCadence;
    switch (value) {
    case E::immediateRetry: return QStringLiteral("immediate_retry");
    case E::rapidRetry: return QStringLiteral("rapid_retry");
    case E::spacedRetry: return QStringLiteral("spaced_retry");
    }
    return {};
}

template <>
QList<RepeatedFailureCadence> allCases<RepeatedFailureCadence>()
{
    using E = RepeatedFailureCadence;
    return {E::immediateRetry, E::rapidRetry, E::spacedRetry};
}

QString rawValue(RepeatedFailureLatestIntervalTrend value)
{
    using E = RepeatedFailureLatestIntervalTrend;
    switch (value) {
    case E::accelerating: return QStringLiteral("accelerating");
    case E::steady: return QStringLiteral("steady");
    case E::slowing: return QStringLiteral("slowing");
    }
    return {};
}

template <>
QList<RepeatedFailureLatestIntervalTrend> allCases<RepeatedFailureLatestIntervalTrend>()
{
    using E = RepeatedFailureLatestIntervalTrend;
    return {E::accelerating, E::steady, E::slowing};
}

QString rawValue(RepeatedFailureRetryPauseReason value)
{
    using E = RepeatedFailureRetryPauseReason;
    switch (value) {
    // The same text as RepeatedFailureCadence::immediateRetry, but a separate case of a separate
    // enum; changing one leaves the other as it was.
    case E::immediateRetry: return QStringLiteral("immediate_retry");
    case E::acceleratingRetry: return QStringLiteral("accelerating_retry");
    case E::stableContext: return QStringLiteral("stable_context");
    }
    return {};
}

template <>
QList<RepeatedFailureRetryPauseReason> allCases<RepeatedFailureRetryPauseReason>()
{
    using E = RepeatedFailureRetryPauseReason;
    return {E::immediateRetry, E::acceleratingRetry, E::stableContext};
}

QString rawValue(RepeatedFailureRetryPauseSeverity value)
{
    using E = RepeatedFailureRetryPauseSeverity;
    switch (value) {
    // An ordinary case with its own text, so a severity of none gives "none" and not the null
    // string returned for unknown values.
    case E::none: return QStringLiteral("none");
    case E::advisory: return QStringLiteral("advisory");
    case E::strong: return QStringLiteral("strong");
    }
    return {};
}

template <>
QList<RepeatedFailureRetryPauseSeverity> allCases<RepeatedFailureRetryPauseSeverity>()
{
    using E = RepeatedFailureRetryPauseSeverity;
    return {E::none, E::advisory, E::strong};
}

QString rawValue(RepeatedFailureRetryPauseDecision value)
{
    using E = RepeatedFailureRetryPauseDecision;
    switch (value) {
    case E::none: return QStringLiteral("none");
    case E::inspectBeforeRetry: return QStringLiteral("inspect_before_retry");
    case E::waitBeforeRetry: return QStringLiteral("wait_before_retry");
    }
    return {};
}

template <>
QList<RepeatedFailureRetryPauseDecision> allCases<RepeatedFailureRetryPauseDecision>()
{
    using E = RepeatedFailureRetryPauseDecision;
    return {E::none, E::inspectBeforeRetry, E::waitBeforeRetry};
}

QString rawValue(RepeatedFailureRetryPauseDecisionConfidence value)
{
    using E = RepeatedFailureRetryPauseDecisionConfidence;
    switch (value) {
    case E::none: return QStringLiteral("none");
    case E::medium: return QStringLiteral("medium");
    case E::high: return QStringLiteral("high");
    }
    return {};
}

template <>
QList<RepeatedFailureRetryPauseDecisionConfidence> allCases<RepeatedFailureRetryPauseDecisionConfidence>()
{
    using E = RepeatedFailureRetryPauseDecisionConfidence;
    return {E::none, E::medium, E::high};
}

QString rawValue(RepeatedFailureRetryPauseDecisionRefreshTrigger value)
{
    using E = RepeatedFailureRetryPauseDecisionRefreshTrigger;
    switch (value) {
    case E::cooldownElapsed: return QStringLiteral("cooldown_elapsed");
    case E::newCommandResult: return QStringLiteral("new_command_result");
    case E::contextChanged: return QStringLiteral("context_changed");
    }
    return {};
}

template <>
QList<RepeatedFailureRetryPauseDecisionRefreshTrigger> allCases<RepeatedFailureRetryPauseDecisionRefreshTrigger>()
{
    using E = RepeatedFailureRetryPauseDecisionRefreshTrigger;
    // The same order in which repeatedFailureRetryPauseRefreshTriggers is documented to give its
    // triggers: the cooldown first, then the other two.
    return {E::cooldownElapsed, E::newCommandResult, E::contextChanged};
}
