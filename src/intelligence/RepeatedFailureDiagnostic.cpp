/*
 * Finds a run of like failures at the recent end of a block list and turns it into a diagnostic
 * with retry advice. Finished blocks are sorted newest first, and the streak is collected until a
 * success or another fingerprint breaks it, then reversed to read oldest first. Commands,
 * directories and times are filled in from the streak. Context, cadence and trend are derived from
 * those, and the advice comes last because it reads all three. The two free functions hold the
 * rules for reasons and refresh triggers and depend on their arguments alone.
 */
#include "intelligence/RepeatedFailureDiagnostic.h"

#include "intelligence/CommandBlockDiagnostics.h"
#include "intelligence/FailureDiagnosticRecord.h"
#include "text/RunbookSensitiveRedactor.h"

#include <algorithm>

namespace {

// Three failures give at least two intervals, so the latest can be compared with an average, and
// the code below can divide by `count - 1` and reach the last but one member.
constexpr qsizetype minimumStreak = 3;
constexpr qint64 immediateRetryMilliseconds = 1000;
constexpr qint64 rapidRetryMilliseconds = 30000;
constexpr qint64 strongCooldownMilliseconds = 120000;
constexpr qint64 advisoryCooldownMilliseconds = 30000;

// `block` points into the caller's list, so a Member must not outlive it; the diagnostic takes
// copies of what it needs.
struct Member {
    const TerminalCommandBlock *block;
    FailureDiagnosticRecord record;
};

QString trimmedCommand(const TerminalCommandBlock &block, bool redact)
{
    const QString command = block.command.trimmed();
    return redact ? RunbookSensitiveRedactor::redact(command) : command;
}

// Steady covers half to one and a half times the average, both ends included, in whole numbers.
// For an average of 10000 ms, 4999 is accelerating, 5000 to 15000 steady and 15001 slowing.
RepeatedFailureLatestIntervalTrend trendOf(qint64 average, qint64 latest)
{
    // Failures at the same moment have no interval to compare against.
    if (average <= 0)
        return RepeatedFailureLatestIntervalTrend::steady;
    if (2 * latest < average)
        return RepeatedFailureLatestIntervalTrend::accelerating;
    if (2 * latest > 3 * average)
        return RepeatedFailureLatestIntervalTrend::slowing;
    return RepeatedFailureLatestIntervalTrend::steady;
}

// The bounds are inclusive: 1000 ms is still an immediate retry, 1001 to 30000 a rapid one and
// 30001 a spaced one.
RepeatedFailureCadence cadenceOf(qint64 average)
{
    if (average <= immediateRetryMilliseconds)
        return RepeatedFailureCadence::immediateRetry;
    if (average <= rapidRetryMilliseconds)
        return RepeatedFailureCadence::rapidRetry;
    return RepeatedFailureCadence::spacedRetry;
}

// Needs both unique lists filled in first; two different values in a list are enough to count as a
// change.
void setContext(RepeatedFailureDiagnostic &d)
{
    using Stability = RepeatedFailureContextStability;
    const bool commandChanged = d.uniqueCommands.size() >= 2;
    const bool directoryChanged = d.uniqueWorkingDirectories.size() >= 2;
    if (commandChanged)
        d.contextChangeReasons.append(RepeatedFailureContextChangeReason::commandChanged);
    if (directoryChanged)
        d.contextChangeReasons.append(RepeatedFailureContextChangeReason::workingDirectoryChanged);
    d.contextChanged = !d.contextChangeReasons.isEmpty();
    if (commandChanged && directoryChanged)
        d.contextStability = Stability::commandAndWorkingDirectoryChanged;
    else if (commandChanged)
        d.contextStability = Stability::commandChanged;
    else if (directoryChanged)
        d.contextStability = Stability::workingDirectoryChanged;
    else
        d.contextStability = Stability::stable;
}

// Reads the cadence, trend, stability and the latest command's identifier and time, so these must
// be set before the call. With no reason found, severity, decision and cooldown keep their default
// values.
void setRetryAdvice(RepeatedFailureDiagnostic &d)
{
    using Reason = RepeatedFailureRetryPauseReason;
    using Severity = RepeatedFailureRetryPauseSeverity;
    d.retryPauseReasons = repeatedFailureRetryPauseReasons(d.cadence, d.latestIntervalTrend, d.contextStability);
    d.retryPauseDecisionReasons = d.retryPauseReasons;
    d.retryPauseRecommended = !d.retryPauseReasons.isEmpty();
    // These two reasons outrank a stable context: a stable context alone gives the 30 s advisory,
    // and either of these gives the 120 s strong pause whatever else is in the list.
    if (d.retryPauseReasons.contains(Reason::immediateRetry) || d.retryPauseReasons.contains(Reason::acceleratingRetry)) {
        d.retryPauseSeverity = Severity::strong;
        d.retryPauseDecision = RepeatedFailureRetryPauseDecision::waitBeforeRetry;
        d.retryPauseDecisionConfidence = RepeatedFailureRetryPauseDecisionConfidence::high;
        d.retryPauseCooldownMilliseconds = strongCooldownMilliseconds;
    } else if (d.retryPauseRecommended) {
        d.retryPauseSeverity = Severity::advisory;
        d.retryPauseDecision = RepeatedFailureRetryPauseDecision::inspectBeforeRetry;
        d.retryPauseDecisionConfidence = RepeatedFailureRetryPauseDecisionConfidence::medium;
        d.retryPauseCooldownMilliseconds = advisoryCooldownMilliseconds;
    }
    // The pause runs from the latest failure, not from the moment of this call: a strong one for a
    // failure at 10:00:00 lasts until 10:02:00, and may be over already.
    if (d.retryPauseRecommended) {
        d.retryPauseDecisionAnchorCommandID = d.latestCommandID;
        d.retryPauseUntil = d.latestOccurredAt.addMSecs(d.retryPauseCooldownMilliseconds);
    }
    // Comes last because the triggers depend on the severity and the end time set above.
    d.retryPauseDecisionRefreshTriggers =
        repeatedFailureRetryPauseRefreshTriggers(d.retryPauseSeverity, d.retryPauseUntil);
}

}  // namespace

