#pragma once

#include <QString>

// Why a tunnel cannot start on a tab. A busy terminal (a running command or a full-screen
// program) would take the tunnel's interrupt and bootstrap as its own input.
enum class SessionTunnelStartError { processUnavailable, tunnelAlreadyActive, fileTransferActive, terminalBusy };

QString localizedDescription(SessionTunnelStartError error);
