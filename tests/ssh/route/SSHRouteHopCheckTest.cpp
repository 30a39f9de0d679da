/*
 * Feeds finished ssh runs for one jump host to the hop check's reader and compares what it
 * concludes. Each run holds an exit status, the printed text and, for the last kind, a time-out
 * flag; each row expects either an issue, with or without evidence, or no finding at all.
 */
#include "ssh/SSHRouteHopCheck.h"

#include "RouteTestPrinters.h"

#include <gtest/gtest.h>

namespace SSHRouteHopCheckTestCases {

// What a hop's check printed, read: the issue at the hop and ssh's line that shows it, or
// nothing when ssh did not fail there for a reason it can be sure of.
TEST(SSHRouteHopCheck, AHopFailsOnlyForAReasonSshIsSureOf)
{
    // No output below mentions port 2222, so the port in a finding can only come from this step.
    const SSHRouteProbeGuideBuilder::RouteStep bastion{SSHRouteDiagnosticStepKind::jump(1), "bastion", "10.0.0.7", 2222,
                                                       "alias-jump-1"};
    struct Case {
        const char *name;
        SSHRouteProbeRun run;
        std::optional<SSHConnectionIssueKind> issue;
        // Can be empty although there is an issue: a run that timed out printed no line to quote.
        std::optional<QString> evidence;
    };
    // ssh exits with 255 for its own errors, while another status comes from the remote command,
    // which means the login worked. The two refusals differ only in the methods offered: where a
    // password is still accepted, a typed login might succeed, so nothing is concluded.
    const QList<Case> cases{
        {"a refused key", {255, "ops@10.0.0.7: Permission denied (publickey).\n"},
         SSHConnectionIssueKind::permissionDenied, "ops@10.0.0.7: Permission denied (publickey)."},
        {"a hop that also takes a typed password",
         {255, "ops@10.0.0.7: Permission denied (publickey,password,keyboard-interactive).\n"}, std::nullopt, std::nullopt},
        {"the next hop's closed port",
         {255, "channel 0: open failed: connect failed: Connection refused\nstdio forwarding failed\n"},
         SSHConnectionIssueKind::connectionRefused, "channel 0: open failed: connect failed: Connection refused"},
        {"the command's own status: the hop let us in", {1, "This account is currently not available.\n"}, std::nullopt,
         std::nullopt},
        {"a check that ran out of time", {std::nullopt, "", true}, SSHConnectionIssueKind::connectionTimedOut, std::nullopt},
        {"a failure ssh gives no reason for", {255, "kex_exchange_identification: read: Connection reset\n"},
         std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SSHRouteHopCheck::Finding> finding = SSHRouteHopCheck::read(bastion, "route", c.run);
        // Stops the test on a mismatch, so that the issue dereferenced below is known to exist.
        ASSERT_EQ(finding.has_value(), c.issue.has_value());
        if (!finding)
            continue;
        EXPECT_EQ(finding->issue, *c.issue);
        EXPECT_EQ(finding->context.kind, SSHRouteDiagnosticStepKind::jump(1));
        EXPECT_EQ(finding->context.port, 2222);
        EXPECT_EQ(finding->context.evidence, c.evidence);
    }
}

}  // namespace SSHRouteHopCheckTestCases
