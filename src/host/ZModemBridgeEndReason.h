#pragma once

#include "platform/RawValue.h"

// Why a transfer tool was ended from outside: it ended by itself, the user cancelled, or the
// transfer stood idle too long.
enum class ZModemBridgeEndReason { none, userCancelled, timedOut };

QString rawValue(ZModemBridgeEndReason value);

template <>
QList<ZModemBridgeEndReason> allCases<ZModemBridgeEndReason>();
