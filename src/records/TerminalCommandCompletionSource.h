#pragma once

#include "platform/RawValue.h"

// How a command block's end was detected.
enum class TerminalCommandCompletionSource { shellIntegration, processExit, userInterrupt, superseded, unknown };

QString rawValue(TerminalCommandCompletionSource value);

template <>
QList<TerminalCommandCompletionSource> allCases<TerminalCommandCompletionSource>();
