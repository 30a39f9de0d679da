#pragma once

#include "platform/RawValue.h"

// The closed vocabularies of the repeated-failure analysis; each case travels as its
// snake-case raw text.

// Whether every failure of a streak printed the same line, or lines that agree only
// once numbers, paths and hashes are masked.
enum class RepeatedFailureMatchKind { exact, normalized };
QString rawValue(RepeatedFailureMatchKind value);
template <>
QList<RepeatedFailureMatchKind> allCases<RepeatedFailureMatchKind>();

// What changed between the failures of a streak.
enum class RepeatedFailureContextChangeReason { commandChanged, workingDirectoryChanged };
QString rawValue(RepeatedFailureContextChangeReason value);
template <>
QList<RepeatedFailureContextChangeReason> allCases<RepeatedFailureContextChangeReason>();

// Whether the command and directory stayed the same across a streak.
enum class RepeatedFailureContextStability {
    stable,
    commandChanged,
    workingDirectoryChanged,
    commandAndWorkingDirectoryChanged,
};
QString rawValue(RepeatedFailureContextStability value);
template <>
QList<RepeatedFailureContextStability> allCases<RepeatedFailureContextStability>();

// How quickly the user retries.
enum class RepeatedFailureCadence { immediateRetry, rapidRetry, spacedRetry };
QString rawValue(RepeatedFailureCadence value);
template <>
QList<RepeatedFailureCadence> allCases<RepeatedFailureCadence>();

// The latest gap between failures compared with the mean gap.
enum class RepeatedFailureLatestIntervalTrend { accelerating, steady, slowing };
QString rawValue(RepeatedFailureLatestIntervalTrend value);
template <>
QList<RepeatedFailureLatestIntervalTrend> allCases<RepeatedFailureLatestIntervalTrend>();

// Why a pause before the next retry is advised.
enum class RepeatedFailureRetryPauseReason { immediateRetry, acceleratingRetry, stableContext };
QString rawValue(RepeatedFailureRetryPauseReason value);
template <>
QList<RepeatedFailureRetryPauseReason> allCases<RepeatedFailureRetryPauseReason>();

// How strongly a pause is advised.
enum class RepeatedFailureRetryPauseSeverity { none, advisory, strong };
QString rawValue(RepeatedFailureRetryPauseSeverity value);
template <>
QList<RepeatedFailureRetryPauseSeverity> allCases<RepeatedFailureRetryPauseSeverity>();

// What to do before the next retry.
enum class RepeatedFailureRetryPauseDecision { none, inspectBeforeRetry, waitBeforeRetry };
QString rawValue(RepeatedFailureRetryPauseDecision value);
template <>
QList<RepeatedFailureRetryPauseDecision> allCases<RepeatedFailureRetryPauseDecision>();

// How sure the retry decision is.
enum class RepeatedFailureRetryPauseDecisionConfidence { none, medium, high };
QString rawValue(RepeatedFailureRetryPauseDecisionConfidence value);
template <>
QList<RepeatedFailureRetryPauseDecisionConfidence> allCases<RepeatedFailureRetryPauseDecisionConfidence>();

// An event after which the retry decision should be made again.
enum class RepeatedFailureRetryPauseDecisionRefreshTrigger {
    cooldownElapsed,
    newCommandResult,
    contextChanged,
};
QString rawValue(RepeatedFailureRetryPauseDecisionRefreshTrigger value);
template <>
QList<RepeatedFailureRetryPauseDecisionRefreshTrigger> allCases<RepeatedFailureRetryPauseDecisionRefreshTrigger>();
