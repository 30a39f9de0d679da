/*
 * Builds finished, failed and still running command blocks from a few arguments, so that a test
 * states only what matters to it. failed is finished with exit code 1, and running leaves the end
 * time unset.
 */
#pragma once

#include "records/TerminalCommandBlock.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Command blocks for the diagnostics tests: each ends `endSeconds` after a fixed epoch, having
// started a second before, as reported by shell integration.
namespace DiagnosticBlocks {

inline const QDateTime epoch = QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);

// An exit code or directory of std::nullopt stays unset in the block, which is how a test makes a
// command without a known status.
inline TerminalCommandBlock finished(const QString &command, std::optional<qint32> exitCode, const QString &output,
                                     double endSeconds, std::optional<QString> directory = QStringLiteral("/home/ana/app"))
{
    TerminalCommandBlock block;
    block.command = command;
    block.workingDirectory = directory;
    // Rounding brings a product such as 3 * 0.2 s to exactly 600 ms despite its binary fraction.
    block.endedAt = epoch.addMSecs(qRound64(endSeconds * 1000));
    block.startedAt = block.endedAt->addSecs(-1);
    block.exitCode = exitCode;
    block.outputTail = output;
    block.outputCharacterCount = output.size();
    block.commandStartSource = TerminalCommandStartSource::shellIntegration;
    block.completionSource = TerminalCommandCompletionSource::shellIntegration;
    return block;
}

inline TerminalCommandBlock failed(const QString &command, const QString &output, double endSeconds,
                                   std::optional<QString> directory = QStringLiteral("/home/ana/app"))
{
    return finished(command, 1, output, endSeconds, directory);
}

// The seconds give the start here, while the other helpers take the end.
inline TerminalCommandBlock running(const QString &command, double startSeconds)
{
    TerminalCommandBlock block;
    block.command = command;
    block.startedAt = epoch.addMSecs(qRound64(startSeconds * 1000));
    block.commandStartSource = TerminalCommandStartSource::shellIntegration;
    return block;
}

}  // namespace DiagnosticBlocks
