/*
 * Tests the reasons to stay down before the attempt limit, so a clean exit is suppressed even when
 * the attempts are used up.
 */
#include "ssh/SSHReconnectPolicy.h"

#include <algorithm>

namespace SSHReconnectPolicy {

SSHAutomaticReconnectDecision decision(const SSHConnectionProfile &profile, std::optional<SSHConnectionIssueKind> issue,
                                       std::optional<qint32> exitStatus, qint64 attemptsMade,
                                       std::optional<SSHDisconnectReasonKind> reason)
{
    const SSHConnectionProfile cleaned = profile.normalized();
    // A missing exit status does not equal 0, so it suppresses nothing.
    if (!cleaned.automaticReconnectEnabled || cleaned.automaticReconnectAttempts < 1 || exitStatus == 0
        || (issue && isAuthenticationOrSecurityFailure(*issue)) || (reason && !permitsAutomaticReconnect(*reason)))
        return SSHAutomaticReconnectDecision::suppress();
    if (attemptsMade >= cleaned.automaticReconnectAttempts)
        return SSHAutomaticReconnectDecision::exhausted();
    // A negative count is taken as 0. After 2 attempts a delay of 5 gives 15 seconds; 12 would
    // give 36, cut to 30.
    const qint64 attemptNumber = std::max<qint64>(attemptsMade, 0) + 1;
    return SSHAutomaticReconnectDecision::reconnect(
        std::min(cleaned.automaticReconnectDelaySeconds * attemptNumber, maximumDelaySeconds));
}

}  // namespace SSHReconnectPolicy
