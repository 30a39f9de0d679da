#pragma once

#include "platform/RawValue.h"

#include <QList>
#include <QString>

// Where a session tunnel stands. The raw value (the case name) is its text form.
enum class SessionTunnelPhase { starting, running, stopping, failed };

QString rawValue(SessionTunnelPhase phase);

template <>
QList<SessionTunnelPhase> allCases<SessionTunnelPhase>();
