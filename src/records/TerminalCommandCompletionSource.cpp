/*
 * Gives each way a command can end its text and lists them all. Command blocks store these texts
 * in their JSON, so changing one makes blocks saved with the old text unreadable.
 */
#include "records/TerminalCommandCompletionSource.h"

QString rawValue(TerminalCommandCompletionSource value)
{
    switch (value) {
    case TerminalCommandCompletionSource::shellIntegration: return QStringLiteral("shellIntegration");
    case TerminalCommandCompletionSource::processExit: return QStringLiteral("processExit");
    case TerminalCommandCompletionSource::userInterrupt: return QStringLiteral("userInterrupt");
    case TerminalCommandCompletionSource::superseded: return QStringLiteral("superseded");
    case TerminalCommandCompletionSource::unknown: return QStringLiteral("unknown");
    }
    return {};
}

// A new source must be added here as well as above; nothing checks the list against the enum.
template <>
QList<TerminalCommandCompletionSource> allCases<TerminalCommandCompletionSource>()
{
    return {TerminalCommandCompletionSource::shellIntegration,
            TerminalCommandCompletionSource::processExit,
            TerminalCommandCompletionSource::userInterrupt,
            TerminalCommandCompletionSource::superseded,
            TerminalCommandCompletionSource::unknown};
}
