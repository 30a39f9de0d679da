#pragma once

#include "platform/RawValue.h"

// The shape of the terminal's cursor.
enum class TerminalCursorShape { block, bar, underline };

QString rawValue(TerminalCursorShape shape);
// The localized name ("cursor.shape." followed by the raw value).
QString displayName(TerminalCursorShape shape);

template <>
QList<TerminalCursorShape> allCases<TerminalCursorShape>();
