#pragma once

#include "platform/RawValue.h"

// How far a command block's detected start and end can be trusted.
enum class TerminalCommandBoundaryConfidence { high, medium, low };

QString rawValue(TerminalCommandBoundaryConfidence value);

template <>
QList<TerminalCommandBoundaryConfidence> allCases<TerminalCommandBoundaryConfidence>();
