#pragma once

#include "tunnel/SessionTunnelConfigurationError.h"
#include "tunnel/SessionTunnelStartError.h"

#include <QString>

#include <variant>

// Why a tunnel did not start on a tab: its configuration was refused, or the tab could not
// carry it.
using SessionTunnelStartFailure = std::variant<SessionTunnelConfigurationError, SessionTunnelStartError>;

inline QString localizedDescription(const SessionTunnelStartFailure &failure)
{
    return std::visit([](auto error) { return localizedDescription(error); }, failure);
}
