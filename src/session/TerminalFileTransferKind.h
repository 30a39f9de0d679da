#pragma once

#include "platform/RawValue.h"

// The direction of a ZMODEM transfer: local files sent to the remote side, or one remote file
// received here.
enum class TerminalFileTransferKind { upload, download };

QString rawValue(TerminalFileTransferKind value);

template <>
QList<TerminalFileTransferKind> allCases<TerminalFileTransferKind>();
