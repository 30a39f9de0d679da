#pragma once

#include "platform/RawValue.h"

// Where a tab's commands run: a shell on this machine or one reached through an SSH profile.
enum class TerminalExecutionTargetKind { local, ssh };

QString rawValue(TerminalExecutionTargetKind kind);

template <>
QList<TerminalExecutionTargetKind> allCases<TerminalExecutionTargetKind>();
