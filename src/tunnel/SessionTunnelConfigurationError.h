#pragma once

#include <QString>

// Why a tunnel configuration is refused.
enum class SessionTunnelConfigurationError { missingTargetHost, invalidTargetHost, invalidTargetPort, invalidLocalPort };

QString localizedDescription(SessionTunnelConfigurationError error);
