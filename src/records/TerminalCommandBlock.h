#pragma once

#include "records/TerminalCommandBoundaryConfidence.h"
#include "records/TerminalCommandBoundaryReason.h"
#include "records/TerminalCommandCompletionSource.h"
#include "records/TerminalCommandLifecycleState.h"
#include "records/TerminalCommandRiskProfile.h"
#include "records/TerminalCommandStartSource.h"
#include "records/TerminalExecutionContext.h"
#include "records/TerminalOutputSummary.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The record of one command run in a tab: what ran, where, when, how it ended, the tail of
// its output and how its start and end were detected. Its state, confidence and reasons are
// derived from the stored fields each time.
struct TerminalCommandBlock {
    QUuid id = QUuid::createUuid();
    QString command;
    std::optional<QString> workingDirectory;
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    std::optional<qint32> exitCode;
    QString outputTail;
    qint64 outputCharacterCount = 0;
    // The findings of the last 65536 characters of the output; absent when there were none.
    std::optional<TerminalOutputSummary> outputSummary;
    bool isInteractive = false;
    std::optional<TerminalCommandStartSource> commandStartSource;
    std::optional<TerminalCommandCompletionSource> completionSource;
    std::optional<TerminalExecutionContext> executionContext;

    // Milliseconds from start to end, truncated, never below 0; absent while running.
    std::optional<qint64> durationMilliseconds() const;
    TerminalCommandLifecycleState lifecycleState() const;
    TerminalCommandBoundaryConfidence boundaryConfidence() const;
    // Always two entries: the start's reason, then the end's.
    QList<TerminalCommandBoundaryReason> boundaryReasons() const;
    // "running", "done", "ok" or "exit(N)".
    QString statusText() const;
    // The command's risk rating, from its text each time.
    TerminalCommandRiskProfile riskAssessment() const;
    // Twelve lines for the command search: command, directory, output tail, output summary,
    // status, state, risk level, risk reasons, sources, confidence and boundary reasons.
    QString searchableFields() const;
    // The plain-text report of the block, with or without its output tail.
    QString reportText(bool includeOutputTail = true) const;

    QJsonObject toJson() const;
    // Reads the JSON form; a missing required key, a wrong type, an unknown source raw value
    // or an unreadable context gives nothing, and `error` says why.
    static std::optional<TerminalCommandBlock> fromJson(const QJsonValue &json, QString *error = nullptr);

    bool operator==(const TerminalCommandBlock &other) const = default;
};
