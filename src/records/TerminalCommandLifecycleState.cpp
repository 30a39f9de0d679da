/*
 * Gives each lifecycle state a fixed text and lists the states in declaration order; a new state
 * needs an entry in both functions.
 */
#include "records/TerminalCommandLifecycleState.h"

QString rawValue(TerminalCommandLifecycleState value)
{
    // Without a default label, a compiler can warn when an enumerator has no case here.
    switch (value) {
    case TerminalCommandLifecycleState::running: return QStringLiteral("running");
    case TerminalCommandLifecycleState::succeeded: return QStringLiteral("succeeded");
    case TerminalCommandLifecycleState::failed: return QStringLiteral("failed");
    case TerminalCommandLifecycleState::interrupted: return QStringLiteral("interrupted");
    case TerminalCommandLifecycleState::superseded: return QStringLiteral("superseded");
    case TerminalCommandLifecycleState::completedUnknownStatus: return QStringLiteral("completed_unknown_status");
    }
    // Reached only by a value that is no enumerator, such as one cast from an integer; the result
    // is then a null string.
    return {};
}

template <>
QList<TerminalCommandLifecycleState> allCases<TerminalCommandLifecycleState>()
{
    return {TerminalCommandLifecycleState::running,
            TerminalCommandLifecycleState::succeeded,
            TerminalCommandLifecycleState::failed,
            TerminalCommandLifecycleState::interrupted,
            TerminalCommandLifecycleState::superseded,
            TerminalCommandLifecycleState::completedUnknownStatus};
}
