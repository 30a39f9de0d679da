#pragma once

#include "intelligence/CommandDiagnosticActionVocabulary.h"
#include "intelligence/CommandDiagnosticVocabulary.h"
#include "intelligence/RepeatedFailureDiagnostic.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// One suggested next step of a failure diagnosis: a read-only command to stage in the tab,
// with a title and rationale, and a structured description of what its output shows, how to
// read, share, keep and reuse it, and what must hold before the failed command is retried.
// A value: copied, never changed in place. Only `suggested` builds actions for a diagnosis;
// readers (session report, runbook, automation) present it field by field.
struct CommandDiagnosticAction {
    CommandDiagnosticActionID id = CommandDiagnosticActionID::inspectLocalContext;
    CommandDiagnosticCategory sourceCategory = CommandDiagnosticCategory::none;
    CommandDiagnosticConfidence confidence = CommandDiagnosticConfidence::none;
    qint64 priorityScore = 0;
    QList<CommandDiagnosticPriorityFactor> priorityFactors;
    QList<CommandDiagnosticEvidenceAnchor> evidenceAnchors;
    CommandDiagnosticActionScope actionScope = CommandDiagnosticActionScope::terminalSession;
    CommandDiagnosticActionResultKind expectedResultKind = CommandDiagnosticActionResultKind::contextSnapshot;
    QList<CommandDiagnosticActionResultField> expectedResultFields;
    QList<CommandDiagnosticActionResultSignal> expectedResultSignals;
    QList<CommandDiagnosticActionResultParsingHint> resultParsingHints;
    QList<CommandDiagnosticActionResultInterpretationHint> resultInterpretationHints;
    QList<CommandDiagnosticActionResultDecisionHint> resultDecisionHints;
    QList<CommandDiagnosticActionResultCaveat> resultCaveats;
    QList<CommandDiagnosticActionResultField> sensitiveResultFields;
    QList<CommandDiagnosticActionRedactionHint> resultRedactionHints;
    QList<CommandDiagnosticActionRefreshTrigger> resultRefreshTriggers;
    CommandDiagnosticActionPrivacyLevel resultPrivacyLevel = CommandDiagnosticActionPrivacyLevel::sensitive;
    CommandDiagnosticActionSharingPolicy resultSharingPolicy = CommandDiagnosticActionSharingPolicy::localOnly;
    CommandDiagnosticActionRetentionPolicy resultRetentionPolicy = CommandDiagnosticActionRetentionPolicy::localSessionOnly;
    // Fixed English texts: they travel unchanged into reports, runbooks and automation.
    QString title;
    QString rationale;
    QString command;
    QStringList expectedSignals;
    QStringList preflightChecks;
    QStringList automationGuardrails;
    QStringList userDecisionPoints;
    QStringList completionCriteria;
    QStringList fallbackNextSteps;
    CommandDiagnosticActionSafety safety = CommandDiagnosticActionSafety::readOnly;
    CommandDiagnosticActionExecutionMode executionMode = CommandDiagnosticActionExecutionMode::stageOnly;
    CommandDiagnosticActionExecutionTarget executionTarget = CommandDiagnosticActionExecutionTarget::currentTerminalSession;
    CommandDiagnosticActionResultValidityScope resultValidityScope =
        CommandDiagnosticActionResultValidityScope::currentTerminalSession;
    CommandDiagnosticActionResultFreshnessPolicy resultFreshnessPolicy =
        CommandDiagnosticActionResultFreshnessPolicy::failureAttemptBound;
    QList<CommandDiagnosticActionResultReuseKeyField> resultReuseKeyFields;
    CommandDiagnosticActionResultReusePolicy resultReusePolicy =
        CommandDiagnosticActionResultReusePolicy::doNotReuseAcrossAttempts;
    QList<CommandDiagnosticActionResultReuseValidationCheck> resultReuseValidationChecks;
    CommandDiagnosticActionRetryCondition retryCondition = CommandDiagnosticActionRetryCondition::localContextCaptured;
    QList<CommandDiagnosticActionConfirmationReason> confirmationReasons;
    bool requiresConfirmation = true;

    // What a diagnosis knows when it asks for a suggestion; only the presence of the optional
    // facts matters (they decide the evidence anchors).
    struct Facts {
        qint64 failedCommandCount = 0;
        std::optional<QUuid> latestFailedCommandID;
        std::optional<QString> latestFailedCommand;
        std::optional<QUuid> recentFailureCommandID;
        std::optional<QString> recentFailureWorkingDirectory;
        std::optional<QString> recentFailureDiagnostic;
        std::optional<QString> recentFailureFingerprint;
        std::optional<qint64> recentFailureOutputTailLineNumber;
        std::optional<QString> recentFailureOutputTailLineText;
        std::optional<RepeatedFailureDiagnostic> repeatedFailureDiagnostic;
        CommandDiagnosticCategory category = CommandDiagnosticCategory::none;
        std::optional<QString> categoryEvidence;
        // The known-hosts file ssh named in the recent failure's output, if it named one.
        std::optional<QString> recentFailureKnownHostsFile;
        CommandDiagnosticConfidence confidence = CommandDiagnosticConfidence::none;
        qint64 priorityScore = 0;
        QList<CommandDiagnosticPriorityFactor> priorityFactors;
    };

    // The catalogue's read-only, stage-only action for the category of the facts, completed
    // with their confidence, score, factors and evidence anchors; nothing without a failure
    // or for the category none.
    static std::optional<CommandDiagnosticAction> suggested(const Facts &facts);

    // An object with exactly the forty field names as keys; enumerations as raw texts, lists
    // as arrays (empty ones too).
    QJsonObject toJson() const;
    // Strict and all-or-nothing: a missing key, a value of another JSON type (null included)
    // or a text that is not a raw text of the field's enumeration rejects the record, and
    // `error` names the key (and the text). Unknown keys are ignored.
    static std::optional<CommandDiagnosticAction> fromJson(const QJsonValue &json, QString *error = nullptr);

    bool operator==(const CommandDiagnosticAction &other) const = default;
};