QList<RepeatedFailureRetryPauseReason> repeatedFailureRetryPauseReasons(
    RepeatedFailureCadence cadence, RepeatedFailureLatestIntervalTrend trend, RepeatedFailureContextStability stability)
{
    // Reasons are added in a fixed order, cadence, trend, then context, so equal input gives an
    // equal list. Rapid and spaced cadences add none.
    QList<RepeatedFailureRetryPauseReason> reasons;
    if (cadence == RepeatedFailureCadence::immediateRetry)
        reasons.append(RepeatedFailureRetryPauseReason::immediateRetry);
    if (trend == RepeatedFailureLatestIntervalTrend::accelerating)
        reasons.append(RepeatedFailureRetryPauseReason::acceleratingRetry);
    if (stability == RepeatedFailureContextStability::stable)
        reasons.append(RepeatedFailureRetryPauseReason::stableContext);
    return reasons;
}

QList<RepeatedFailureRetryPauseDecisionRefreshTrigger> repeatedFailureRetryPauseRefreshTriggers(
    RepeatedFailureRetryPauseSeverity severity, const std::optional<QDateTime> &pauseUntil)
{
    using Trigger = RepeatedFailureRetryPauseDecisionRefreshTrigger;
    // Without a pause there is no decision to refresh.
    if (severity == RepeatedFailureRetryPauseSeverity::none)
        return {};
    QList<Trigger> triggers;
    // A cooldown can elapse only when there is an end time; the other two triggers apply to any
    // pause.
    if (pauseUntil)
        triggers.append(Trigger::cooldownElapsed);
    triggers << Trigger::newCommandResult << Trigger::contextChanged;
    return triggers;
}

