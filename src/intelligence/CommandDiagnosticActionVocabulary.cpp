/*
 * Gives 25 enum types a text form and a listing of their values through the same pair of
 * functions. For each type, an overload of rawValue maps an enumerator to a fixed snake_case
 * token, and a specialization of allCases returns that type's enumerators in a QList. Generic code
 * can walk allCases<T>() and hand each element to rawValue, where the element's type picks the
 * overload; a reverse lookup can scan the same list and compare tokens. The functions share no
 * state and do not call each other, so the switch and the list for a type agree only while both
 * are edited together.
 */
#include "intelligence/CommandDiagnosticActionVocabulary.h"

// The argument's enum type selects the overload. C++ does not convert a plain integer to an enum
// implicitly, so a stored number needs an explicit cast first, and that cast is not checked
// against the cases below.
QString rawValue(CommandDiagnosticActionID value)
{
    using E = CommandDiagnosticActionID;
    // Without a default label, a compiler that warns about unhandled enumerators can name the one
    // that lacks a case. Adding a default would silence that common form of the warning and let a
    // new value turn into an empty string unnoticed.
    switch (value) {
    // The token is the enumerator name cut at its capitals and lowercased, so listListeningPorts
    // gives list_listening_ports. It is typed by hand, so renaming the enumerator leaves the text
    // unchanged. QStringLiteral lays out the UTF-16 data at compile time, which spares each call a
    // conversion and a heap allocation.
    case E::listListeningPorts: return QStringLiteral("list_listening_ports");
    case E::inspectPermissions: return QStringLiteral("inspect_permissions");
    case E::inspectPath: return QStringLiteral("inspect_path");
    case E::inspectDirectory: return QStringLiteral("inspect_directory");
    case E::inspectGitState: return QStringLiteral("inspect_git_state");
    case E::inspectRepeatContext: return QStringLiteral("inspect_repeat_context");
    case E::inspectLocalContext: return QStringLiteral("inspect_local_context");
    case E::inspectConnection: return QStringLiteral("inspect_connection");
    }
    // Reached when the value equals none of the case labels, for example after a cast from an
    // unlisted integer. The braces build a null QString, for which isNull() and isEmpty() are both
    // true. No token in these switches is empty, so an empty result can only mean an unmatched
    // value.
    return {};
}

// There is no function parameter to deduce the type from, so callers must spell it out, as in
// allCases<CommandDiagnosticActionID>(). A full specialization that is not inline behaves like an
// ordinary function: it may have one definition in the program, and a declaration must be visible
// before the first use that would otherwise instantiate the primary template.
template <>
QList<CommandDiagnosticActionID> allCases<CommandDiagnosticActionID>()
{
    using E = CommandDiagnosticActionID;
    // Holds the eight values in the order of the case labels above. An enumerator added to the
    // switch but left out here still converts to text, yet loops over the list skip it, and the
    // compiler reports nothing. Each call builds a new list, so a caller may alter its copy
    // without affecting others.
    return {E::listListeningPorts, E::inspectPermissions, E::inspectPath, E::inspectDirectory,
            E::inspectGitState, E::inspectRepeatContext, E::inspectLocalContext, E::inspectConnection};
}

// Here a trailing ID counts as one word: latestFailedCommandID becomes latest_failed_command_id. A
// mechanical converter that splits at each capital would yield latest_failed_command_i_d, so these
// tokens cannot be regenerated by such a simple rule.
QString rawValue(CommandDiagnosticEvidenceAnchor value)
{
    using E = CommandDiagnosticEvidenceAnchor;
    switch (value) {
    case E::latestFailedCommandID: return QStringLiteral("latest_failed_command_id");
    // This token is a prefix of the one in the case above. Compare whole strings: a startsWith
    // test for latest_failed_command would accept latest_failed_command_id as well.
    case E::latestFailedCommand: return QStringLiteral("latest_failed_command");
    case E::recentFailureCommandID: return QStringLiteral("recent_failure_command_id");
    case E::recentFailureWorkingDirectory: return QStringLiteral("recent_failure_working_directory");
    case E::recentFailureDiagnostic: return QStringLiteral("recent_failure_diagnostic");
    case E::recentFailureFingerprint: return QStringLiteral("recent_failure_fingerprint");
    case E::recentFailureOutputTailLine: return QStringLiteral("recent_failure_output_tail_line");
    case E::repeatedFailureDiagnostic: return QStringLiteral("repeated_failure_diagnostic");
    case E::retryPauseDecisionAnchorCommandID: return QStringLiteral("retry_pause_decision_anchor_command_id");
    case E::diagnosticCategoryEvidence: return QStringLiteral("diagnostic_category_evidence");
    }
    return {};
}

template <>
QList<CommandDiagnosticEvidenceAnchor> allCases<CommandDiagnosticEvidenceAnchor>()
{
    using E = CommandDiagnosticEvidenceAnchor;
    // Ten values, matching the ten cases. The two recentFailure and latestFailed groups stay
    // separate entries, so a lookup for one group's command ID never yields the other's.
    return {E::latestFailedCommandID, E::latestFailedCommand, E::recentFailureCommandID,
            E::recentFailureWorkingDirectory, E::recentFailureDiagnostic, E::recentFailureFingerprint,
            E::recentFailureOutputTailLine, E::repeatedFailureDiagnostic,
            E::retryPauseDecisionAnchorCommandID, E::diagnosticCategoryEvidence};
}

