#pragma once

#include "platform/RawValue.h"

// The closed vocabularies of a suggested diagnostic action (CommandDiagnosticAction). Each
// case travels as its raw text: the case name in snake case, a final ID becoming "_id".

// Which action of the catalogue an action is (one per failure category).
enum class CommandDiagnosticActionID {
    listListeningPorts,
    inspectPermissions,
    inspectPath,
    inspectDirectory,
    inspectGitState,
    inspectRepeatContext,
    inspectLocalContext,
    inspectConnection,
};
QString rawValue(CommandDiagnosticActionID value);
template <>
QList<CommandDiagnosticActionID> allCases<CommandDiagnosticActionID>();

// A field of the diagnosis that an action rests on.
enum class CommandDiagnosticEvidenceAnchor {
    latestFailedCommandID,
    latestFailedCommand,
    recentFailureCommandID,
    recentFailureWorkingDirectory,
    recentFailureDiagnostic,
    recentFailureFingerprint,
    recentFailureOutputTailLine,
    repeatedFailureDiagnostic,
    retryPauseDecisionAnchorCommandID,
    diagnosticCategoryEvidence,
};
QString rawValue(CommandDiagnosticEvidenceAnchor value);
template <>
QList<CommandDiagnosticEvidenceAnchor> allCases<CommandDiagnosticEvidenceAnchor>();

// What an action inspects.
enum class CommandDiagnosticActionScope {
    terminalSession,
    localNetwork,
    permissionBoundary,
    shellEnvironment,
    workingDirectory,
    gitRepository,
    repeatedFailureContext,
    remoteConnection,
};
QString rawValue(CommandDiagnosticActionScope value);
template <>
QList<CommandDiagnosticActionScope> allCases<CommandDiagnosticActionScope>();

// The kind of output an action's command prints.
enum class CommandDiagnosticActionResultKind {
    listeningPorts,
    identityAndPermissions,
    shellPath,
    directoryListing,
    gitStatus,
    contextSnapshot,
    connectionCheck,
};
QString rawValue(CommandDiagnosticActionResultKind value);
template <>
QList<CommandDiagnosticActionResultKind> allCases<CommandDiagnosticActionResultKind>();

// A fact in an action's output.
enum class CommandDiagnosticActionResultField {
    localPort,
    processID,
    processName,
    listenAddress,
    workingDirectory,
    currentUser,
    directoryPermissions,
    pathEntries,
    visibleEntries,
    fileMetadata,
    gitBranch,
    gitUpstream,
    gitDirtyState,
    remoteEndpoint,
    connectionOutcome,
};
QString rawValue(CommandDiagnosticActionResultField value);
template <>
QList<CommandDiagnosticActionResultField> allCases<CommandDiagnosticActionResultField>();

// What an action's output should make visible.
enum class CommandDiagnosticActionResultSignal {
    targetPortVisible,
    ownerProcessVisible,
    currentUserVisible,
    permissionBoundaryVisible,
    pathEntriesVisible,
    workingDirectoryVisible,
    directoryEntriesVisible,
    gitBranchVisible,
    gitDirtyStateVisible,
    gitStateVisible,
    remoteEndpointVisible,
    connectionOutcomeVisible,
};
QString rawValue(CommandDiagnosticActionResultSignal value);
template <>
QList<CommandDiagnosticActionResultSignal> allCases<CommandDiagnosticActionResultSignal>();

// How to parse an action's output.
enum class CommandDiagnosticActionResultParsingHint {
    lineOrientedText,
    whitespaceSeparatedColumns,
    pathList,
    commandSequenceOutput,
    directoryListingOutput,
    gitStatusPorcelain,
    optionalGitStatusOutput,
};
QString rawValue(CommandDiagnosticActionResultParsingHint value);
template <>
QList<CommandDiagnosticActionResultParsingHint> allCases<CommandDiagnosticActionResultParsingHint>();

// How to read an action's parsed output.
enum class CommandDiagnosticActionResultInterpretationHint {
    emptyOutputMeansNoLocalListener,
    rowsIdentifyOwners,
    compareUserAndPermissions,
    mismatchExplainsPermissionFailure,
    pathEntryPresenceMatters,
    missingPathEntryExplainsCommandFailure,
    missingEntryConfirmsPathIssue,
    caseMismatchMayMatter,
    dirtyStateRequiresUserDecision,
    upstreamRelationMayExplainFailure,
    gitOutputOptional,
    compareAgainstFirstFailure,
    contextSnapshotMayBePartial,
    connectionOutcomeLocatesFailure,
};
QString rawValue(CommandDiagnosticActionResultInterpretationHint value);
template <>
QList<CommandDiagnosticActionResultInterpretationHint> allCases<CommandDiagnosticActionResultInterpretationHint>();