std::optional<RepeatedFailureDiagnostic> RepeatedFailureDiagnostic::fromCommandBlocks(
    const QList<TerminalCommandBlock> &blocks, bool redact)
{
    // Pointers avoid copying the blocks and stay valid because `blocks` is not changed here. A
    // running block is left out, so it neither extends nor breaks a streak.
    QList<const TerminalCommandBlock *> finished;
    for (const TerminalCommandBlock &block : blocks) {
        if (block.endedAt)
            finished.append(&block);
    }
    std::stable_sort(finished.begin(), finished.end(), [](const TerminalCommandBlock *a, const TerminalCommandBlock *b) {
        return isMoreRecentCommandBlock(*a, *b);
    });
    // A success as the newest finished block means the trouble is over, however many failures came
    // before it.
    if (finished.isEmpty() || !isFailedCommandBlock(*finished.first()))
        return std::nullopt;

    // The streak, most recent first: failed blocks with a record of the latest one's fingerprint.
    QList<Member> streak;
    for (const TerminalCommandBlock *block : std::as_const(finished)) {
        // Older failures beyond a break do not count: newest first, failure, failure, success,
        // failure is a streak of two and gives nothing.
        if (!isFailedCommandBlock(*block))
            break;
        std::optional<FailureDiagnosticRecord> record = FailureDiagnosticRecord::fromCommandBlock(*block, redact);
        // The newest block sets the fingerprint, since the streak is still empty then; a failed
        // block that yields no record ends the streak as well.
        if (!record || (!streak.isEmpty() && record->fingerprint != streak.first().record.fingerprint))
            break;
        streak.append({block, *record});
    }
    if (streak.size() < minimumStreak)
        return std::nullopt;
    std::reverse(streak.begin(), streak.end());  // oldest first from here on
    const Member &first = streak.first();
    const Member &latest = streak.last();

    RepeatedFailureDiagnostic d;
    d.count = streak.size();
    d.diagnostic = latest.record.diagnostic;
    d.fingerprint = latest.record.fingerprint;
    // Exact needs the same diagnostic text in every member; otherwise only the fingerprints agree,
    // and the latest text stands for the group.
    d.matchKind = std::all_of(streak.cbegin(), streak.cend(),
                              [&latest](const Member &m) { return m.record.diagnostic == latest.record.diagnostic; })
                      ? RepeatedFailureMatchKind::exact
                      : RepeatedFailureMatchKind::normalized;
    QStringList commands;
    QStringList directories;
    for (const Member &member : std::as_const(streak)) {
        d.commandIDs.append(member.block->id);
        commands.append(trimmedCommand(*member.block, redact));
        // A block without a usable directory adds nothing, so a missing directory beside a known
        // one is not a change of directory.
        if (const std::optional<QString> directory =
                CommandBlockDiagnostics::cleanedOptionalText(member.block->workingDirectory, redact))
            directories.append(*directory);
    }
    d.uniqueCommands = CommandBlockDiagnostics::uniqueTrimmedValues(commands);
    d.uniqueWorkingDirectories = CommandBlockDiagnostics::uniqueTrimmedValues(directories);
    setContext(d);

    d.firstCommandID = first.block->id;
    d.latestCommandID = latest.block->id;
    d.firstCommand = trimmedCommand(*first.block, redact);
    d.latestCommand = trimmedCommand(*latest.block, redact);
    d.firstWorkingDirectory = CommandBlockDiagnostics::cleanedOptionalText(first.block->workingDirectory, redact);
    d.latestWorkingDirectory = CommandBlockDiagnostics::cleanedOptionalText(latest.block->workingDirectory, redact);
    d.firstOutputTailLineNumber = first.record.outputTailLineNumber;
    d.firstOutputTailLineText = first.record.outputTailLineText;
    d.latestOutputTailLineNumber = latest.record.outputTailLineNumber;
    d.latestOutputTailLineText = latest.record.outputTailLineText;

    d.firstOccurredAt = diagnosticOccurredAt(*first.block);
    d.latestOccurredAt = diagnosticOccurredAt(*latest.block);
    d.durationMilliseconds = elapsedMilliseconds(d.firstOccurredAt, d.latestOccurredAt);
    d.latestIntervalMilliseconds = elapsedMilliseconds(diagnosticOccurredAt(*streak.at(streak.size() - 2).block), d.latestOccurredAt);
    // The intervals add up to the whole span, so this is their mean, rounded down. Failures at 0,
    // 20 and 24 s span 24000 ms and average 12000, a rapid retry; the latest interval of 4000 is
    // under half of that, so the trend is accelerating and the pause strong.
    d.averageIntervalMilliseconds = d.durationMilliseconds / (d.count - 1);
    d.cadence = cadenceOf(d.averageIntervalMilliseconds);
    d.latestIntervalTrend = trendOf(d.averageIntervalMilliseconds, d.latestIntervalMilliseconds);
    setRetryAdvice(d);
    return d;
}
