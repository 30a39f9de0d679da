/*
 * Gives each start source a fixed text, spelled like its enumerator, and lists the sources in
 * declaration order.
 */
#include "records/TerminalCommandStartSource.h"

QString rawValue(TerminalCommandStartSource value)
{
    switch (value) {
    case TerminalCommandStartSource::userInput: return QStringLiteral("userInput");
    case TerminalCommandStartSource::shellIntegration: return QStringLiteral("shellIntegration");
    case TerminalCommandStartSource::unknown: return QStringLiteral("unknown");
    }
    // Left for a value that is no enumerator; the string is null.
    return {};
}

template <>
QList<TerminalCommandStartSource> allCases<TerminalCommandStartSource>()
{
    return {TerminalCommandStartSource::userInput,
            TerminalCommandStartSource::shellIntegration,
            TerminalCommandStartSource::unknown};
}