// These tokens are unique within this enum but not across enums. terminal_session,
// shell_environment and git_repository are also returned for
// CommandDiagnosticActionResultReuseKeyField.
QString rawValue(CommandDiagnosticActionScope value)
{
    using E = CommandDiagnosticActionScope;
    switch (value) {
    case E::terminalSession: return QStringLiteral("terminal_session");
    case E::localNetwork: return QStringLiteral("local_network");
    case E::permissionBoundary: return QStringLiteral("permission_boundary");
    case E::shellEnvironment: return QStringLiteral("shell_environment");
    // The same text comes back for workingDirectory in the result field, redaction hint and reuse
    // key enums. The string alone therefore does not tell which enum it came from; code that keeps
    // the text must also keep the kind of value it stands for.
    case E::workingDirectory: return QStringLiteral("working_directory");
    case E::gitRepository: return QStringLiteral("git_repository");
    case E::repeatedFailureContext: return QStringLiteral("repeated_failure_context");
    case E::remoteConnection: return QStringLiteral("remote_connection");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionScope> allCases<CommandDiagnosticActionScope>()
{
    using E = CommandDiagnosticActionScope;
    // Eight entries, as many as in the action ID list, but the positions do not correspond: index
    // 0 is terminalSession here and listListeningPorts there. Pairing the two lists by index would
    // give wrong matches.
    return {E::terminalSession, E::localNetwork, E::permissionBoundary, E::shellEnvironment,
            E::workingDirectory, E::gitRepository, E::repeatedFailureContext, E::remoteConnection};
}

// Several of these tokens reappear as the start of tokens in other enums: directory_listing begins
// directory_listing_output, and git_status begins git_status_porcelain, both in the parsing hints.
// Matching must be exact and within one enum.
QString rawValue(CommandDiagnosticActionResultKind value)
{
    using E = CommandDiagnosticActionResultKind;
    switch (value) {
    case E::listeningPorts: return QStringLiteral("listening_ports");
    case E::identityAndPermissions: return QStringLiteral("identity_and_permissions");
    case E::shellPath: return QStringLiteral("shell_path");
    case E::directoryListing: return QStringLiteral("directory_listing");
    case E::gitStatus: return QStringLiteral("git_status");
    case E::contextSnapshot: return QStringLiteral("context_snapshot");
    case E::connectionCheck: return QStringLiteral("connection_check");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionResultKind> allCases<CommandDiagnosticActionResultKind>()
{
    using E = CommandDiagnosticActionResultKind;
    // Seven result kinds against eight action IDs, so the two enums cannot be mapped one to one by
    // position or by count.
    return {E::listeningPorts, E::identityAndPermissions, E::shellPath, E::directoryListing, E::gitStatus,
            E::contextSnapshot, E::connectionCheck};
}

// The largest part of these names also occurs in the signal enum with a suffix, but not all of
// them do, so neither token can be computed from the other. localPort, for instance, gives
// local_port, while the signals have target_port_visible.
QString rawValue(CommandDiagnosticActionResultField value)
{
    using E = CommandDiagnosticActionResultField;
    switch (value) {
    case E::localPort: return QStringLiteral("local_port");
    case E::processID: return QStringLiteral("process_id");
    case E::processName: return QStringLiteral("process_name");
    case E::listenAddress: return QStringLiteral("listen_address");
    // The alias E resolves this name in the result field enum. Other enums have an enumerator
    // spelled the same way, and copying a case between functions compiles whenever the name exists
    // in both, so check the token as well when moving lines.
    case E::workingDirectory: return QStringLiteral("working_directory");
    case E::currentUser: return QStringLiteral("current_user");
    case E::directoryPermissions: return QStringLiteral("directory_permissions");
    case E::pathEntries: return QStringLiteral("path_entries");
    case E::visibleEntries: return QStringLiteral("visible_entries");
    case E::fileMetadata: return QStringLiteral("file_metadata");
    case E::gitBranch: return QStringLiteral("git_branch");
    case E::gitUpstream: return QStringLiteral("git_upstream");
    case E::gitDirtyState: return QStringLiteral("git_dirty_state");
    case E::remoteEndpoint: return QStringLiteral("remote_endpoint");
    case E::connectionOutcome: return QStringLiteral("connection_outcome");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionResultField> allCases<CommandDiagnosticActionResultField>()
{
    using E = CommandDiagnosticActionResultField;
    // Fifteen values in case order. A field missing from this list would still have a token, but a
    // reverse lookup built on the list would fail to recognise that token.
    return {E::localPort, E::processID, E::processName, E::listenAddress, E::workingDirectory,
            E::currentUser, E::directoryPermissions, E::pathEntries, E::visibleEntries, E::fileMetadata,
            E::gitBranch, E::gitUpstream, E::gitDirtyState, E::remoteEndpoint, E::connectionOutcome};
}

// All twelve tokens end in _visible. Cutting the suffix gives a result field token for seven of
// them, such as git_branch_visible and git_branch, but not for the other five: target_port,
// owner_process, permission_boundary, directory_entries and git_state are not result field tokens.
QString rawValue(CommandDiagnosticActionResultSignal value)
{
    using E = CommandDiagnosticActionResultSignal;
    switch (value) {
    case E::targetPortVisible: return QStringLiteral("target_port_visible");
    case E::ownerProcessVisible: return QStringLiteral("owner_process_visible");
    case E::currentUserVisible: return QStringLiteral("current_user_visible");
    case E::permissionBoundaryVisible: return QStringLiteral("permission_boundary_visible");
    case E::pathEntriesVisible: return QStringLiteral("path_entries_visible");
    case E::workingDirectoryVisible: return QStringLiteral("working_directory_visible");
    case E::directoryEntriesVisible: return QStringLiteral("directory_entries_visible");
    case E::gitBranchVisible: return QStringLiteral("git_branch_visible");
    case E::gitDirtyStateVisible: return QStringLiteral("git_dirty_state_visible");
    // A value of its own next to the branch and dirty state signals. Nothing here derives it from
    // those two, so code that wants one to imply another has to state that itself.
    case E::gitStateVisible: return QStringLiteral("git_state_visible");
    case E::remoteEndpointVisible: return QStringLiteral("remote_endpoint_visible");
    case E::connectionOutcomeVisible: return QStringLiteral("connection_outcome_visible");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionResultSignal> allCases<CommandDiagnosticActionResultSignal>()
{
    using E = CommandDiagnosticActionResultSignal;
    // Holds the twelve signals in case order; the combined gitStateVisible follows the two
    // narrower git signals.
    return {E::targetPortVisible, E::ownerProcessVisible, E::currentUserVisible,
            E::permissionBoundaryVisible, E::pathEntriesVisible, E::workingDirectoryVisible,
            E::directoryEntriesVisible, E::gitBranchVisible, E::gitDirtyStateVisible, E::gitStateVisible,
            E::remoteEndpointVisible, E::connectionOutcomeVisible};
}

// Each value yields one token and is not a bit flag as far as this switch goes: a value combined
// from two enumerators would match its own case only by accident and otherwise give a null string.
QString rawValue(CommandDiagnosticActionResultParsingHint value)
{
    using E = CommandDiagnosticActionResultParsingHint;
    switch (value) {
    case E::lineOrientedText: return QStringLiteral("line_oriented_text");
    case E::whitespaceSeparatedColumns: return QStringLiteral("whitespace_separated_columns");
    case E::pathList: return QStringLiteral("path_list");
    case E::commandSequenceOutput: return QStringLiteral("command_sequence_output");
    case E::directoryListingOutput: return QStringLiteral("directory_listing_output");
    case E::gitStatusPorcelain: return QStringLiteral("git_status_porcelain");
    case E::optionalGitStatusOutput: return QStringLiteral("optional_git_status_output");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionResultParsingHint> allCases<CommandDiagnosticActionResultParsingHint>()
{
    using E = CommandDiagnosticActionResultParsingHint;
    // Both git variants are listed separately. git_status_porcelain and optional_git_status_output
    // are distinct tokens, and neither is a fallback for the other in this code.
    return {E::lineOrientedText, E::whitespaceSeparatedColumns, E::pathList, E::commandSequenceOutput,
            E::directoryListingOutput, E::gitStatusPorcelain, E::optionalGitStatusOutput};
}

// The tokens are whole statements in identifier form. They are fixed strings with no placeholders,
// so a port, path or user name that belongs to a hint has to travel beside it.
QString rawValue(CommandDiagnosticActionResultInterpretationHint value)
{
    using E = CommandDiagnosticActionResultInterpretationHint;
    switch (value) {
    case E::emptyOutputMeansNoLocalListener: return QStringLiteral("empty_output_means_no_local_listener");
    case E::rowsIdentifyOwners: return QStringLiteral("rows_identify_owners");
    case E::compareUserAndPermissions: return QStringLiteral("compare_user_and_permissions");
    case E::mismatchExplainsPermissionFailure: return QStringLiteral("mismatch_explains_permission_failure");
    case E::pathEntryPresenceMatters: return QStringLiteral("path_entry_presence_matters");
    case E::missingPathEntryExplainsCommandFailure: return QStringLiteral("missing_path_entry_explains_command_failure");
    // Close to the case above but a different value: missing_path_entry_explains_command_failure
    // and missing_entry_confirms_path_issue share words without sharing a meaning in code, so a
    // search by fragment such as "missing" hits both.
    case E::missingEntryConfirmsPathIssue: return QStringLiteral("missing_entry_confirms_path_issue");
    case E::caseMismatchMayMatter: return QStringLiteral("case_mismatch_may_matter");
    case E::dirtyStateRequiresUserDecision: return QStringLiteral("dirty_state_requires_user_decision");
    case E::upstreamRelationMayExplainFailure: return QStringLiteral("upstream_relation_may_explain_failure");
    case E::gitOutputOptional: return QStringLiteral("git_output_optional");
    case E::compareAgainstFirstFailure: return QStringLiteral("compare_against_first_failure");
    // The caveat enum has a near twin, contextSnapshotIsPartial, whose token is
    // context_snapshot_is_partial. The two texts differ and are not interchangeable in a lookup.
    case E::contextSnapshotMayBePartial: return QStringLiteral("context_snapshot_may_be_partial");
    case E::connectionOutcomeLocatesFailure: return QStringLiteral("connection_outcome_locates_failure");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionResultInterpretationHint> allCases<CommandDiagnosticActionResultInterpretationHint>()
{
    using E = CommandDiagnosticActionResultInterpretationHint;
    // Fourteen values, the same count as the caveat list further down. Equal length is no link
    // between them; the entries are not paired by index.
    return {E::emptyOutputMeansNoLocalListener, E::rowsIdentifyOwners, E::compareUserAndPermissions,
            E::mismatchExplainsPermissionFailure, E::pathEntryPresenceMatters,
            E::missingPathEntryExplainsCommandFailure, E::missingEntryConfirmsPathIssue,
            E::caseMismatchMayMatter, E::dirtyStateRequiresUserDecision,
            E::upstreamRelationMayExplainFailure, E::gitOutputOptional, E::compareAgainstFirstFailure,
            E::contextSnapshotMayBePartial, E::connectionOutcomeLocatesFailure};
}

// As in the other overloads, text is produced for a single value. A set of hints has to be
// converted element by element, and the order of the output is then the order of the caller's
// collection, not of this switch.
QString rawValue(CommandDiagnosticActionResultDecisionHint value)
{
    using E = CommandDiagnosticActionResultDecisionHint;
    switch (value) {
    case E::portOwnerRequiresUserDecision: return QStringLiteral("port_owner_requires_user_decision");
    case E::noLocalListenerSuggestsScopeCheck: return QStringLiteral("no_local_listener_suggests_scope_check");
    case E::permissionMismatchNeedsExplicitElevation: return QStringLiteral("permission_mismatch_needs_explicit_elevation");
    case E::ownershipChangeRequiresApproval: return QStringLiteral("ownership_change_requires_approval");
    case E::missingPathEntrySuggestsActivationOrInstall: return QStringLiteral("missing_path_entry_suggests_activation_or_install");
    case E::installationRequiresUserChoice: return QStringLiteral("installation_requires_user_choice");
    // At 54 characters this is the longest token in these functions, while "low" among the privacy
    // levels is the shortest at 3. Fixed-width columns or buffers need to allow for that span.
    case E::missingEntryRequiresRestoreGenerateOrReconfigure: return QStringLiteral("missing_entry_requires_restore_generate_or_reconfigure");
    case E::generatedPrerequisiteMayBeNeeded: return QStringLiteral("generated_prerequisite_may_be_needed");
    case E::dirtyGitStateNeedsResolutionChoice: return QStringLiteral("dirty_git_state_needs_resolution_choice");
    case E::cleanGitStateSuggestsRemoteOrAuthCheck: return QStringLiteral("clean_git_state_suggests_remote_or_auth_check");
    case E::unchangedContextDiscouragesRetry: return QStringLiteral("unchanged_context_discourages_retry");
    case E::changedContextNeedsComparison: return QStringLiteral("changed_context_needs_comparison");
    case E::capturedContextShouldRecategorize: return QStringLiteral("captured_context_should_recategorize");
    case E::genericFailureNeedsTargetedProbe: return QStringLiteral("generic_failure_needs_targeted_probe");
    case E::unreachableEndpointNeedsNetworkCheck: return QStringLiteral("unreachable_endpoint_needs_network_check");
    case E::refusedLoginNeedsCredentialCheck: return QStringLiteral("refused_login_needs_credential_check");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionResultDecisionHint> allCases<CommandDiagnosticActionResultDecisionHint>()
{
    using E = CommandDiagnosticActionResultDecisionHint;
    // Sixteen values, the longest of the lists. With the entries wrapped two per line, a count of
    // eight lines is a quick check after an edit.
    return {E::portOwnerRequiresUserDecision, E::noLocalListenerSuggestsScopeCheck,
            E::permissionMismatchNeedsExplicitElevation, E::ownershipChangeRequiresApproval,
            E::missingPathEntrySuggestsActivationOrInstall, E::installationRequiresUserChoice,
            E::missingEntryRequiresRestoreGenerateOrReconfigure, E::generatedPrerequisiteMayBeNeeded,
            E::dirtyGitStateNeedsResolutionChoice, E::cleanGitStateSuggestsRemoteOrAuthCheck,
            E::unchangedContextDiscouragesRetry, E::changedContextNeedsComparison,
            E::capturedContextShouldRecategorize, E::genericFailureNeedsTargetedProbe,
            E::unreachableEndpointNeedsNetworkCheck, E::refusedLoginNeedsCredentialCheck};
}

// The result is an identifier rather than display text: it has no spaces and does not pass through
// tr(), so it stays the same in every locale.
QString rawValue(CommandDiagnosticActionResultCaveat value)
{
    using E = CommandDiagnosticActionResultCaveat;
    switch (value) {
    case E::localNetworkNamespaceOnly: return QStringLiteral("local_network_namespace_only");
    case E::containerOrRemoteListenersMayBeMissing: return QStringLiteral("container_or_remote_listeners_may_be_missing");
    case E::permissionsArePathScoped: return QStringLiteral("permissions_are_path_scoped");
    case E::sudoOrRemoteContextMayDiffer: return QStringLiteral("sudo_or_remote_context_may_differ");
    case E::pathIsShellSpecific: return QStringLiteral("path_is_shell_specific");
    case E::toolMayExistOutsidePath: return QStringLiteral("tool_may_exist_outside_path");
    case E::directorySnapshotMayBecomeStale: return QStringLiteral("directory_snapshot_may_become_stale");
    case E::generatedFilesMayAppearAfterSetup: return QStringLiteral("generated_files_may_appear_after_setup");
    case E::gitStatusRequiresRepository: return QStringLiteral("git_status_requires_repository");
    case E::cleanTreeDoesNotRuleOutRemoteFailure: return QStringLiteral("clean_tree_does_not_rule_out_remote_failure");
    case E::contextSnapshotIsPartial: return QStringLiteral("context_snapshot_is_partial");
    case E::firstFailureOutputMayStillBeNeeded: return QStringLiteral("first_failure_output_may_still_be_needed");
    case E::genericFailureStillNeedsSpecificEvidence: return QStringLiteral("generic_failure_still_needs_specific_evidence");
    case E::probeSeesOnlyThisMachinesPath: return QStringLiteral("probe_sees_only_this_machines_path");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionResultCaveat> allCases<CommandDiagnosticActionResultCaveat>()
{
    using E = CommandDiagnosticActionResultCaveat;
    // All fourteen caveats are returned regardless of context. Picking the ones that apply to a
    // given result is up to the caller.
    return {E::localNetworkNamespaceOnly, E::containerOrRemoteListenersMayBeMissing,
            E::permissionsArePathScoped, E::sudoOrRemoteContextMayDiffer, E::pathIsShellSpecific,
            E::toolMayExistOutsidePath, E::directorySnapshotMayBecomeStale,
            E::generatedFilesMayAppearAfterSetup, E::gitStatusRequiresRepository,
            E::cleanTreeDoesNotRuleOutRemoteFailure, E::contextSnapshotIsPartial,
            E::firstFailureOutputMayStillBeNeeded, E::genericFailureStillNeedsSpecificEvidence,
            E::probeSeesOnlyThisMachinesPath};
}

// Four of the ten tokens equal result field tokens: working_directory, file_metadata, git_branch
// and git_upstream. The others do not, so comparing hint text with field text would miss cases
// such as user_identity against current_user.
QString rawValue(CommandDiagnosticActionRedactionHint value)
{
    using E = CommandDiagnosticActionRedactionHint;
    switch (value) {
    case E::processIdentity: return QStringLiteral("process_identity");
    case E::networkAddress: return QStringLiteral("network_address");
    case E::workingDirectory: return QStringLiteral("working_directory");
    case E::userIdentity: return QStringLiteral("user_identity");
    case E::permissionMetadata: return QStringLiteral("permission_metadata");
    case E::shellPathEntries: return QStringLiteral("shell_path_entries");
    case E::directoryEntries: return QStringLiteral("directory_entries");
    case E::fileMetadata: return QStringLiteral("file_metadata");
    case E::gitBranch: return QStringLiteral("git_branch");
    case E::gitUpstream: return QStringLiteral("git_upstream");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionRedactionHint> allCases<CommandDiagnosticActionRedactionHint>()
{
    using E = CommandDiagnosticActionRedactionHint;
    // Ten values in case order. If a caller loops over this list to cover every hint, an entry
    // dropped here removes that hint from the loop without an error.
    return {E::processIdentity, E::networkAddress, E::workingDirectory, E::userIdentity,
            E::permissionMetadata, E::shellPathEntries, E::directoryEntries, E::fileMetadata, E::gitBranch,
            E::gitUpstream};
}

// All ten tokens end in _changed. Without the suffix, three equal reuse key tokens:
// network_listeners, working_directory and shell_environment. The rest differ, as with filesystem
// against filesystem_state, so triggers and keys need an explicit mapping.
QString rawValue(CommandDiagnosticActionRefreshTrigger value)
{
    using E = CommandDiagnosticActionRefreshTrigger;
    switch (value) {
    case E::processStateChanged: return QStringLiteral("process_state_changed");
    case E::networkListenersChanged: return QStringLiteral("network_listeners_changed");
    case E::workingDirectoryChanged: return QStringLiteral("working_directory_changed");
    case E::userContextChanged: return QStringLiteral("user_context_changed");
    case E::permissionsChanged: return QStringLiteral("permissions_changed");
    case E::shellEnvironmentChanged: return QStringLiteral("shell_environment_changed");
    case E::filesystemChanged: return QStringLiteral("filesystem_changed");
    case E::gitStateChanged: return QStringLiteral("git_state_changed");
    case E::failureContextChanged: return QStringLiteral("failure_context_changed");
    case E::networkPathChanged: return QStringLiteral("network_path_changed");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionRefreshTrigger> allCases<CommandDiagnosticActionRefreshTrigger>()
{
    using E = CommandDiagnosticActionRefreshTrigger;
    // Listing a trigger only makes it enumerable. These functions observe nothing and hold no
    // record of whether a change has happened.
    return {E::processStateChanged, E::networkListenersChanged, E::workingDirectoryChanged,
            E::userContextChanged, E::permissionsChanged, E::shellEnvironmentChanged, E::filesystemChanged,
            E::gitStateChanged, E::failureContextChanged, E::networkPathChanged};
}

// The tokens name the parts of a key, not their contents. Two results that both carry git_branch
// need their branch values compared too, since the token is identical for any branch.
QString rawValue(CommandDiagnosticActionResultReuseKeyField value)
{
    using E = CommandDiagnosticActionResultReuseKeyField;
    switch (value) {
    case E::terminalSession: return QStringLiteral("terminal_session");
    case E::terminalNetworkNamespace: return QStringLiteral("terminal_network_namespace");
    case E::workingDirectory: return QStringLiteral("working_directory");
    case E::shellEnvironment: return QStringLiteral("shell_environment");
    case E::userIdentity: return QStringLiteral("user_identity");
    case E::permissionMetadata: return QStringLiteral("permission_metadata");
    case E::filesystemState: return QStringLiteral("filesystem_state");
    case E::networkListeners: return QStringLiteral("network_listeners");
    case E::gitRepository: return QStringLiteral("git_repository");
    case E::gitBranch: return QStringLiteral("git_branch");
    case E::gitWorkingTreeState: return QStringLiteral("git_working_tree_state");
    case E::failureFingerprint: return QStringLiteral("failure_fingerprint");
    case E::remoteEndpoint: return QStringLiteral("remote_endpoint");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionResultReuseKeyField> allCases<CommandDiagnosticActionResultReuseKeyField>()
{
    using E = CommandDiagnosticActionResultReuseKeyField;
    // Thirteen values in case order. Joining parts in this order gives a repeatable sequence, but
    // inserting an entry in the middle shifts the later ones, so any use that depends on position
    // changes with it.
    return {E::terminalSession, E::terminalNetworkNamespace, E::workingDirectory, E::shellEnvironment,
            E::userIdentity, E::permissionMetadata, E::filesystemState, E::networkListeners,
            E::gitRepository, E::gitBranch, E::gitWorkingTreeState, E::failureFingerprint, E::remoteEndpoint};
}

// Nine of the eleven tokens start with match_; refresh_dynamic_snapshot and
// do_not_cross_attempt_boundary do not. Code that strips the prefix must allow for these two.
QString rawValue(CommandDiagnosticActionResultReuseValidationCheck value)
{
    using E = CommandDiagnosticActionResultReuseValidationCheck;
    switch (value) {
    case E::refreshDynamicSnapshot: return QStringLiteral("refresh_dynamic_snapshot");
    case E::matchReuseKeys: return QStringLiteral("match_reuse_keys");
    case E::matchWorkingDirectory: return QStringLiteral("match_working_directory");
    case E::matchShellEnvironment: return QStringLiteral("match_shell_environment");
    case E::matchUserIdentity: return QStringLiteral("match_user_identity");
    // The corresponding reuse key token is terminal_network_namespace, so adding match_ in front
    // of a key token does not always give a check. It does for working_directory, which becomes
    // match_working_directory.
    case E::matchNetworkNamespace: return QStringLiteral("match_network_namespace");
    case E::matchGitRepository: return QStringLiteral("match_git_repository");
    case E::matchGitState: return QStringLiteral("match_git_state");
    case E::matchFailureFingerprint: return QStringLiteral("match_failure_fingerprint");
    case E::matchObservedSignal: return QStringLiteral("match_observed_signal");
    case E::doNotCrossAttemptBoundary: return QStringLiteral("do_not_cross_attempt_boundary");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionResultReuseValidationCheck> allCases<CommandDiagnosticActionResultReuseValidationCheck>()
{
    using E = CommandDiagnosticActionResultReuseValidationCheck;
    // The list is a vocabulary, not a procedure: its order follows the case labels and says
    // nothing about the order in which checks run.
    return {E::refreshDynamicSnapshot, E::matchReuseKeys, E::matchWorkingDirectory, E::matchShellEnvironment,
            E::matchUserIdentity, E::matchNetworkNamespace, E::matchGitRepository, E::matchGitState,
            E::matchFailureFingerprint, E::matchObservedSignal, E::doNotCrossAttemptBoundary};
}

// Three tokens join two alternatives with "or", such as port_conflict_resolved_or_owner_known. One
// enumerator covers both, so the token cannot tell which alternative was met.
QString rawValue(CommandDiagnosticActionRetryCondition value)
{
    using E = CommandDiagnosticActionRetryCondition;
    switch (value) {
    case E::portConflictResolvedOrOwnerKnown: return QStringLiteral("port_conflict_resolved_or_owner_known");
    case E::permissionsVerified: return QStringLiteral("permissions_verified");
    case E::commandAvailableOnPath: return QStringLiteral("command_available_on_path");
    case E::fileOrDirectoryVerified: return QStringLiteral("file_or_directory_verified");
    case E::gitStateReviewed: return QStringLiteral("git_state_reviewed");
    case E::contextChangedOrFirstFailureInspected: return QStringLiteral("context_changed_or_first_failure_inspected");
    case E::localContextCaptured: return QStringLiteral("local_context_captured");
    case E::connectionAccepted: return QStringLiteral("connection_accepted");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionRetryCondition> allCases<CommandDiagnosticActionRetryCondition>()
{
    using E = CommandDiagnosticActionRetryCondition;
    // Eight conditions in case order. The enumerator says which condition is meant; whether it
    // holds has to be kept elsewhere, since neither function takes or returns such a state.
    return {E::portConflictResolvedOrOwnerKnown, E::permissionsVerified, E::commandAvailableOnPath,
            E::fileOrDirectoryVerified, E::gitStateReviewed, E::contextChangedOrFirstFailureInspected,
            E::localContextCaptured, E::connectionAccepted};
}

// With a single case, the result is either read_only or a null string. A caller should treat null
// as unrecognised and not as read_only; the two outcomes are different answers.
QString rawValue(CommandDiagnosticActionSafety value)
{
    using E = CommandDiagnosticActionSafety;
    switch (value) {
    case E::readOnly: return QStringLiteral("read_only");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionSafety> allCases<CommandDiagnosticActionSafety>()
{
    using E = CommandDiagnosticActionSafety;
    // The braces call the initializer list constructor, so this is a list with one element and not
    // a list of a given size. A second enumerator must be added both here and in the switch.
    return {E::readOnly};
}

// Same shape as the safety enum, with stage_only as the one token. Code that takes the first list
// entry as the only mode would stop being right once another is added.
QString rawValue(CommandDiagnosticActionExecutionMode value)
{
    using E = CommandDiagnosticActionExecutionMode;
    switch (value) {
    case E::stageOnly: return QStringLiteral("stage_only");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionExecutionMode> allCases<CommandDiagnosticActionExecutionMode>()
{
    using E = CommandDiagnosticActionExecutionMode;
    return {E::stageOnly};
}

// The strings do not sort in list order. Alphabetically they run contextual, low, sensitive, so a
// comparison of levels has to use the enumerators or an explicit rank rather than the text.
QString rawValue(CommandDiagnosticActionPrivacyLevel value)
{
    using E = CommandDiagnosticActionPrivacyLevel;
    switch (value) {
    case E::low: return QStringLiteral("low");
    case E::contextual: return QStringLiteral("contextual");
    case E::sensitive: return QStringLiteral("sensitive");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionPrivacyLevel> allCases<CommandDiagnosticActionPrivacyLevel>()
{
    using E = CommandDiagnosticActionPrivacyLevel;
    // Three levels in the order low, contextual, sensitive, the same as the case labels.
    return {E::low, E::contextual, E::sensitive};
}

// Sorting these tokens as text gives local_only, redact_before_sharing, share_directly, the exact
// reverse of the list order below.
QString rawValue(CommandDiagnosticActionSharingPolicy value)
{
    using E = CommandDiagnosticActionSharingPolicy;
    switch (value) {
    case E::shareDirectly: return QStringLiteral("share_directly");
    case E::redactBeforeSharing: return QStringLiteral("redact_before_sharing");
    case E::localOnly: return QStringLiteral("local_only");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionSharingPolicy> allCases<CommandDiagnosticActionSharingPolicy>()
{
    using E = CommandDiagnosticActionSharingPolicy;
    return {E::shareDirectly, E::redactBeforeSharing, E::localOnly};
}

// local_session_only here and local_only in the sharing policy are separate tokens of separate
// types. The compiler keeps the enumerators apart, but once converted to text only the exact
// string does.
QString rawValue(CommandDiagnosticActionRetentionPolicy value)
{
    using E = CommandDiagnosticActionRetentionPolicy;
    switch (value) {
    case E::persistFull: return QStringLiteral("persist_full");
    case E::persistRedactedSummary: return QStringLiteral("persist_redacted_summary");
    case E::localSessionOnly: return QStringLiteral("local_session_only");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionRetentionPolicy> allCases<CommandDiagnosticActionRetentionPolicy>()
{
    using E = CommandDiagnosticActionRetentionPolicy;
    return {E::persistFull, E::persistRedactedSummary, E::localSessionOnly};
}

// Each of the five tokens is a reuse key token with current_ in front: current_git_repository
// pairs with git_repository. The relation holds by spelling alone, and a new target without a
// matching key would break it silently.
QString rawValue(CommandDiagnosticActionExecutionTarget value)
{
    using E = CommandDiagnosticActionExecutionTarget;
    switch (value) {
    case E::currentTerminalSession: return QStringLiteral("current_terminal_session");
    case E::currentTerminalNetworkNamespace: return QStringLiteral("current_terminal_network_namespace");
    case E::currentWorkingDirectory: return QStringLiteral("current_working_directory");
    case E::currentShellEnvironment: return QStringLiteral("current_shell_environment");
    case E::currentGitRepository: return QStringLiteral("current_git_repository");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionExecutionTarget> allCases<CommandDiagnosticActionExecutionTarget>()
{
    using E = CommandDiagnosticActionExecutionTarget;
    return {E::currentTerminalSession, E::currentTerminalNetworkNamespace, E::currentWorkingDirectory,
            E::currentShellEnvironment, E::currentGitRepository};
}

// Returns the same five strings as the execution target overload. The enums are still distinct
// types, so passing one for the other needs a cast, while their text forms are indistinguishable.
QString rawValue(CommandDiagnosticActionResultValidityScope value)
{
    using E = CommandDiagnosticActionResultValidityScope;
    switch (value) {
    case E::currentTerminalSession: return QStringLiteral("current_terminal_session");
    case E::currentTerminalNetworkNamespace: return QStringLiteral("current_terminal_network_namespace");
    case E::currentWorkingDirectory: return QStringLiteral("current_working_directory");
    case E::currentShellEnvironment: return QStringLiteral("current_shell_environment");
    case E::currentGitRepository: return QStringLiteral("current_git_repository");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionResultValidityScope> allCases<CommandDiagnosticActionResultValidityScope>()
{
    using E = CommandDiagnosticActionResultValidityScope;
    // Matches the execution target list entry for entry. The two are maintained separately, so a
    // value added to one does not appear in the other.
    return {E::currentTerminalSession, E::currentTerminalNetworkNamespace, E::currentWorkingDirectory,
            E::currentShellEnvironment, E::currentGitRepository};
}

// Two of the three tokens end in _bound, and context_bound is not part of failure_attempt_bound,
// so an exact comparison separates them cleanly.
QString rawValue(CommandDiagnosticActionResultFreshnessPolicy value)
{
    using E = CommandDiagnosticActionResultFreshnessPolicy;
    switch (value) {
    case E::liveSnapshot: return QStringLiteral("live_snapshot");
    case E::contextBound: return QStringLiteral("context_bound");
    case E::failureAttemptBound: return QStringLiteral("failure_attempt_bound");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionResultFreshnessPolicy> allCases<CommandDiagnosticActionResultFreshnessPolicy>()
{
    using E = CommandDiagnosticActionResultFreshnessPolicy;
    return {E::liveSnapshot, E::contextBound, E::failureAttemptBound};
}

// Each policy has a similar sounding validation check with different text, for example
// reuse_when_keys_match and match_reuse_keys. No code here ties them together, so choosing a
// policy does not by itself select a check.
QString rawValue(CommandDiagnosticActionResultReusePolicy value)
{
    using E = CommandDiagnosticActionResultReusePolicy;
    switch (value) {
    case E::refreshBeforeUse: return QStringLiteral("refresh_before_use");
    case E::reuseWhenKeysMatch: return QStringLiteral("reuse_when_keys_match");
    case E::doNotReuseAcrossAttempts: return QStringLiteral("do_not_reuse_across_attempts");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionResultReusePolicy> allCases<CommandDiagnosticActionResultReusePolicy>()
{
    using E = CommandDiagnosticActionResultReusePolicy;
    // Three policies in case order. The first entry is not marked as a default; a caller that
    // needs one must name the enumerator.
    return {E::refreshBeforeUse, E::reuseWhenKeysMatch, E::doNotReuseAcrossAttempts};
}

// If several reasons are converted and joined, an unmatched value adds an empty piece: joining a
// null string and follow_up_may_mutate_state with a comma gives text that starts with the comma.
// Filter empty results before joining.
QString rawValue(CommandDiagnosticActionConfirmationReason value)
{
    using E = CommandDiagnosticActionConfirmationReason;
    switch (value) {
    case E::contextSensitiveCommand: return QStringLiteral("context_sensitive_command");
    case E::mayExposeSensitiveContext: return QStringLiteral("may_expose_sensitive_context");
    case E::followUpMayMutateState: return QStringLiteral("follow_up_may_mutate_state");
    case E::repeatedFailureLoopRisk: return QStringLiteral("repeated_failure_loop_risk");
    }
    return {};
}

template <>
QList<CommandDiagnosticActionConfirmationReason> allCases<CommandDiagnosticActionConfirmationReason>()
{
    using E = CommandDiagnosticActionConfirmationReason;
    // Four reasons in case order, which ends the set of lists; a new enum type needs the same
    // pair, an overload and a specialization, to work with generic code that uses both.
    return {E::contextSensitiveCommand, E::mayExposeSensitiveContext, E::followUpMayMutateState,
            E::repeatedFailureLoopRisk};
}
