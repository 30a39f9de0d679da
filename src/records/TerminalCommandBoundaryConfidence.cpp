/*
 * Gives each confidence level the text that a command block's report and search fields show.
 */
#include "records/TerminalCommandBoundaryConfidence.h"

QString rawValue(TerminalCommandBoundaryConfidence value)
{
    switch (value) {
    case TerminalCommandBoundaryConfidence::high: return QStringLiteral("high");
    case TerminalCommandBoundaryConfidence::medium: return QStringLiteral("medium");
    case TerminalCommandBoundaryConfidence::low: return QStringLiteral("low");
    }
    // Reached only by a value outside the enum, such as one cast from an integer; the text is then
    // empty.
    return {};
}

template <>
QList<TerminalCommandBoundaryConfidence> allCases<TerminalCommandBoundaryConfidence>()
{
    return {TerminalCommandBoundaryConfidence::high,
            TerminalCommandBoundaryConfidence::medium,
            TerminalCommandBoundaryConfidence::low};
}
