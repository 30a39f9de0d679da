#pragma once

#include "platform/RawValue.h"

// The state a command block's fields put it in; derived, never stored.
enum class TerminalCommandLifecycleState { running, succeeded, failed, interrupted, superseded, completedUnknownStatus };

QString rawValue(TerminalCommandLifecycleState value);

template <>
QList<TerminalCommandLifecycleState> allCases<TerminalCommandLifecycleState>();
