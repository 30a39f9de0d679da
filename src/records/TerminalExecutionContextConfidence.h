#pragma once

#include "platform/RawValue.h"

// How an execution context was learnt: from the launch alone, or from the shell's own report.
enum class TerminalExecutionContextConfidence { inferred, observed };

QString rawValue(TerminalExecutionContextConfidence confidence);

template <>
QList<TerminalExecutionContextConfidence> allCases<TerminalExecutionContextConfidence>();
