#pragma once

#include "ssh/SSHAutomaticReconnectDecision.h"
#include "ssh/SSHConnectionIssueKind.h"
#include "ssh/SSHConnectionProfile.h"
#include "ssh/SSHDisconnectReasonKind.h"

#include <optional>

// Decides whether a dropped connection is tried again. Refused logins, changed host keys,
// clean exits and connections the server closed are never retried; otherwise the profile's
// attempts are spent with a linear back-off (its delay times the attempt number), capped.
namespace SSHReconnectPolicy {

inline constexpr qint64 maximumDelaySeconds = 30;

// `attemptsMade` counts the reconnects already tried for this drop; the profile is normalized first.
SSHAutomaticReconnectDecision decision(const SSHConnectionProfile &profile, std::optional<SSHConnectionIssueKind> issue,
                                       std::optional<qint32> exitStatus, qint64 attemptsMade,
                                       std::optional<SSHDisconnectReasonKind> reason);

}  // namespace SSHReconnectPolicy
