#pragma once

#include "intelligence/CommandDiagnosticAction.h"
#include "intelligence/CommandDiagnosticVocabulary.h"
#include "intelligence/RepeatedFailureDiagnostic.h"
#include "records/TerminalCommandBlock.h"
#include "records/TerminalCommandRiskLevel.h"
#include "records/TerminalCommandRiskReason.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The diagnosis of one tab's command history: how many commands failed, the latest failure in
// full, the latest failure that printed a usable line, the repeated-failure streak, severity,
// category, priority, and a suggested read-only next step. A pure function of the blocks,
// built afresh by every consumer (inspector, runbook, task panel, automation); never stored.
struct CommandBlockDiagnostics {
    qint64 failedCommandCount = 0;
    qint64 diagnosticPriorityScore = 0;
    QList<CommandDiagnosticPriorityFactor> diagnosticPriorityFactors;
    std::optional<QUuid> latestFailedCommandID;
    std::optional<QString> latestFailedCommand;
    std::optional<QString> latestFailedWorkingDirectory;
    std::optional<qint32> latestFailedExitCode;
    std::optional<qint64> latestFailedDurationMilliseconds;
    std::optional<TerminalCommandLifecycleState> latestFailedCommandLifecycleState;
    std::optional<TerminalCommandRiskLevel> latestFailedCommandRiskLevel;
    QList<TerminalCommandRiskReason> latestFailedCommandRiskReasons;
    std::optional<TerminalCommandStartSource> latestFailedCommandStartSource;
    std::optional<TerminalCommandCompletionSource> latestFailedCompletionSource;
    std::optional<TerminalCommandBoundaryConfidence> latestFailedCommandBoundaryConfidence;
    QList<TerminalCommandBoundaryReason> latestFailedCommandBoundaryReasons;
    std::optional<QUuid> recentFailureCommandID;
    std::optional<QString> recentFailureWorkingDirectory;
    std::optional<QString> recentFailureDiagnostic;
    std::optional<QString> recentFailureFingerprint;
    std::optional<qint64> recentFailureOutputTailLineNumber;
    std::optional<QString> recentFailureOutputTailLineText;
    std::optional<RepeatedFailureDiagnostic> repeatedFailureDiagnostic;
    std::optional<QString> suggestedNextInspection;
    std::optional<QString> suggestedNextCommand;
    CommandDiagnosticSeverity diagnosticSeverity = CommandDiagnosticSeverity::none;
    CommandDiagnosticCategory diagnosticCategory = CommandDiagnosticCategory::none;
    std::optional<QString> diagnosticCategoryEvidence;
    CommandDiagnosticConfidence diagnosticCategoryConfidence = CommandDiagnosticConfidence::none;
    std::optional<CommandDiagnosticAction> suggestedNextAction;

    // The diagnosis of the blocks (in the tab's order); texts are masked when `redact` is set,
    // while the risk rating always reads the block's own command.
    static CommandBlockDiagnostics fromCommandBlocks(const QList<TerminalCommandBlock> &blocks, bool redact);

    // The plain-text session report ("Session diagnostics:" and one "Label: value" line per
    // field with something to say); nothing when no line would be written. Masks nothing.
    std::optional<QString> reportText() const;

    // The line that best describes a block's failure: the primary line of its stored output
    // summary, else of a summary of its output tail; trimmed; nothing when empty.
    static std::optional<QString> failureDiagnosticLine(const TerminalCommandBlock &block);

    struct OutputTailLine {
        qint64 number = 0;  // 1-based; empty lines count
        QString text;       // trimmed; masked when asked
        bool operator==(const OutputTailLine &other) const = default;
    };
    // Where the diagnostic line stands in the output tail: the first line equal to it, else
    // the first that contains it or that it contains.
    static std::optional<OutputTailLine> locateOutputTailLine(const QString &outputTail, const QString &diagnosticLine,
                                                              bool redact);

    // A normal form of a failure line in which numbers, paths, hashes, addresses, e-mail
    // addresses and URLs are masked, so repeats of one failure compare equal. Always passes
    // the text through the redactor first. At most 180 characters.
    static QString failureFingerprint(const QString &text);

    static CommandDiagnosticSeverity classifySeverity(qint64 failedCount, const std::optional<QString> &recentDiagnostic,
                                                      const std::optional<RepeatedFailureDiagnostic> &repeated);

    struct CategoryVerdict {
        CommandDiagnosticCategory category = CommandDiagnosticCategory::none;
        std::optional<QString> evidence;
        CommandDiagnosticConfidence confidence = CommandDiagnosticConfidence::none;
        bool operator==(const CategoryVerdict &other) const = default;
    };
    static CategoryVerdict classifyCategory(qint64 failedCount, const std::optional<QString> &latestFailedCommand,
                                            const std::optional<QString> &recentDiagnostic,
                                            const std::optional<RepeatedFailureDiagnostic> &repeated);

    static QList<CommandDiagnosticPriorityFactor> priorityFactors(qint64 failedCount, CommandDiagnosticSeverity severity,
                                                                  CommandDiagnosticCategory category,
                                                                  CommandDiagnosticConfidence confidence,
                                                                  const std::optional<RepeatedFailureDiagnostic> &repeated);

    // Each text trimmed, empty ones dropped, later duplicates dropped, first-seen order kept.
    static QStringList uniqueTrimmedValues(const QStringList &values);
    // Trimmed; nothing when absent or empty; masked when `redact` is set.
    static std::optional<QString> cleanedOptionalText(const std::optional<QString> &text, bool redact);

    bool operator==(const CommandBlockDiagnostics &other) const = default;
};

// Ended, with an exit code other than 0 (an interrupt with 130 counts; a running block never).
bool isFailedCommandBlock(const TerminalCommandBlock &block);
// The recency order of the diagnostics (most recent first, used with a stable sort): true
// when the first block's time (its end, or its start while it runs) is later.
bool isMoreRecentCommandBlock(const TerminalCommandBlock &first, const TerminalCommandBlock &second);
// A block's time: its end, or its start while it runs.
QDateTime diagnosticOccurredAt(const TerminalCommandBlock &block);
// Whole milliseconds from `from` to `to`, truncated; 0 when below 1.
qint64 elapsedMilliseconds(const QDateTime &from, const QDateTime &to);
// "999 ms", "59 s", "2 min 5 s".
QString formatDurationMilliseconds(qint64 milliseconds);
