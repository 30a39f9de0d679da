#pragma once

#include "platform/RawValue.h"

// Where a transfer stands: the remote side is probed (or the user chooses files for an upload
// the remote side asked for), the local tool runs, or the transfer ended well or badly.
enum class TerminalFileTransferPhase { checkingRemote, transferring, completed, failed };

QString rawValue(TerminalFileTransferPhase value);

template <>
QList<TerminalFileTransferPhase> allCases<TerminalFileTransferPhase>();
