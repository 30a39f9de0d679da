#pragma once

#include "preferences/RawValue.h"

// How far a command block's detected start and end can be trusted.
enum class TerminalCommandBoundaryConfidence { high, medium, low };

QString rawValue(TerminalCommandBoundaryConfidence value);

template <>
QList<TerminalCommandBoundaryConfidence> allCases<TerminalCommandBoundaryConfidence>();
template <>
std::optional<TerminalCommandBoundaryConfidence> fromRawValue<TerminalCommandBoundaryConfidence>(const QString &text);
