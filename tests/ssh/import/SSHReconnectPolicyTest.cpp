/*
 * Checks the decision made after an ssh session ends: reconnect after some seconds, stay
 * disconnected, or stop because the attempts are used up. Each table row describes a profile's
 * reconnect settings and one ending, and the single test passes them to
 * SSHReconnectPolicy::decision. The expected and actual decisions are both turned into text by
 * describe before they are compared.
 */
#include "ssh/SSHReconnectPolicy.h"

#include <gtest/gtest.h>

#include <optional>

namespace SSHReconnectPolicyTestCases {

using Decision = SSHAutomaticReconnectDecision;
using Issue = SSHConnectionIssueKind;
using Reason = SSHDisconnectReasonKind;

// Text makes a failure readable, such as "reconnect after 6 s" against "exhausted". The delay
// appears only for a reconnect, so it is not compared for the other kinds.
std::string describe(const Decision &decision)
{
    switch (decision.kind) {
    case Decision::Kind::reconnect: return "reconnect after " + std::to_string(decision.delaySeconds) + " s";
    case Decision::Kind::suppress: return "suppress";
    case Decision::Kind::exhausted: return "exhausted";
    }
    return {};
}

// attempts is the limit set in the profile, while attemptsMade counts the tries already used.
// Issue, exit status and reason are optional, because an ending may leave each of them unknown.
struct PolicyCase {
    const char *name;
    bool enabled;
    qint64 attempts;
    qint64 delaySeconds;
    std::optional<Issue> issue;
    std::optional<qint32> exitStatus;
    qint64 attemptsMade;
    std::optional<Reason> reason;
    Decision expected;
};

void PrintTo(const PolicyCase &row, std::ostream *out) { *out << row.name; }

class ReconnectDecisions : public ::testing::TestWithParam<PolicyCase>
{
};

TEST_P(ReconnectDecisions, FollowTheProfileAndTheEnding)
{
    const PolicyCase &row = GetParam();
    SSHConnectionProfile profile;
    profile.host = QStringLiteral("db1");
    profile.automaticReconnectEnabled = row.enabled;
    profile.automaticReconnectAttempts = row.attempts;
    profile.automaticReconnectDelaySeconds = row.delaySeconds;
    EXPECT_EQ(describe(SSHReconnectPolicy::decision(profile, row.issue, row.exitStatus, row.attemptsMade, row.reason)),
              describe(row.expected));
}

const Decision suppress = Decision::suppress();
const Decision exhausted = Decision::exhausted();
// Shorthand for the table: after(6) expects a reconnect in six seconds.
Decision after(qint64 seconds) { return Decision::reconnect(seconds); }
// Empty on purpose: nothing was recognised in the output. An empty reason below likewise leaves
// the policy to decide from the other values.
const std::optional<Issue> noIssue;
const std::optional<Reason> noReason;
const Reason network = Reason::networkInterrupted;

// The delay grows with each try already made and stops at 30 seconds: with 10 seconds set, counts
// 1, 2 and 3 give 20, 30 and again 30 instead of 40. A count of -2 is taken as 0, so 4 seconds
// stay 4. Reconnecting ends once the count reaches the limit, so with 3 allowed a count of 2 still
// gives 9 seconds and 3 is exhausted. A limit of 99 is cut to 20, which makes 19 the last count
// that reconnects. A refused login suppresses even when the reason is a network interruption.
INSTANTIATE_TEST_SUITE_P(
    Table, ReconnectDecisions,
    ::testing::Values(
        // Each way of suppressing, with everything else allowing a reconnect.
        PolicyCase{"reconnect switched off", false, 3, 3, noIssue, 255, 0, network, suppress},
        PolicyCase{"no attempts allowed", true, 0, 3, noIssue, 255, 0, network, suppress},
        PolicyCase{"negative attempts clamp to none", true, -4, 3, noIssue, 255, 0, network, suppress},
        PolicyCase{"clean exit status", true, 3, 3, noIssue, 0, 0, noReason, suppress},
        PolicyCase{"refused login", true, 3, 3, Issue::permissionDenied, 255, 0, network, suppress},
        PolicyCase{"changed host key", true, 3, 3, Issue::hostKeyVerificationFailed, 255, 0, network, suppress},
        PolicyCase{"too many keys", true, 3, 3, Issue::tooManyAuthenticationFailures, 255, 0, network, suppress},
        PolicyCase{"reason clean exit", true, 3, 3, noIssue, 255, 0, Reason::cleanExit, suppress},
        PolicyCase{"reason security", true, 3, 3, noIssue, 255, 0, Reason::authenticationOrSecurityStopped, suppress},
        PolicyCase{"reason remote close", true, 3, 3, noIssue, 255, 0, Reason::remoteClosedConnection, suppress},
        // Suppressing wins over exhaustion.
        PolicyCase{"off and used up", false, 3, 3, noIssue, 255, 9, network, suppress},
        PolicyCase{"refused login and used up", true, 3, 3, Issue::permissionDenied, 255, 3, network, suppress},
        // Issues and reasons that allow a retry.
        PolicyCase{"refused port", true, 3, 3, Issue::connectionRefused, 255, 0, network, after(3)},
        PolicyCase{"timed out", true, 3, 3, Issue::connectionTimedOut, 255, 0, network, after(3)},
        PolicyCase{"forward failure", true, 3, 3, Issue::portForwardFailure, 255, 0, network, after(3)},
        PolicyCase{"unknown failure", true, 3, 3, noIssue, 255, 0, Reason::unknownFailure, after(3)},
        PolicyCase{"no issue and no reason", true, 3, 3, noIssue, 255, 0, noReason, after(3)},
        PolicyCase{"unknown exit status", true, 3, 3, noIssue, std::nullopt, 0, noReason, after(3)},
        // The linear back-off and its cap.
        PolicyCase{"second attempt", true, 3, 3, noIssue, 255, 1, network, after(6)},
        PolicyCase{"third attempt", true, 3, 3, noIssue, 255, 2, network, after(9)},
        PolicyCase{"attempts used up", true, 3, 3, noIssue, 255, 3, network, exhausted},
        PolicyCase{"more than used up", true, 3, 3, noIssue, 255, 7, network, exhausted},
        PolicyCase{"ten seconds, second attempt", true, 5, 10, noIssue, 255, 1, network, after(20)},
        PolicyCase{"ten seconds, third attempt", true, 5, 10, noIssue, 255, 2, network, after(30)},
        PolicyCase{"ten seconds, fourth attempt capped", true, 5, 10, noIssue, 255, 3, network, after(30)},
        PolicyCase{"longest delay is capped at once", true, 3, 120, noIssue, 255, 0, network, after(30)},
        PolicyCase{"negative count counts as the first", true, 3, 4, noIssue, 255, -2, network, after(4)},
        // The profile is cleaned first: delay 1...120, attempts 0...20.
        PolicyCase{"zero delay becomes one second", true, 3, 0, noIssue, 255, 0, network, after(1)},
        PolicyCase{"attempts above the bound", true, 99, 1, noIssue, 255, 20, network, exhausted},
        PolicyCase{"last allowed of the bound", true, 99, 1, noIssue, 255, 19, network, after(20)}));

}  // namespace SSHReconnectPolicyTestCases
