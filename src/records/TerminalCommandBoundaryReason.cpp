/*
 * Gives each boundary reason its snake case text and lists the reasons. A command block picks one
 * reason for its start and one for its end, and their texts go into its report and its search
 * fields, not into its JSON.
 */
#include "records/TerminalCommandBoundaryReason.h"

QString rawValue(TerminalCommandBoundaryReason value)
{
    // Without a default label the compiler can warn when a new reason has no text here. A missing
    // source and an unknown one stay apart: the first means nothing was recorded, the second that
    // the source was recorded as unknown.
    switch (value) {
    case TerminalCommandBoundaryReason::shellIntegrationStart: return QStringLiteral("shell_integration_start");
    case TerminalCommandBoundaryReason::userInputStart: return QStringLiteral("user_input_start");
    case TerminalCommandBoundaryReason::missingStartSource: return QStringLiteral("missing_start_source");
    case TerminalCommandBoundaryReason::unknownStartSource: return QStringLiteral("unknown_start_source");
    case TerminalCommandBoundaryReason::shellIntegrationCompletion: return QStringLiteral("shell_integration_completion");
    case TerminalCommandBoundaryReason::processExitCompletion: return QStringLiteral("process_exit_completion");
    case TerminalCommandBoundaryReason::userInterruptCompletion: return QStringLiteral("user_interrupt_completion");
    case TerminalCommandBoundaryReason::supersededCompletion: return QStringLiteral("superseded_completion");
    case TerminalCommandBoundaryReason::commandStillRunning: return QStringLiteral("command_still_running");
    case TerminalCommandBoundaryReason::missingCompletionSource: return QStringLiteral("missing_completion_source");
    case TerminalCommandBoundaryReason::unknownCompletionSource: return QStringLiteral("unknown_completion_source");
    }
    return {};
}

// Start reasons come first, then those for the end, in the order of the enum. The compiler does
// not compare this list with the enum, so a new reason must be added here by hand.
template <>
QList<TerminalCommandBoundaryReason> allCases<TerminalCommandBoundaryReason>()
{
    return {TerminalCommandBoundaryReason::shellIntegrationStart,
            TerminalCommandBoundaryReason::userInputStart,
            TerminalCommandBoundaryReason::missingStartSource,
            TerminalCommandBoundaryReason::unknownStartSource,
            TerminalCommandBoundaryReason::shellIntegrationCompletion,
            TerminalCommandBoundaryReason::processExitCompletion,
            TerminalCommandBoundaryReason::userInterruptCompletion,
            TerminalCommandBoundaryReason::supersededCompletion,
            TerminalCommandBoundaryReason::commandStillRunning,
            TerminalCommandBoundaryReason::missingCompletionSource,
            TerminalCommandBoundaryReason::unknownCompletionSource};
}
