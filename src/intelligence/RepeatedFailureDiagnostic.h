#pragma once

#include "intelligence/RepeatedFailureVocabulary.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

struct TerminalCommandBlock;

// The latest run of at least three finished commands of a tab that failed in a row with the
// same failure fingerprint: who, where and when, how quickly the user retries, and whether to
// pause before the next retry. Computed afresh from the blocks each time; never stored.
struct RepeatedFailureDiagnostic {
    QString diagnostic;
    QString fingerprint;
    RepeatedFailureMatchKind matchKind = RepeatedFailureMatchKind::exact;
    QList<QUuid> commandIDs;
    QStringList uniqueCommands;
    QStringList uniqueWorkingDirectories;
    bool contextChanged = false;
    RepeatedFailureContextStability contextStability = RepeatedFailureContextStability::stable;
    QList<RepeatedFailureContextChangeReason> contextChangeReasons;
    QUuid firstCommandID;
    QUuid latestCommandID;
    QString firstCommand;
    QString latestCommand;
    std::optional<QString> firstWorkingDirectory;
    std::optional<QString> latestWorkingDirectory;
    std::optional<qint64> firstOutputTailLineNumber;
    std::optional<QString> firstOutputTailLineText;
    std::optional<qint64> latestOutputTailLineNumber;
    std::optional<QString> latestOutputTailLineText;
    QDateTime firstOccurredAt;
    QDateTime latestOccurredAt;
    qint64 durationMilliseconds = 0;
    qint64 averageIntervalMilliseconds = 0;
    qint64 latestIntervalMilliseconds = 0;
    RepeatedFailureLatestIntervalTrend latestIntervalTrend = RepeatedFailureLatestIntervalTrend::steady;
    RepeatedFailureCadence cadence = RepeatedFailureCadence::immediateRetry;
    bool retryPauseRecommended = false;
    RepeatedFailureRetryPauseSeverity retryPauseSeverity = RepeatedFailureRetryPauseSeverity::none;
    RepeatedFailureRetryPauseDecision retryPauseDecision = RepeatedFailureRetryPauseDecision::none;
    RepeatedFailureRetryPauseDecisionConfidence retryPauseDecisionConfidence =
        RepeatedFailureRetryPauseDecisionConfidence::none;
    std::optional<QUuid> retryPauseDecisionAnchorCommandID;
    QList<RepeatedFailureRetryPauseReason> retryPauseDecisionReasons;
    QList<RepeatedFailureRetryPauseDecisionRefreshTrigger> retryPauseDecisionRefreshTriggers;
    qint64 retryPauseCooldownMilliseconds = 0;
    std::optional<QDateTime> retryPauseUntil;
    QList<RepeatedFailureRetryPauseReason> retryPauseReasons;
    qint64 count = 0;

    // The streak ending at the tab's most recent finished block, when that block failed with a
    // usable diagnostic line and at least two earlier finished blocks right before it failed
    // with the same fingerprint. Running blocks are ignored. Texts are masked when `redact` is
    // set (line numbers never change).
    static std::optional<RepeatedFailureDiagnostic> fromCommandBlocks(const QList<TerminalCommandBlock> &blocks,
                                                                      bool redact);

    bool operator==(const RepeatedFailureDiagnostic &other) const = default;
};

// The reasons to pause before the next retry, in this order: immediateRetry for an immediate
// cadence, acceleratingRetry for an accelerating trend, stableContext for a stable context.
QList<RepeatedFailureRetryPauseReason> repeatedFailureRetryPauseReasons(RepeatedFailureCadence cadence,
                                                                       RepeatedFailureLatestIntervalTrend trend,
                                                                       RepeatedFailureContextStability stability);
// When to think again about the advice: nothing without advice; else newCommandResult and
// contextChanged, after cooldownElapsed when a pause-until time is known.
QList<RepeatedFailureRetryPauseDecisionRefreshTrigger> repeatedFailureRetryPauseRefreshTriggers(
    RepeatedFailureRetryPauseSeverity severity, const std::optional<QDateTime> &pauseUntil);
