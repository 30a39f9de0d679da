/*
 * Maps the confidence levels to the fixed texts that contexts store in JSON, so changing a text
 * affects records already saved.
 */
#include "records/TerminalExecutionContextConfidence.h"

QString rawValue(TerminalExecutionContextConfidence confidence)
{
    switch (confidence) {
    case TerminalExecutionContextConfidence::inferred: return QStringLiteral("inferred");
    case TerminalExecutionContextConfidence::observed: return QStringLiteral("observed");
    }
    return {};
}

// A new enumerator must be added here by hand.
template <>
QList<TerminalExecutionContextConfidence> allCases<TerminalExecutionContextConfidence>()
{
    return {TerminalExecutionContextConfidence::inferred, TerminalExecutionContextConfidence::observed};
}
