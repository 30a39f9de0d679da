#pragma once

#include "platform/RawValue.h"

// The kind of environment a tab's target belongs to; production profiles default to asking
// before risky input. The raw value (the case name) is the JSON form.
enum class TerminalEnvironmentKind { local, development, staging, production };

QString rawValue(TerminalEnvironmentKind kind);
QString localizedName(TerminalEnvironmentKind kind);
// The short badge label.
QString shortName(TerminalEnvironmentKind kind);

template <>
QList<TerminalEnvironmentKind> allCases<TerminalEnvironmentKind>();
