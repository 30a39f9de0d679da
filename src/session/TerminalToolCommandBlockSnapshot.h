#pragma once

#include "records/TerminalCommandBlock.h"
#include "records/TerminalCommandRiskLevel.h"
#include "records/TerminalCommandRiskReason.h"
#include "records/TerminalOutputSummary.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One command block as the published tool state shows it: the block's own fields with its
// derived lifecycle state, risk rating, boundary confidence and reasons and duration. The
// execution context is not published.
struct TerminalToolCommandBlockSnapshot {
    QUuid id;
    QString command;
    std::optional<QString> workingDirectory;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    std::optional<qint32> exitCode;
    TerminalCommandLifecycleState commandLifecycleState = TerminalCommandLifecycleState::running;
    TerminalCommandRiskLevel commandRiskLevel = TerminalCommandRiskLevel::unknown;
    QList<TerminalCommandRiskReason> commandRiskReasons;
    std::optional<TerminalCommandStartSource> commandStartSource;
    std::optional<TerminalCommandCompletionSource> completionSource;
    TerminalCommandBoundaryConfidence commandBoundaryConfidence = TerminalCommandBoundaryConfidence::low;
    QList<TerminalCommandBoundaryReason> commandBoundaryReasons;
    std::optional<qint64> durationMilliseconds;
    QString outputTail;
    qint64 outputCharacterCount = 0;
    std::optional<TerminalOutputSummary> outputSummary;
    bool isInteractive = false;

    // The risk is rated from the block's own command.
    static TerminalToolCommandBlockSnapshot from(const TerminalCommandBlock &block);
    // The copy with every free text (command, directory, output tail, summary lines) masked.
    TerminalToolCommandBlockSnapshot masked() const;
    QJsonObject toJson() const;

    bool operator==(const TerminalToolCommandBlockSnapshot &) const = default;
};
