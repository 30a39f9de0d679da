/*
 * Checks how the advisor turns a plan and its step results into one recommendation, and how that
 * recommendation becomes texts and a detail record. A fixed five-step plan and a small result
 * builder feed a table of cases, each compared for kind, status and related step. Results are
 * keyed by zero-based plan position, while the recommendation reports a one-based step, so both
 * countings appear in the expectations.
 */
#include "ssh/SSHRouteDiagnosticAdvisor.h"
#include "ssh/SSHRouteDiagnosticRecommendationDetail.h"

#include "platform/L10n.h"

#include "RouteTestPrinters.h"

#include <gtest/gtest.h>

namespace SSHRouteDiagnosticAdvisorTestCases {

namespace Adv = SSHRouteDiagnosticAdvisor;
using Status = SSHRouteDiagnosticResultStatus;
using Kind = SSHRouteDiagnosticRecommendationKind;
using Probe = SSHRouteDiagnosticProbeKind;

QList<SSHRouteDiagnosticPlanStep> plan()
{
    QList<SSHRouteDiagnosticPlanStep> steps;
    // The order fixes the keys used in the cases: 0 is the lookup, 1 the port test, 2 the
    // configuration, 3 and 4 the verbose connections. Reordering this list changes the kind that
    // each case should expect.
    const QList<Probe> kinds{Probe::dnsLookup, Probe::tcpPort, Probe::generatedConfig, Probe::verboseRoute,
                             Probe::verboseRoute};
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        SSHRouteDiagnosticPlanStep step;
        step.kind = kinds.at(i);
        // Titles and commands count from 1, so the step at key 1 is "step 2" with "cmd 2", which
        // the detail test relies on.
        step.title = QStringLiteral("step %1").arg(i + 1);
        step.command = QStringLiteral("cmd %1").arg(i + 1);
        steps.append(step);
    }
    return steps;
}

// The summary is just the status name, as the advisor cases do not look at it; the evidence is
// what tells one failed connection from another.
SSHRouteDiagnosticStepResult result(Status status, std::optional<QString> evidence = {})
{
    return {status, rawValue(status), evidence};
}

struct Case {
    const char *name;
    SSHRouteDiagnosticResults results;
    // Empty means that no recommendation at all is expected; the status and step of such a case
    // are then not compared.
    std::optional<Kind> kind;
    Status status;
    // Counted from 1, unlike the keys of the results.
    std::optional<int> relatedStepIndex;
};

