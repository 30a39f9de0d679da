/*
 * Builds input for the learned-command tests around one fixed moment, noon, so that scores and
 * time gaps come out the same on every run. finished() and context() supply what the index
 * observes, while record() makes a record directly, with counters that no observation had to
 * produce. The defaults describe a run that can be learned; a test overrides just what it
 * examines.
 */
#pragma once

#include "intelligence/LearnedCommandRecord.h"
#include "records/TerminalCommandBlock.h"

#include <QDateTime>

// Small builders shared by the learned-command tests: a reported context, a finished block
// and a record with chosen counters.
namespace LearnedCommandFixtures {

inline const QDateTime noon = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate);

inline TerminalExecutionContext context(const QString &directory = QStringLiteral("/srv/app"),
                                        TerminalExecutionContextConfidence confidence =
                                            TerminalExecutionContextConfidence::observed)
{
    TerminalExecutionContext result;
    result.targetName = QStringLiteral("Default");
    result.targetFingerprint = TerminalExecutionContext::localSystemFingerprint;
    result.workingDirectory = directory;
    result.user = QStringLiteral("ana");
    result.shell = QStringLiteral("/bin/zsh");
    result.confidence = confidence;
    result.capturedAt = noon;
    return result;
}

// A block started and ended by the shell's own reports (high boundary confidence).
inline TerminalCommandBlock finished(const QString &command, std::optional<qint32> exitCode = 0)
{
    TerminalCommandBlock block;
    block.command = command;
    block.startedAt = noon.addSecs(-2);
    block.endedAt = noon;
    block.exitCode = exitCode;
    block.commandStartSource = TerminalCommandStartSource::shellIntegration;
    block.completionSource = TerminalCommandCompletionSource::shellIntegration;
    return block;
}

inline LearnedCommandRecord record(const QString &command, qint64 successes, qint64 failures,
                                   const QDateTime &lastSeen = noon)
{
    LearnedCommandRecord result;
    result.command = command;
    result.context = context();
    // Has to follow the context, because the identifier is made from the command and the context
    // together.
    result.id = LearnedCommandRecord::makeID(command, result.context);
    // Keeps the sum that observing keeps too: each counted run is either a success or a failure.
    result.observationCount = successes + failures;
    result.successCount = successes;
    result.failureCount = failures;
    result.firstSeenAt = lastSeen.addDays(-1);
    result.lastSeenAt = lastSeen;
    return result;
}

}  // namespace LearnedCommandFixtures
