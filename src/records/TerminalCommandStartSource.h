#pragma once

#include "platform/RawValue.h"

// How a command block's start was detected.
enum class TerminalCommandStartSource { userInput, shellIntegration, unknown };

QString rawValue(TerminalCommandStartSource value);

template <>
QList<TerminalCommandStartSource> allCases<TerminalCommandStartSource>();