// A decision an action's output leads to.
enum class CommandDiagnosticActionResultDecisionHint {
    portOwnerRequiresUserDecision,
    noLocalListenerSuggestsScopeCheck,
    permissionMismatchNeedsExplicitElevation,
    ownershipChangeRequiresApproval,
    missingPathEntrySuggestsActivationOrInstall,
    installationRequiresUserChoice,
    missingEntryRequiresRestoreGenerateOrReconfigure,
    generatedPrerequisiteMayBeNeeded,
    dirtyGitStateNeedsResolutionChoice,
    cleanGitStateSuggestsRemoteOrAuthCheck,
    unchangedContextDiscouragesRetry,
    changedContextNeedsComparison,
    capturedContextShouldRecategorize,
    genericFailureNeedsTargetedProbe,
    unreachableEndpointNeedsNetworkCheck,
    refusedLoginNeedsCredentialCheck,
};
QString rawValue(CommandDiagnosticActionResultDecisionHint value);
template <>
QList<CommandDiagnosticActionResultDecisionHint> allCases<CommandDiagnosticActionResultDecisionHint>();

// A limit of what an action's output can show.
enum class CommandDiagnosticActionResultCaveat {
    localNetworkNamespaceOnly,
    containerOrRemoteListenersMayBeMissing,
    permissionsArePathScoped,
    sudoOrRemoteContextMayDiffer,
    pathIsShellSpecific,
    toolMayExistOutsidePath,
    directorySnapshotMayBecomeStale,
    generatedFilesMayAppearAfterSetup,
    gitStatusRequiresRepository,
    cleanTreeDoesNotRuleOutRemoteFailure,
    contextSnapshotIsPartial,
    firstFailureOutputMayStillBeNeeded,
    genericFailureStillNeedsSpecificEvidence,
    probeSeesOnlyThisMachinesPath,
};
QString rawValue(CommandDiagnosticActionResultCaveat value);
template <>
QList<CommandDiagnosticActionResultCaveat> allCases<CommandDiagnosticActionResultCaveat>();

// A part of an action's output to mask before it is shared.
enum class CommandDiagnosticActionRedactionHint {
    processIdentity,
    networkAddress,
    workingDirectory,
    userIdentity,
    permissionMetadata,
    shellPathEntries,
    directoryEntries,
    fileMetadata,
    gitBranch,
    gitUpstream,
};
QString rawValue(CommandDiagnosticActionRedactionHint value);
template <>
QList<CommandDiagnosticActionRedactionHint> allCases<CommandDiagnosticActionRedactionHint>();

// A change after which a captured result is stale.
enum class CommandDiagnosticActionRefreshTrigger {
    processStateChanged,
    networkListenersChanged,
    workingDirectoryChanged,
    userContextChanged,
    permissionsChanged,
    shellEnvironmentChanged,
    filesystemChanged,
    gitStateChanged,
    failureContextChanged,
    networkPathChanged,
};
QString rawValue(CommandDiagnosticActionRefreshTrigger value);
template <>
QList<CommandDiagnosticActionRefreshTrigger> allCases<CommandDiagnosticActionRefreshTrigger>();

// What must match before a captured result is reused.
enum class CommandDiagnosticActionResultReuseKeyField {
    terminalSession,
    terminalNetworkNamespace,
    workingDirectory,
    shellEnvironment,
    userIdentity,
    permissionMetadata,
    filesystemState,
    networkListeners,
    gitRepository,
    gitBranch,
    gitWorkingTreeState,
    failureFingerprint,
    remoteEndpoint,
};
QString rawValue(CommandDiagnosticActionResultReuseKeyField value);
template <>
QList<CommandDiagnosticActionResultReuseKeyField> allCases<CommandDiagnosticActionResultReuseKeyField>();

// A check to make before a captured result is reused.
enum class CommandDiagnosticActionResultReuseValidationCheck {
    refreshDynamicSnapshot,
    matchReuseKeys,
    matchWorkingDirectory,
    matchShellEnvironment,
    matchUserIdentity,
    matchNetworkNamespace,
    matchGitRepository,
    matchGitState,
    matchFailureFingerprint,
    matchObservedSignal,
    doNotCrossAttemptBoundary,
};
QString rawValue(CommandDiagnosticActionResultReuseValidationCheck value);
template <>
QList<CommandDiagnosticActionResultReuseValidationCheck> allCases<CommandDiagnosticActionResultReuseValidationCheck>();

