/*
 * Compares two events by kind first and then by the one field that kind fills; a kind outside the
 * enum compares unequal.
 */
#include "session/TerminalShellIntegrationEvent.h"

bool TerminalShellIntegrationEvent::operator==(const TerminalShellIntegrationEvent &other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::commandStarted:
    case Kind::shellDetected:
        return text == other.text;
    case Kind::commandFinished:
        return exitStatus == other.exitStatus;
    case Kind::executionContext:
        return context == other.context;
    }
    return false;
}
