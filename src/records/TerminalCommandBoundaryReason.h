#pragma once

#include "platform/RawValue.h"

// Why a command block has its boundary confidence; raw values are snake case.
enum class TerminalCommandBoundaryReason { shellIntegrationStart, userInputStart, missingStartSource, unknownStartSource, shellIntegrationCompletion, processExitCompletion, userInterruptCompletion, supersededCompletion, commandStillRunning, missingCompletionSource, unknownCompletionSource };

QString rawValue(TerminalCommandBoundaryReason value);

template <>
QList<TerminalCommandBoundaryReason> allCases<TerminalCommandBoundaryReason>();
