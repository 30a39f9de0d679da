#pragma once

#include "platform/RawValue.h"

// What the output insight analyzer can find in a command's output. The declaration order is
// the order of every list of kinds it produces.
enum class TerminalOutputInsightKind { error, warning, url, filePath, json, yaml, stackTrace, commitHash };

QString rawValue(TerminalOutputInsightKind kind);
// "output_insight." followed by the raw value: the key of the kind's label.
QString localizationKey(TerminalOutputInsightKind kind);

template <>
QList<TerminalOutputInsightKind> allCases<TerminalOutputInsightKind>();