// What must hold before the failed command is run again.
enum class CommandDiagnosticActionRetryCondition {
    portConflictResolvedOrOwnerKnown,
    permissionsVerified,
    commandAvailableOnPath,
    fileOrDirectoryVerified,
    gitStateReviewed,
    contextChangedOrFirstFailureInspected,
    localContextCaptured,
    connectionAccepted,
};
QString rawValue(CommandDiagnosticActionRetryCondition value);
template <>
QList<CommandDiagnosticActionRetryCondition> allCases<CommandDiagnosticActionRetryCondition>();

// The safety of an action's command: it only reads state.
enum class CommandDiagnosticActionSafety { readOnly };
QString rawValue(CommandDiagnosticActionSafety value);
template <>
QList<CommandDiagnosticActionSafety> allCases<CommandDiagnosticActionSafety>();

// How an action's command may run: staged for the user, never run by the application.
enum class CommandDiagnosticActionExecutionMode { stageOnly };
QString rawValue(CommandDiagnosticActionExecutionMode value);
template <>
QList<CommandDiagnosticActionExecutionMode> allCases<CommandDiagnosticActionExecutionMode>();

// How private an action's output is.
enum class CommandDiagnosticActionPrivacyLevel { low, contextual, sensitive };
QString rawValue(CommandDiagnosticActionPrivacyLevel value);
template <>
QList<CommandDiagnosticActionPrivacyLevel> allCases<CommandDiagnosticActionPrivacyLevel>();

// Whether and how an action's output may be shared.
enum class CommandDiagnosticActionSharingPolicy { shareDirectly, redactBeforeSharing, localOnly };
QString rawValue(CommandDiagnosticActionSharingPolicy value);
template <>
QList<CommandDiagnosticActionSharingPolicy> allCases<CommandDiagnosticActionSharingPolicy>();

// What of an action's output may be kept.
enum class CommandDiagnosticActionRetentionPolicy { persistFull, persistRedactedSummary, localSessionOnly };
QString rawValue(CommandDiagnosticActionRetentionPolicy value);
template <>
QList<CommandDiagnosticActionRetentionPolicy> allCases<CommandDiagnosticActionRetentionPolicy>();

// Where an action's command must run.
enum class CommandDiagnosticActionExecutionTarget {
    currentTerminalSession,
    currentTerminalNetworkNamespace,
    currentWorkingDirectory,
    currentShellEnvironment,
    currentGitRepository,
};
QString rawValue(CommandDiagnosticActionExecutionTarget value);
template <>
QList<CommandDiagnosticActionExecutionTarget> allCases<CommandDiagnosticActionExecutionTarget>();

// Where a captured result holds (the same cases as the execution target, a type of its own).
enum class CommandDiagnosticActionResultValidityScope {
    currentTerminalSession,
    currentTerminalNetworkNamespace,
    currentWorkingDirectory,
    currentShellEnvironment,
    currentGitRepository,
};
QString rawValue(CommandDiagnosticActionResultValidityScope value);
template <>
QList<CommandDiagnosticActionResultValidityScope> allCases<CommandDiagnosticActionResultValidityScope>();

// How long a captured result stays valid.
enum class CommandDiagnosticActionResultFreshnessPolicy { liveSnapshot, contextBound, failureAttemptBound };
QString rawValue(CommandDiagnosticActionResultFreshnessPolicy value);
template <>
QList<CommandDiagnosticActionResultFreshnessPolicy> allCases<CommandDiagnosticActionResultFreshnessPolicy>();

// Whether a captured result may be reused.
enum class CommandDiagnosticActionResultReusePolicy {
    refreshBeforeUse,
    reuseWhenKeysMatch,
    doNotReuseAcrossAttempts,
};
QString rawValue(CommandDiagnosticActionResultReusePolicy value);
template <>
QList<CommandDiagnosticActionResultReusePolicy> allCases<CommandDiagnosticActionResultReusePolicy>();

// Why an action asks for the user's confirmation.
enum class CommandDiagnosticActionConfirmationReason {
    contextSensitiveCommand,
    mayExposeSensitiveContext,
    followUpMayMutateState,
    repeatedFailureLoopRisk,
};
QString rawValue(CommandDiagnosticActionConfirmationReason value);
template <>
QList<CommandDiagnosticActionConfirmationReason> allCases<CommandDiagnosticActionConfirmationReason>();
