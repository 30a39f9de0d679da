/*
 * Condenses a list of command blocks into counts, failure findings and the longest finished run,
 * then derives badges from those numbers alone. The failure figures come from
 * CommandBlockDiagnostics; the loop here adds the running count and the longest duration.
 */
#include "sidebar/SessionCommandStats.h"

#include "intelligence/CommandBlockDiagnostics.h"
#include "platform/L10n.h"

SessionCommandStats SessionCommandStats::fromCommandBlocks(const QList<TerminalCommandBlock> &blocks, qint64 portCount)
{
    SessionCommandStats stats;
    stats.commandCount = blocks.size();
    const CommandBlockDiagnostics diagnostics = CommandBlockDiagnostics::fromCommandBlocks(blocks, true);
    stats.failureCount = diagnostics.failedCommandCount;
    stats.recentFailureDiagnostic = diagnostics.recentFailureDiagnostic;
    stats.repeatedFailureDiagnostic = diagnostics.repeatedFailureDiagnostic;
    stats.portCount = portCount;
    for (const TerminalCommandBlock &block : blocks) {
        if (!block.endedAt) {
            ++stats.runningCount;
            continue;
        }
        // A finished block without a duration counts as 0, so the longest run is empty only when
        // nothing has finished. Durations of 1200, 900 and 4000 give 1200, 1200, then 4000.
        const qint64 duration = block.durationMilliseconds().value_or(0);
        if (!stats.longestDurationMilliseconds || duration > *stats.longestDurationMilliseconds)
            stats.longestDurationMilliseconds = duration;
    }
    return stats;
}

QStringList SessionCommandStats::achievements() const
{
    QStringList badges;
    if (commandCount >= 10)
        badges.append(L10n::string(QStringLiteral("stats.achievement.ten_commands")));
    if (commandCount > 0 && failureCount == 0)
        badges.append(L10n::string(QStringLiteral("stats.achievement.clean_run")));
    if (portCount > 0)
        badges.append(L10n::string(QStringLiteral("stats.achievement.service_online")));
    // The limit is inclusive: 60000 ms, one minute, earns the badge and 59999 does not.
    if (longestDurationMilliseconds && *longestDurationMilliseconds >= 60000)
        badges.append(L10n::string(QStringLiteral("stats.achievement.long_runner")));
    return badges;
}
