#pragma once

#include <QString>

// Why a tunnel cannot start on a tab.
enum class SessionTunnelStartError { processUnavailable, tunnelAlreadyActive, fileTransferActive };

QString localizedDescription(SessionTunnelStartError error);
