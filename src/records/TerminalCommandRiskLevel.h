#pragma once

#include "platform/RawValue.h"

// How much a command line may change: it only inspects, changes things, can destroy data or
// systems, or none of the rules could tell.
enum class TerminalCommandRiskLevel { readOnly, mutating, dangerous, unknown };

QString rawValue(TerminalCommandRiskLevel level);

template <>
QList<TerminalCommandRiskLevel> allCases<TerminalCommandRiskLevel>();
