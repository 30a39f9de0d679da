/*
 * Gives each risk level a fixed text and lists the levels in declaration order, which is not an
 * order of severity: unknown comes after dangerous.
 */
#include "records/TerminalCommandRiskLevel.h"

QString rawValue(TerminalCommandRiskLevel level)
{
    switch (level) {
    case TerminalCommandRiskLevel::readOnly: return QStringLiteral("read_only");
    case TerminalCommandRiskLevel::mutating: return QStringLiteral("mutating");
    case TerminalCommandRiskLevel::dangerous: return QStringLiteral("dangerous");
    case TerminalCommandRiskLevel::unknown: return QStringLiteral("unknown");
    }
    // Only a value that is no enumerator gets this null string.
    return {};
}

template <>
QList<TerminalCommandRiskLevel> allCases<TerminalCommandRiskLevel>()
{
    return {TerminalCommandRiskLevel::readOnly, TerminalCommandRiskLevel::mutating, TerminalCommandRiskLevel::dangerous,
            TerminalCommandRiskLevel::unknown};
}
