/*
 * Gives each transfer phase its raw text and lists the phases from the first probe to the two
 * endings.
 */
#include "session/TerminalFileTransferPhase.h"

QString rawValue(TerminalFileTransferPhase value)
{
    switch (value) {
    case TerminalFileTransferPhase::checkingRemote: return QStringLiteral("checkingRemote");
    case TerminalFileTransferPhase::transferring: return QStringLiteral("transferring");
    case TerminalFileTransferPhase::completed: return QStringLiteral("completed");
    case TerminalFileTransferPhase::failed: return QStringLiteral("failed");
    }
    return {};
}

template <>
QList<TerminalFileTransferPhase> allCases<TerminalFileTransferPhase>()
{
    // A new phase must be added here and in the switch above, since neither is derived from the
    // enumeration.
    return {TerminalFileTransferPhase::checkingRemote, TerminalFileTransferPhase::transferring,
            TerminalFileTransferPhase::completed, TerminalFileTransferPhase::failed};
}
