// The catalogue of suggested diagnostic actions: one read-only inspection per failure category.

#include "intelligence/CommandDiagnosticAction.h"
#include "intelligence/ConnectionFailureText.h"

#include <QHash>

namespace {

using Action = CommandDiagnosticAction;
using Category = CommandDiagnosticCategory;
using Field = CommandDiagnosticActionResultField;
using Signal = CommandDiagnosticActionResultSignal;
using Parsing = CommandDiagnosticActionResultParsingHint;
using Interpretation = CommandDiagnosticActionResultInterpretationHint;
using Decision = CommandDiagnosticActionResultDecisionHint;
using Caveat = CommandDiagnosticActionResultCaveat;
using Redaction = CommandDiagnosticActionRedactionHint;
using Refresh = CommandDiagnosticActionRefreshTrigger;
using ReuseKey = CommandDiagnosticActionResultReuseKeyField;
using ReuseCheck = CommandDiagnosticActionResultReuseValidationCheck;
using Confirmation = CommandDiagnosticActionConfirmationReason;
using Target = CommandDiagnosticActionExecutionTarget;
using Validity = CommandDiagnosticActionResultValidityScope;
using Privacy = CommandDiagnosticActionPrivacyLevel;
using Sharing = CommandDiagnosticActionSharingPolicy;
using Retention = CommandDiagnosticActionRetentionPolicy;
using Freshness = CommandDiagnosticActionResultFreshnessPolicy;
using Reuse = CommandDiagnosticActionResultReusePolicy;

const QString contextSnapshotCommand = QStringLiteral("pwd && git status --short --branch 2>/dev/null || true");

Action portConflict()
{
    Action a;
    a.id = CommandDiagnosticActionID::listListeningPorts;
    a.actionScope = CommandDiagnosticActionScope::localNetwork;
    a.expectedResultKind = CommandDiagnosticActionResultKind::listeningPorts;
    a.expectedResultFields = {Field::localPort, Field::processID, Field::processName, Field::listenAddress};
    a.expectedResultSignals = {Signal::targetPortVisible, Signal::ownerProcessVisible};
    a.resultParsingHints = {Parsing::lineOrientedText, Parsing::whitespaceSeparatedColumns};
    a.resultInterpretationHints = {Interpretation::emptyOutputMeansNoLocalListener, Interpretation::rowsIdentifyOwners};
    a.resultDecisionHints = {Decision::portOwnerRequiresUserDecision, Decision::noLocalListenerSuggestsScopeCheck};
    a.resultCaveats = {Caveat::localNetworkNamespaceOnly, Caveat::containerOrRemoteListenersMayBeMissing};
    a.sensitiveResultFields = {Field::processName, Field::listenAddress};
    a.resultRedactionHints = {Redaction::processIdentity, Redaction::networkAddress};
    a.resultRefreshTriggers = {Refresh::processStateChanged, Refresh::networkListenersChanged};
    a.resultPrivacyLevel = Privacy::contextual;
    a.resultSharingPolicy = Sharing::redactBeforeSharing;
    a.resultRetentionPolicy = Retention::persistRedactedSummary;
    a.title = QStringLiteral("List listening TCP ports");
    a.rationale = QStringLiteral("The latest failure looks like a local port conflict, so inspect listeners before rerunning.");
    a.command = QStringLiteral("lsof -nP -iTCP -sTCP:LISTEN");
    a.expectedSignals = {QStringLiteral("Look for the conflicting local port."),
                         QStringLiteral("Check the owning PID and process name before deciding whether to stop it.")};
    a.preflightChecks = {QStringLiteral("Confirm the failed command expected to bind a local TCP port."),
                         QStringLiteral("Keep the follow-up inspection read-only until the owning process is identified.")};
    a.automationGuardrails = {
        QStringLiteral("Do not stop or kill the owning process automatically."),
        QStringLiteral("Do not assume local listeners explain failures from containers, VMs, or remote hosts.")};
    a.userDecisionPoints = {
        QStringLiteral("Decide whether the owning process can be stopped, restarted, or reconfigured."),
        QStringLiteral("Decide whether the failing service should move to another port instead.")};
    a.completionCriteria = {
        QStringLiteral("The conflicting port owner is identified and the next ownership decision is explicit."),
        QStringLiteral("The failed service can bind the intended port or has an intentional new port.")};
    a.fallbackNextSteps = {
        QStringLiteral("If the port is not listed locally, check whether the failure happened inside a container, VM, or "
                       "remote host."),
        QStringLiteral("If the owner is unclear, inspect the process details before stopping anything.")};
    a.executionTarget = Target::currentTerminalNetworkNamespace;
    a.resultValidityScope = Validity::currentTerminalNetworkNamespace;
    a.resultFreshnessPolicy = Freshness::liveSnapshot;
    a.resultReuseKeyFields = {ReuseKey::terminalNetworkNamespace, ReuseKey::networkListeners};
    a.resultReusePolicy = Reuse::refreshBeforeUse;
    a.resultReuseValidationChecks = {ReuseCheck::refreshDynamicSnapshot, ReuseCheck::matchNetworkNamespace,
                                     ReuseCheck::matchObservedSignal};
    a.retryCondition = CommandDiagnosticActionRetryCondition::portConflictResolvedOrOwnerKnown;
    a.confirmationReasons = {Confirmation::contextSensitiveCommand, Confirmation::mayExposeSensitiveContext,
                             Confirmation::followUpMayMutateState};
    return a;
}

Action permission()
{
    Action a;
    a.id = CommandDiagnosticActionID::inspectPermissions;
    a.actionScope = CommandDiagnosticActionScope::permissionBoundary;
    a.expectedResultKind = CommandDiagnosticActionResultKind::identityAndPermissions;
    a.expectedResultFields = {Field::workingDirectory, Field::currentUser, Field::directoryPermissions};
    a.expectedResultSignals = {Signal::currentUserVisible, Signal::permissionBoundaryVisible};
    a.resultParsingHints = {Parsing::commandSequenceOutput, Parsing::lineOrientedText};
    a.resultInterpretationHints = {Interpretation::compareUserAndPermissions,
                                   Interpretation::mismatchExplainsPermissionFailure};
    a.resultDecisionHints = {Decision::permissionMismatchNeedsExplicitElevation, Decision::ownershipChangeRequiresApproval};
    a.resultCaveats = {Caveat::permissionsArePathScoped, Caveat::sudoOrRemoteContextMayDiffer};
    a.sensitiveResultFields = {Field::workingDirectory, Field::currentUser, Field::directoryPermissions};
    a.resultRedactionHints = {Redaction::workingDirectory, Redaction::userIdentity, Redaction::permissionMetadata};
    a.resultRefreshTriggers = {Refresh::workingDirectoryChanged, Refresh::userContextChanged, Refresh::permissionsChanged};
    a.resultPrivacyLevel = Privacy::sensitive;
    a.resultSharingPolicy = Sharing::localOnly;
    a.resultRetentionPolicy = Retention::localSessionOnly;
    a.title = QStringLiteral("Inspect current permissions");
    a.rationale =
        QStringLiteral("The latest failure mentions permission denied, so check the working directory and current user.");
    a.command = QStringLiteral("pwd && id && ls -ld .");
    a.expectedSignals = {QStringLiteral("Confirm the command ran in the expected directory."),
                         QStringLiteral("Compare the current user and directory permissions with the failed operation.")};
    a.preflightChecks = {
        QStringLiteral("Confirm the failure is from insufficient permissions rather than a missing path."),
        QStringLiteral("Check whether the command was intended to run locally, over SSH, or under sudo.")};
    a.automationGuardrails = {QStringLiteral("Do not run sudo, chmod, or chown automatically."),
                              QStringLiteral("Do not broaden permissions without an explicit user decision.")};
    a.userDecisionPoints = {
        QStringLiteral("Decide whether elevated privileges are appropriate for this command."),
        QStringLiteral("Decide whether ownership or permissions should change, and on which exact path.")};
    a.completionCriteria = {
        QStringLiteral("The current user, target path, and required permission boundary are understood."),
        QStringLiteral("Any elevation or permission change is explicit before the failed command is retried.")};
    a.fallbackNextSteps = {
        QStringLiteral("If directory permissions look correct, inspect the target file, parent directory, or mounted volume "
                       "permissions."),
        QStringLiteral("If the user is unexpected, check whether the shell, SSH profile, or sudo context changed.")};
    a.executionTarget = Target::currentWorkingDirectory;
    a.resultValidityScope = Validity::currentWorkingDirectory;
    a.resultFreshnessPolicy = Freshness::contextBound;
    a.resultReuseKeyFields = {ReuseKey::workingDirectory, ReuseKey::userIdentity, ReuseKey::permissionMetadata};
    a.resultReusePolicy = Reuse::reuseWhenKeysMatch;
    a.resultReuseValidationChecks = {ReuseCheck::matchReuseKeys, ReuseCheck::matchWorkingDirectory,
                                     ReuseCheck::matchUserIdentity};
    a.retryCondition = CommandDiagnosticActionRetryCondition::permissionsVerified;
    a.confirmationReasons = {Confirmation::contextSensitiveCommand, Confirmation::mayExposeSensitiveContext,
                             Confirmation::followUpMayMutateState};
    return a;
}

Action missingFile()
{
    Action a;
    a.id = CommandDiagnosticActionID::inspectDirectory;
    a.actionScope = CommandDiagnosticActionScope::workingDirectory;
    a.expectedResultKind = CommandDiagnosticActionResultKind::directoryListing;
    a.expectedResultFields = {Field::workingDirectory, Field::visibleEntries, Field::fileMetadata};
    a.expectedResultSignals = {Signal::workingDirectoryVisible, Signal::directoryEntriesVisible};
    a.resultParsingHints = {Parsing::commandSequenceOutput, Parsing::directoryListingOutput};
    a.resultInterpretationHints = {Interpretation::missingEntryConfirmsPathIssue, Interpretation::caseMismatchMayMatter};
    a.resultDecisionHints = {Decision::missingEntryRequiresRestoreGenerateOrReconfigure,
                             Decision::generatedPrerequisiteMayBeNeeded};
    a.resultCaveats = {Caveat::directorySnapshotMayBecomeStale, Caveat::generatedFilesMayAppearAfterSetup};
    a.sensitiveResultFields = {Field::workingDirectory, Field::visibleEntries, Field::fileMetadata};
    a.resultRedactionHints = {Redaction::workingDirectory, Redaction::directoryEntries, Redaction::fileMetadata};
    a.resultRefreshTriggers = {Refresh::workingDirectoryChanged, Refresh::filesystemChanged};
    a.resultPrivacyLevel = Privacy::sensitive;
    a.resultSharingPolicy = Sharing::localOnly;
    a.resultRetentionPolicy = Retention::localSessionOnly;
    a.title = QStringLiteral("Inspect current directory");
    a.rationale = QStringLiteral(
        "The latest failure references a missing file, so confirm the current directory and visible files.");
    a.command = QStringLiteral("pwd && ls -la");
    a.expectedSignals = {
        QStringLiteral("Confirm the command ran in the directory that should contain the file."),
        QStringLiteral("Check whether the missing file is absent, renamed, hidden, or has unexpected casing.")};
    a.preflightChecks = {
        QStringLiteral("Confirm the missing path is expected to exist before rerunning."),
        QStringLiteral("Check whether the command depends on generated files or a project setup step.")};
    a.automationGuardrails = {QStringLiteral("Do not create placeholder files automatically."),
                              QStringLiteral("Do not delete or move nearby files while diagnosing a missing path.")};
    a.userDecisionPoints = {
        QStringLiteral("Decide whether the missing path should be restored, generated, renamed, or reconfigured."),
        QStringLiteral("Decide whether the command should run from a different working directory.")};
    a.completionCriteria = {
        QStringLiteral("The expected path exists in the intended directory or the command/config now points elsewhere "
                       "intentionally."),
        QStringLiteral("Generated-file prerequisites are identified before retrying the failed command.")};
    a.fallbackNextSteps = {
        QStringLiteral("If the directory is correct, search the project tree for the expected filename or config "
                       "equivalent."),
        QStringLiteral("If the file is generated, rerun the generation or install step before retrying the failed command.")};
    a.executionTarget = Target::currentWorkingDirectory;
    a.resultValidityScope = Validity::currentWorkingDirectory;
    a.resultFreshnessPolicy = Freshness::liveSnapshot;
    a.resultReuseKeyFields = {ReuseKey::workingDirectory, ReuseKey::filesystemState};
    a.resultReusePolicy = Reuse::refreshBeforeUse;
    a.resultReuseValidationChecks = {ReuseCheck::refreshDynamicSnapshot, ReuseCheck::matchWorkingDirectory,
                                     ReuseCheck::matchObservedSignal};
    a.retryCondition = CommandDiagnosticActionRetryCondition::fileOrDirectoryVerified;
    a.confirmationReasons = {Confirmation::contextSensitiveCommand, Confirmation::mayExposeSensitiveContext,
                             Confirmation::followUpMayMutateState};
    return a;
}

Action missingCommand()
{
    Action a;
    a.id = CommandDiagnosticActionID::inspectPath;
    a.actionScope = CommandDiagnosticActionScope::shellEnvironment;
    a.expectedResultKind = CommandDiagnosticActionResultKind::shellPath;
    a.expectedResultFields = {Field::pathEntries};
    a.expectedResultSignals = {Signal::pathEntriesVisible};
    a.resultParsingHints = {Parsing::pathList};
    a.resultInterpretationHints = {Interpretation::pathEntryPresenceMatters,
                                   Interpretation::missingPathEntryExplainsCommandFailure};
    a.resultDecisionHints = {Decision::missingPathEntrySuggestsActivationOrInstall,
                             Decision::installationRequiresUserChoice};
    a.resultCaveats = {Caveat::pathIsShellSpecific, Caveat::toolMayExistOutsidePath};
    a.sensitiveResultFields = {Field::pathEntries};
    a.resultRedactionHints = {Redaction::shellPathEntries};
    a.resultRefreshTriggers = {Refresh::shellEnvironmentChanged};
    a.resultPrivacyLevel = Privacy::sensitive;
    a.resultSharingPolicy = Sharing::localOnly;
    a.resultRetentionPolicy = Retention::localSessionOnly;
    a.title = QStringLiteral("Inspect PATH");
    a.rationale =
        QStringLiteral("The latest failure says a command is missing, so check which directories the shell searches.");
    a.command = QStringLiteral("echo \"$PATH\"");
    a.expectedSignals = {
        QStringLiteral("Confirm whether the expected tool directory is present in PATH."),
        QStringLiteral("If PATH looks correct, inspect whether the command is installed under a different name.")};
    a.preflightChecks = {
        QStringLiteral("Confirm the missing executable name from the failed command or diagnostic line."),
        QStringLiteral("Check whether the project requires an environment activation step before retrying.")};
    a.automationGuardrails = {
        QStringLiteral("Do not install packages automatically."),
        QStringLiteral("Do not edit shell startup files or PATH permanently without user approval.")};
    a.userDecisionPoints = {
        QStringLiteral("Decide whether to install the missing tool, activate an environment, or switch toolchains."),
        QStringLiteral("Decide whether the project should record the missing dependency in setup documentation.")};
    a.completionCriteria = {
        QStringLiteral("The intended executable resolves in the current shell or the missing dependency decision is "
                       "recorded."),
        QStringLiteral("The environment activation or toolchain choice is clear before retrying.")};
    a.fallbackNextSteps = {
        QStringLiteral("If PATH contains the expected directory, run a read-only lookup such as command -v for the missing "
                       "executable."),
        QStringLiteral("If the command exists in another shell, compare login shell startup files and project environment "
                       "activation.")};
    a.executionTarget = Target::currentShellEnvironment;
    a.resultValidityScope = Validity::currentShellEnvironment;
    a.resultFreshnessPolicy = Freshness::contextBound;
    a.resultReuseKeyFields = {ReuseKey::shellEnvironment};
    a.resultReusePolicy = Reuse::reuseWhenKeysMatch;
    a.resultReuseValidationChecks = {ReuseCheck::matchReuseKeys, ReuseCheck::matchShellEnvironment};
    a.retryCondition = CommandDiagnosticActionRetryCondition::commandAvailableOnPath;
    a.confirmationReasons = {Confirmation::contextSensitiveCommand, Confirmation::followUpMayMutateState};
    return a;
}

Action git()
{
    Action a;
    a.id = CommandDiagnosticActionID::inspectGitState;
    a.actionScope = CommandDiagnosticActionScope::gitRepository;
    a.expectedResultKind = CommandDiagnosticActionResultKind::gitStatus;
    a.expectedResultFields = {Field::gitBranch, Field::gitUpstream, Field::gitDirtyState};
    a.expectedResultSignals = {Signal::gitBranchVisible, Signal::gitDirtyStateVisible};
    a.resultParsingHints = {Parsing::lineOrientedText, Parsing::gitStatusPorcelain};
    a.resultInterpretationHints = {Interpretation::dirtyStateRequiresUserDecision,
                                   Interpretation::upstreamRelationMayExplainFailure};
    a.resultDecisionHints = {Decision::dirtyGitStateNeedsResolutionChoice, Decision::cleanGitStateSuggestsRemoteOrAuthCheck};
    a.resultCaveats = {Caveat::gitStatusRequiresRepository, Caveat::cleanTreeDoesNotRuleOutRemoteFailure};
    a.sensitiveResultFields = {Field::gitBranch, Field::gitUpstream};
    a.resultRedactionHints = {Redaction::gitBranch, Redaction::gitUpstream};
    a.resultRefreshTriggers = {Refresh::gitStateChanged};
    a.resultPrivacyLevel = Privacy::contextual;
    a.resultSharingPolicy = Sharing::redactBeforeSharing;
    a.resultRetentionPolicy = Retention::persistRedactedSummary;
    a.title = QStringLiteral("Inspect Git state");
    a.rationale = QStringLiteral(
        "The latest failed command or diagnostic is Git-related, so inspect branch and dirty state first.");
    a.command = QStringLiteral("git status --short --branch");
    a.expectedSignals = {
        QStringLiteral("Check the current branch and upstream relation."),
        QStringLiteral("Look for dirty, conflicted, staged, or untracked files before retrying Git commands.")};
    a.preflightChecks = {
        QStringLiteral("Confirm the failed command was run inside the intended repository."),
        QStringLiteral("Check whether local changes, conflicts, or upstream drift could change the retry result.")};
    a.automationGuardrails = {
        QStringLiteral("Do not run reset, checkout, merge, rebase, stash, or clean automatically."),
        QStringLiteral("Do not discard or rewrite local changes without explicit user approval.")};
    a.userDecisionPoints = {
        QStringLiteral("Decide how to handle dirty, conflicted, staged, or untracked files."),
        QStringLiteral("Decide whether the failed Git command should be retried, replaced, or postponed.")};
    a.completionCriteria = {QStringLiteral("The branch, upstream relation, and working tree risk are understood."),
                            QStringLiteral("Any retry, stash, merge, rebase, or cleanup decision is explicit.")};
    a.fallbackNextSteps = {
        QStringLiteral("If status is clean, inspect the failed Git command output for remote, auth, or repository path "
                       "clues."),
        QStringLiteral("If conflicts or dirty files are present, resolve or stash intentionally before rerunning.")};
    a.executionTarget = Target::currentGitRepository;
    a.resultValidityScope = Validity::currentGitRepository;
    a.resultFreshnessPolicy = Freshness::liveSnapshot;
    a.resultReuseKeyFields = {ReuseKey::gitRepository, ReuseKey::gitBranch, ReuseKey::gitWorkingTreeState};
    a.resultReusePolicy = Reuse::refreshBeforeUse;
    a.resultReuseValidationChecks = {ReuseCheck::refreshDynamicSnapshot, ReuseCheck::matchGitRepository,
                                     ReuseCheck::matchGitState};
    a.retryCondition = CommandDiagnosticActionRetryCondition::gitStateReviewed;
    a.confirmationReasons = {Confirmation::contextSensitiveCommand, Confirmation::mayExposeSensitiveContext,
                             Confirmation::followUpMayMutateState};
    return a;
}

// The command is completed from the failure line (ConnectionFailureText::checkCommand).
Action connection()
{
    Action a;
    a.id = CommandDiagnosticActionID::inspectConnection;
    a.actionScope = CommandDiagnosticActionScope::remoteConnection;
    a.expectedResultKind = CommandDiagnosticActionResultKind::connectionCheck;
    a.expectedResultFields = {Field::remoteEndpoint, Field::connectionOutcome};
    a.expectedResultSignals = {Signal::remoteEndpointVisible, Signal::connectionOutcomeVisible};
    a.resultParsingHints = {Parsing::lineOrientedText};
    a.resultInterpretationHints = {Interpretation::connectionOutcomeLocatesFailure};
    a.resultDecisionHints = {Decision::unreachableEndpointNeedsNetworkCheck, Decision::refusedLoginNeedsCredentialCheck};
    a.resultCaveats = {Caveat::probeSeesOnlyThisMachinesPath};
    a.sensitiveResultFields = {Field::remoteEndpoint};
    a.resultRedactionHints = {Redaction::networkAddress};
    a.resultRefreshTriggers = {Refresh::networkPathChanged};
    a.resultPrivacyLevel = Privacy::contextual;
    a.resultSharingPolicy = Sharing::redactBeforeSharing;
    a.resultRetentionPolicy = Retention::persistRedactedSummary;
    a.title = QStringLiteral("Check the connection");
    a.rationale = QStringLiteral(
        "The latest failure says a connection failed (the host name, its port, or the login), so check that connection "
        "before rerunning.");
    a.expectedSignals = {
        QStringLiteral("See whether the host name resolves and the port accepts connections from this machine."),
        QStringLiteral("For a refused login, see which keys this machine offers.")};
    a.preflightChecks = {
        QStringLiteral("Confirm the host, port and user the failed command connected to."),
        QStringLiteral("Check whether the connection goes through a VPN, proxy or jump host that this check does not "
                       "use.")};
    a.automationGuardrails = {
        QStringLiteral("Do not edit known_hosts, keys or SSH configuration automatically."),
        QStringLiteral("Do not retry the connection in a loop.")};
    a.userDecisionPoints = {
        QStringLiteral("Decide whether the host, port or user of the failed command is wrong."),
        QStringLiteral("Decide whether a changed host key is expected before trusting it.")};
    a.completionCriteria = {
        QStringLiteral("The host resolves, the port accepts connections, and the login is accepted, or the failing "
                       "step is known."),
        QStringLiteral("Any change to keys, known hosts or configuration is an explicit decision.")};
    a.fallbackNextSteps = {
        QStringLiteral("If the port test passes but the login fails, connect once with ssh -v to see which keys are "
                       "offered."),
        QStringLiteral("If the name does not resolve, check the spelling and this machine's name service.")};
    a.executionTarget = Target::currentTerminalNetworkNamespace;
    a.resultValidityScope = Validity::currentTerminalNetworkNamespace;
    a.resultFreshnessPolicy = Freshness::liveSnapshot;
    a.resultReuseKeyFields = {ReuseKey::terminalNetworkNamespace, ReuseKey::remoteEndpoint};
    a.resultReusePolicy = Reuse::refreshBeforeUse;
    a.resultReuseValidationChecks = {ReuseCheck::refreshDynamicSnapshot, ReuseCheck::matchNetworkNamespace,
                                     ReuseCheck::matchObservedSignal};
    a.retryCondition = CommandDiagnosticActionRetryCondition::connectionAccepted;
    a.confirmationReasons = {Confirmation::contextSensitiveCommand, Confirmation::mayExposeSensitiveContext};
    return a;
}

// The repeated and generic entries inspect the same context; they differ in how to read it.
Action contextSnapshot()
{
    Action a;
    a.actionScope = CommandDiagnosticActionScope::terminalSession;
    a.expectedResultKind = CommandDiagnosticActionResultKind::contextSnapshot;
    a.expectedResultFields = {Field::workingDirectory, Field::gitBranch, Field::gitUpstream, Field::gitDirtyState};
    a.expectedResultSignals = {Signal::workingDirectoryVisible, Signal::gitStateVisible};
    a.resultParsingHints = {Parsing::commandSequenceOutput, Parsing::optionalGitStatusOutput};
    a.sensitiveResultFields = {Field::workingDirectory, Field::gitBranch, Field::gitUpstream};
    a.resultRedactionHints = {Redaction::workingDirectory, Redaction::gitBranch, Redaction::gitUpstream};
    a.resultRefreshTriggers = {Refresh::workingDirectoryChanged, Refresh::gitStateChanged, Refresh::failureContextChanged};
    a.resultPrivacyLevel = Privacy::sensitive;
    a.resultSharingPolicy = Sharing::localOnly;
    a.resultRetentionPolicy = Retention::localSessionOnly;
    a.command = contextSnapshotCommand;
    a.executionTarget = Target::currentTerminalSession;
    a.resultValidityScope = Validity::currentTerminalSession;
    a.resultFreshnessPolicy = Freshness::failureAttemptBound;
    a.resultReuseKeyFields = {ReuseKey::terminalSession, ReuseKey::workingDirectory, ReuseKey::gitRepository,
                              ReuseKey::failureFingerprint};
    a.resultReusePolicy = Reuse::doNotReuseAcrossAttempts;
    a.resultReuseValidationChecks = {ReuseCheck::matchFailureFingerprint, ReuseCheck::matchWorkingDirectory,
                                     ReuseCheck::doNotCrossAttemptBoundary};
    return a;
}

Action repeated()
{
    Action a = contextSnapshot();
    a.id = CommandDiagnosticActionID::inspectRepeatContext;
    a.actionScope = CommandDiagnosticActionScope::repeatedFailureContext;
    a.resultInterpretationHints = {Interpretation::gitOutputOptional, Interpretation::compareAgainstFirstFailure};
    a.resultDecisionHints = {Decision::unchangedContextDiscouragesRetry, Decision::changedContextNeedsComparison};
    a.resultCaveats = {Caveat::contextSnapshotIsPartial, Caveat::firstFailureOutputMayStillBeNeeded};
    a.title = QStringLiteral("Inspect repeat context");
    a.rationale = QStringLiteral("The latest failures repeat, so capture location and Git state before another retry.");
    a.expectedSignals = {
        QStringLiteral("Confirm whether repeated failures are happening in the expected working directory."),
        QStringLiteral("If this is a Git project, compare branch and dirty state before another rerun.")};
    a.preflightChecks = {
        QStringLiteral("Confirm whether anything meaningful changed since the last failed attempt."),
        QStringLiteral("Prefer inspecting the first failure output if the command and context are unchanged.")};
    a.automationGuardrails = {QStringLiteral("Do not rerun the same failing command in a loop."),
                              QStringLiteral("Do not mutate project state until the repeated failure cause is understood.")};
    a.userDecisionPoints = {
        QStringLiteral("Decide whether any context changed enough to justify another retry."),
        QStringLiteral("Decide whether to inspect logs, configuration, or the first failure output before continuing.")};
    a.completionCriteria = {
        QStringLiteral("A material context change is captured or the first failure output has been inspected."),
        QStringLiteral("The next attempt has a different hypothesis than the repeated failing attempts.")};
    a.fallbackNextSteps = {
        QStringLiteral("If context is unchanged, inspect the first repeated failure output instead of rerunning "
                       "immediately."),
        QStringLiteral("If context changed between attempts, capture the changed directory, branch, or environment before "
                       "comparing results.")};
    a.retryCondition = CommandDiagnosticActionRetryCondition::contextChangedOrFirstFailureInspected;
    a.confirmationReasons = {Confirmation::contextSensitiveCommand, Confirmation::mayExposeSensitiveContext,
                             Confirmation::repeatedFailureLoopRisk};
    return a;
}

Action generic()
{
    Action a = contextSnapshot();
    a.id = CommandDiagnosticActionID::inspectLocalContext;
    a.resultInterpretationHints = {Interpretation::gitOutputOptional, Interpretation::contextSnapshotMayBePartial};
    a.resultDecisionHints = {Decision::capturedContextShouldRecategorize, Decision::genericFailureNeedsTargetedProbe};
    a.resultCaveats = {Caveat::contextSnapshotIsPartial, Caveat::genericFailureStillNeedsSpecificEvidence};
    a.title = QStringLiteral("Inspect local context");
    a.rationale = QStringLiteral(
        "The failure is not specific enough yet, so capture location and Git state as a safe first step.");
    a.expectedSignals = {
        QStringLiteral("Confirm the working directory before deeper inspection."),
        QStringLiteral("If available, use Git state to correlate the failure with recent local changes.")};
    a.preflightChecks = {
        QStringLiteral("Confirm the failure has enough output to guide a targeted next step."),
        QStringLiteral("Keep the first inspection read-only until the failing dependency is clearer.")};
    a.automationGuardrails = {
        QStringLiteral("Do not guess a destructive fix from a generic failure."),
        QStringLiteral("Do not change environment, dependencies, or files until the failure is categorized more "
                       "specifically.")};
    a.userDecisionPoints = {
        QStringLiteral("Decide which subsystem or dependency should be inspected next."),
        QStringLiteral("Decide whether there is enough evidence before attempting any mutating fix.")};
    a.completionCriteria = {
        QStringLiteral("The failure is recategorized or enough context is captured for a targeted next check."),
        QStringLiteral("No mutating fix is attempted while the failure remains generic.")};
    a.fallbackNextSteps = {
        QStringLiteral("If local context is inconclusive, inspect the last output lines and the command exit code "
                       "together."),
        QStringLiteral("If the command depends on a service or file, run a read-only health or existence check next.")};
    a.retryCondition = CommandDiagnosticActionRetryCondition::localContextCaptured;
    a.confirmationReasons = {Confirmation::contextSensitiveCommand, Confirmation::mayExposeSensitiveContext};
    return a;
}

// Built once; a suggestion copies an entry, whose lists are shared, not duplicated.
const QHash<Category, Action> &catalogue()
{
    static const QHash<Category, Action> entries{
        {Category::portConflict, portConflict()}, {Category::permission, permission()},
        {Category::missingFile, missingFile()},   {Category::missingCommand, missingCommand()},
        {Category::git, git()},                   {Category::repeated, repeated()},
        {Category::generic, generic()},           {Category::connection, connection()},
    };
    return entries;
}

QList<CommandDiagnosticEvidenceAnchor> anchorsFor(const Action::Facts &facts)
{
    using Anchor = CommandDiagnosticEvidenceAnchor;
    QList<Anchor> anchors;
    const auto add = [&anchors](bool present, Anchor anchor) {
        if (present)
            anchors.append(anchor);
    };
    add(facts.latestFailedCommandID.has_value(), Anchor::latestFailedCommandID);
    add(facts.latestFailedCommand.has_value(), Anchor::latestFailedCommand);
    add(facts.recentFailureCommandID.has_value(), Anchor::recentFailureCommandID);
    add(facts.recentFailureWorkingDirectory.has_value(), Anchor::recentFailureWorkingDirectory);
    add(facts.recentFailureDiagnostic.has_value(), Anchor::recentFailureDiagnostic);
    add(facts.recentFailureFingerprint.has_value(), Anchor::recentFailureFingerprint);
    add(facts.recentFailureOutputTailLineNumber.has_value() || facts.recentFailureOutputTailLineText.has_value(),
        Anchor::recentFailureOutputTailLine);
    add(facts.repeatedFailureDiagnostic.has_value(), Anchor::repeatedFailureDiagnostic);
    add(facts.repeatedFailureDiagnostic && facts.repeatedFailureDiagnostic->retryPauseDecisionAnchorCommandID,
        Anchor::retryPauseDecisionAnchorCommandID);
    add(facts.categoryEvidence.has_value(), Anchor::diagnosticCategoryEvidence);
    return anchors;
}

}  // namespace

std::optional<CommandDiagnosticAction> CommandDiagnosticAction::suggested(const Facts &facts)
{
    if (facts.failedCommandCount <= 0)
        return std::nullopt;
    const auto entry = catalogue().constFind(facts.category);
    if (entry == catalogue().constEnd())
        return std::nullopt;
    Action action = *entry;
    if (facts.category == Category::connection)
        action.command = ConnectionFailureText::checkCommand(
            facts.recentFailureDiagnostic.value_or(facts.categoryEvidence.value_or(QString())),
            facts.recentFailureKnownHostsFile);
    action.sourceCategory = facts.category;
    action.confidence = facts.confidence;
    action.priorityScore = facts.priorityScore;
    action.priorityFactors = facts.priorityFactors;
    action.evidenceAnchors = anchorsFor(facts);
    action.safety = CommandDiagnosticActionSafety::readOnly;
    action.executionMode = CommandDiagnosticActionExecutionMode::stageOnly;
    action.requiresConfirmation = true;
    return action;
}
