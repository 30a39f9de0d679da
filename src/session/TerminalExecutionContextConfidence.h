#pragma once

#include "preferences/RawValue.h"

// How an execution context was learnt: from the launch alone, or from the shell's own report.
enum class TerminalExecutionContextConfidence { inferred, observed };

QString rawValue(TerminalExecutionContextConfidence confidence);

template <>
QList<TerminalExecutionContextConfidence> allCases<TerminalExecutionContextConfidence>();
template <>
std::optional<TerminalExecutionContextConfidence> fromRawValue<TerminalExecutionContextConfidence>(const QString &text);