TEST(SSHRouteDiagnosticAdvisor, ThePlanPositionOfTheWorstResultDecides)
{
    // The rows fix the ranking failed, needsAttention, unknown, passed, with the earlier plan
    // position deciding between equals. With key 0 doubtful and key 2 failed, key 2 wins and is
    // reported as step 3. With keys 3 and 1 both failed, key 1 wins although it is listed second.
    // When keys 0 and 2 passed, the first gap is key 1, so the advice is to continue at step 2.
    // Keys 5 and 7 lie beyond the five steps and count for nothing.
    const QList<Case> cases{
        {"no results", {}, std::nullopt, Status::unknown, std::nullopt},
        {"results only beyond the plan", {{5, result(Status::failed)}, {7, result(Status::passed)}}, std::nullopt,
         Status::unknown, std::nullopt},
        {"a failure outranks an earlier doubtful step", {{0, result(Status::needsAttention)}, {2, result(Status::failed)}},
         Kind::configFailure, Status::failed, 3},
        {"of two failures the earlier in the plan", {{3, result(Status::failed)}, {1, result(Status::failed)}},
         Kind::tcpFailure, Status::failed, 2},
        {"a failed lookup", {{0, result(Status::failed)}}, Kind::dnsFailure, Status::failed, 1},
        {"a failed verbose connection", {{4, result(Status::failed)}, {0, result(Status::passed)}}, Kind::verboseFailure,
         Status::failed, 5},
        // A failed connection is advised on by what ssh said at the hop.
        {"a refused login", {{3, result(Status::failed, "ops@10.0.0.7: Permission denied (publickey).")}},
         Kind::authenticationFailure, Status::failed, 4},
        {"a host key not verified", {{4, result(Status::failed, "Host key verification failed.")}}, Kind::hostKeyFailure,
         Status::failed, 5},
        {"a closed port behind the jump host",
         {{4, result(Status::failed, "channel 0: open failed: connect failed: Connection refused")}}, Kind::tcpFailure,
         Status::failed, 5},
        {"a name the jump host cannot resolve",
         {{4, result(Status::failed, "ssh: Could not resolve hostname db.internal: Name or service not known")}},
         Kind::dnsFailure, Status::failed, 5},
        {"doubtful before unknown", {{1, result(Status::unknown)}, {3, result(Status::needsAttention)}},
         Kind::needsAttention, Status::needsAttention, 4},
        {"an unknown result", {{0, result(Status::passed)}, {1, result(Status::unknown)}}, Kind::unknown, Status::unknown, 2},
        {"all passed",
         {{0, result(Status::passed)}, {1, result(Status::passed)}, {2, result(Status::passed)}, {3, result(Status::passed)},
          {4, result(Status::passed)}},
         Kind::allPassed, Status::passed, std::nullopt},
        {"passed so far: continue with the first step without a result",
         {{0, result(Status::passed)}, {2, result(Status::passed)}}, Kind::continueChecks, Status::passed, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SSHRouteDiagnosticRecommendation> advice = Adv::recommendation(plan(), c.results);
        // Has to be fatal: past this point both optionals are known to agree, so one check of the
        // advice also covers reading the expected kind.
        ASSERT_EQ(advice.has_value(), c.kind.has_value());
        if (!advice)
            continue;
        EXPECT_EQ(advice->kind, *c.kind);
        EXPECT_EQ(advice->status, c.status);
        EXPECT_EQ(advice->relatedStepIndex, c.relatedStepIndex);
    }
}

TEST(SSHRouteDiagnosticAdvisor, TheTextsComeFromTheKindAndTheStepsTitle)
{
    // The last argument is a zero-based position; 1 comes back as related step 2.
    const SSHRouteDiagnosticRecommendation failure(Kind::tcpFailure, Status::failed, QStringLiteral("Test port"), 1);
    EXPECT_EQ(failure.relatedStepIndex, 2);
    EXPECT_EQ(failure.title, L10n::string(QStringLiteral("ssh.diagnostic_recommendation.tcpFailure.title")));
    // The expected texts are built from the same string table, so the test holds in whatever
    // language is loaded and pins only the key and the inserted title.
    EXPECT_EQ(failure.summary, L10n::format(QStringLiteral("ssh.diagnostic_recommendation.tcpFailure.summary"),
                                            QStringLiteral("Test port")));
    EXPECT_EQ(failure.action, L10n::string(QStringLiteral("ssh.diagnostic_recommendation.tcpFailure.action")));
    // With no step title the summary still has a placeholder to fill, and the "none" text takes
    // the title's place.
    const SSHRouteDiagnosticRecommendation done(Kind::allPassed, Status::passed, std::nullopt, std::nullopt);
    EXPECT_EQ(done.summary, L10n::format(QStringLiteral("ssh.diagnostic_recommendation.allPassed.summary"),
                                         L10n::string(QStringLiteral("ssh.diagnostic_recommendation.step.none"))));
    // Every kind has its three texts in the string table.
    for (const Kind kind : allCases<Kind>()) {
        // A missing entry shows itself by the lookup handing back the key. Looping over all kinds
        // means that a newly added kind fails here until its texts exist.
        for (const char *part : {".title", ".summary", ".action"}) {
            const QString key = "ssh.diagnostic_recommendation." + rawValue(kind) + part;
            EXPECT_NE(L10n::string(key), key);
        }
    }
}

TEST(SSHRouteDiagnosticAdvisor, TheDetailPointsAtTheStepWithItsCommandAndEvidence)
{
    // Key 1 is the second plan step, so the detail should show the indices 2 and 1 with "step 2"
    // and "cmd 2", and take its evidence from the result under that key.
    const SSHRouteDiagnosticResults results{{1, result(Status::failed, "refused here")}};
    const std::optional<SSHRouteDiagnosticRecommendation> advice = Adv::recommendation(plan(), results);
    ASSERT_TRUE(advice);
    const SSHRouteDiagnosticRecommendationDetail detail(*advice, plan(), results);
    EXPECT_EQ(detail.oneBasedStepIndex, 2);
    EXPECT_EQ(detail.zeroBasedStepIndex, 1);
    EXPECT_EQ(detail.stepTitle, "step 2");
    EXPECT_EQ(detail.command, "cmd 2");
    EXPECT_EQ(detail.evidence, "refused here");

    // Advice without a related step has nothing to point at, so its detail equals an empty one
    // even though a plan and results were passed in.
    EXPECT_EQ(SSHRouteDiagnosticRecommendationDetail(
                  SSHRouteDiagnosticRecommendation(Kind::allPassed, Status::passed, std::nullopt, std::nullopt), plan(), results),
              SSHRouteDiagnosticRecommendationDetail());
    // A step beyond the plan: both indices, no title and no command.
    const SSHRouteDiagnosticRecommendationDetail beyond(
        SSHRouteDiagnosticRecommendation(Kind::unknown, Status::unknown, std::nullopt, 9), plan(), results);
    // Position 9 in a plan of five: the indices survive unchanged, and whatever needs the plan or
    // a result stays empty.
    EXPECT_EQ(beyond.oneBasedStepIndex, 10);
    EXPECT_EQ(beyond.zeroBasedStepIndex, 9);
    EXPECT_FALSE(beyond.stepTitle);
    EXPECT_FALSE(beyond.command);
    EXPECT_FALSE(beyond.evidence);
}

}  // namespace SSHRouteDiagnosticAdvisorTestCases
