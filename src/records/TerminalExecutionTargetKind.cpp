/*
 * Maps the target kinds to fixed texts used in stored contexts and scope keys, so they must stay
 * stable.
 */
#include "records/TerminalExecutionTargetKind.h"

QString rawValue(TerminalExecutionTargetKind kind)
{
    switch (kind) {
    case TerminalExecutionTargetKind::local: return QStringLiteral("local");
    case TerminalExecutionTargetKind::ssh: return QStringLiteral("ssh");
    }
    return {};
}

// Extend together with the switch above.
template <>
QList<TerminalExecutionTargetKind> allCases<TerminalExecutionTargetKind>()
{
    return {TerminalExecutionTargetKind::local, TerminalExecutionTargetKind::ssh};
}
