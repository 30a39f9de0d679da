/*
 * Checks the Markdown a route diagnostic report renders from a plan, results keyed by zero-based
 * plan position, a timestamp and a redaction flag. The rendering tests build a four-step plan,
 * pass it with some results to the report's constructor, then compare the split lines or search
 * the whole text. Expected lines are built from the same text keys as the report, so the tests pin
 * structure, order and chosen message rather than wording. The last test looks at the timestamp
 * generator alone.
 */
#include "ssh/SSHRouteDiagnosticReport.h"

#include "platform/L10n.h"

#include "RouteTestPrinters.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace SSHRouteDiagnosticReportTestCases {

using Status = SSHRouteDiagnosticResultStatus;
using Probe = SSHRouteDiagnosticProbeKind;

using L10n::text;
// Builds one bullet the way the report is expected to: the label is a text key that gets looked
// up, the value is inserted as it stands. A value that is itself a translated text must therefore
// be looked up by the caller first.
QString field(const char *label, const QString &value) { return "- **" + text(label) + ":** " + value; }

QList<SSHRouteDiagnosticPlanStep> plan()
{
    // Titles and commands count from one while results are keyed from zero, so the result with key
    // 1 belongs to "Step 2" and "probe 2". The kinds matter too, since the advice in a report
    // depends on the kind of the failing step.
    QList<SSHRouteDiagnosticPlanStep> steps;
    const QList<Probe> kinds{Probe::dnsLookup, Probe::tcpPort, Probe::generatedConfig, Probe::verboseRoute};
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        SSHRouteDiagnosticPlanStep step;
        step.kind = kinds.at(i);
        step.title = QStringLiteral("Step %1").arg(i + 1);
        step.command = QStringLiteral("probe %1").arg(i + 1);
        steps.append(step);
    }
    return steps;
}

// Fixed, so that whole reports can be compared line by line.
constexpr char stamp[] = "2026-03-01T09:30:00.250Z";

TEST(SSHRouteDiagnosticReport, AReportWithoutResultsEndsWithTheChecksHeading)
{
    // The only result has key 7, but the plan has positions 0 to 3. It matches no step and must be
    // left out of the steps, the summary and the recommendation, although it is a failure.
    const SSHRouteDiagnosticReport report("db", "This computer -> db", plan(), {{7, {Status::failed, "x", {}}}}, stamp, true);
    EXPECT_FALSE(report.hasSteps());
    const QStringList lines = report.markdown().split('\n');
    // The complete list is compared, so a stray or missing blank line fails the test. The checks
    // heading being last also shows that the text has no trailing line feed, which split() would
    // turn into one more empty entry. In the summary, 4 is the size of the plan and the zeros show
    // that the stray result was not counted.
    EXPECT_EQ(lines, QStringList({
                         "# " + text("ssh.diagnostic_report.title"),
                         "",
                         field("ssh.diagnostic_report.profile", "db"),
                         field("ssh.diagnostic_report.route", "This computer -> db"),
                         field("ssh.diagnostic_report.generated_at", stamp),
                         field("ssh.diagnostic_report.summary",
                               L10n::format(QStringLiteral("ssh.diagnostic_plan.result_summary"), 0, 4, 0, 0, 0, 0)),
                         field("runbook.redaction", text("runbook.redaction_on")),
                         field("ssh.diagnostic_report.sensitive_content",
                               text("ssh.diagnostic_report.sensitive_content_not_detected")),
                         "",
                         "## " + text("ssh.diagnostic_report.recommendation"),
                         "- " + text("ssh.diagnostic_report.recommendation.none"),
                         "",
                         "## " + text("ssh.diagnostic_report.checks"),
                     }));
}

TEST(SSHRouteDiagnosticReport, StepsWithResultsAreNumberedByTheirPlanPosition)
{
    // Keys 1 and 3 leave gaps before and between the results, so numbering by result order would
    // give 1 and 2 instead of the expected 2 and 4. The second result has empty evidence to show
    // that its line is dropped rather than printed blank.
    const SSHRouteDiagnosticResults results{{1, {Status::passed, "open", "Connection succeeded!"}},
                                            {3, {Status::failed, "refused", ""}}};
    const SSHRouteDiagnosticReport report("db", "route", plan(), results, stamp, false);
    ASSERT_EQ(report.steps.size(), 2);
    EXPECT_EQ(report.steps.at(0).index, 2);
    EXPECT_EQ(report.steps.at(1).index, 4);
    const QString markdown = report.markdown();
    const QStringList lines = markdown.split('\n');
    const qsizetype recommendation = lines.indexOf("## " + text("ssh.diagnostic_report.recommendation"));
    // The advice follows the failed step, not the passed one before it. Key 3 is the verboseRoute
    // step, hence the verboseFailure texts, the number 4 and the command "probe 4".
    const QStringList expectedAdvice{
        field("ssh.diagnostic_report.recommendation.title",
              text("ssh.diagnostic_recommendation.verboseFailure.title")),
        field("ssh.diagnostic_report.recommendation.status", localizedName(Status::failed)),
        field("ssh.diagnostic_report.recommendation.step",
              L10n::format(QStringLiteral("ssh.diagnostic_report.recommendation.step_value"), 4, QStringLiteral("Step 4"))),
        "- **" + text("ssh.diagnostic_report.recommendation.command") + ":**",
        "```shell",
        "probe 4",
        "```",
        // The evidence is empty, so there is no evidence line.
        field("ssh.diagnostic_report.recommendation.summary",
              L10n::format(QStringLiteral("ssh.diagnostic_recommendation.verboseFailure.summary"), QStringLiteral("Step 4"))),
        field("ssh.diagnostic_report.recommendation.action", text("ssh.diagnostic_recommendation.verboseFailure.action")),
    };
    // Only as many lines as the expected advice has are taken, starting right below the heading.
    EXPECT_EQ(lines.mid(recommendation + 1, expectedAdvice.size()), expectedAdvice);
    const qsizetype checks = lines.indexOf("## " + text("ssh.diagnostic_report.checks"));
    // Taken to the end of the report, so nothing may follow the last fence. Each step starts with
    // a blank line, and the steps without a result, 1 and 3, have no section at all.
    EXPECT_EQ(lines.mid(checks + 1), QStringList({
                                         "",
                                         "### 2. Step 2",
                                         field("ssh.diagnostic_report.status", localizedName(Status::passed)),
                                         field("ssh.diagnostic_report.result", "open"),
                                         field("ssh.diagnostic_report.evidence", "Connection succeeded!"),
                                         "- **" + text("ssh.diagnostic_report.command") + ":**",
                                         "```shell",
                                         "probe 2",
                                         "```",
                                         "",
                                         "### 4. Step 4",
                                         field("ssh.diagnostic_report.status", localizedName(Status::failed)),
                                         field("ssh.diagnostic_report.result", "refused"),
                                         "- **" + text("ssh.diagnostic_report.command") + ":**",
                                         "```shell",
                                         "probe 4",
                                         "```",
                                     }));
    EXPECT_TRUE(lines.contains(field("runbook.redaction", text("runbook.redaction_off"))));
}

// note: report-fence. A fence shorter than a run of backticks in the command ends the block
// inside it; every fence is longer than the longest run.
TEST(SSHRouteDiagnosticReport, FencesAreLongerThanAnyBacktickRunInTheCommand)
{
    struct Case {
        QString command;
        QString fence;
    };
    // The longest runs are 1, 3 and 5 backticks and the fences have 3, 4 and 6: one more than the
    // longest run, but at least three.
    const QList<Case> cases{{"echo `date`", "```"}, {"echo ```three```", "````"}, {"echo `````five", "``````"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        QList<SSHRouteDiagnosticPlanStep> steps = plan();
        // The changed command belongs to the one step that gets a result, so its block is the last
        // thing in the report and can be read from the final three lines.
        steps[0].command = c.command;
        const SSHRouteDiagnosticReport report("db", "route", steps, {{0, {Status::passed, "ok", {}}}}, stamp, true);
        const QStringList lines = report.markdown().split('\n');
        EXPECT_EQ(lines.mid(lines.size() - 3), QStringList({c.fence + "shell", c.command, c.fence}));
    }
}

TEST(SSHRouteDiagnosticReport, SecretsAreMaskedWhenAskedAndTheSensitivityLineSaysSo)
{
    // An assignment whose name is harmless and whose value is the secret: the name has to survive
    // the masking and only the value is replaced.
    const SSHRouteDiagnosticResults results{{0, {Status::failed, "lookup", "export API_TOKEN=abcd1234secret"}}};
    const SSHRouteDiagnosticReport masked("db", "route", plan(), results, stamp, true);
    const QString markdown = masked.markdown();
    // Searches the whole document, because the evidence of a failed step can appear under the
    // recommendation as well as under the checks.
    EXPECT_FALSE(markdown.contains("abcd1234secret"));
    EXPECT_TRUE(markdown.contains(field("ssh.diagnostic_report.evidence", "export API_TOKEN=[REDACTED]")));
    EXPECT_TRUE(markdown.contains(field("ssh.diagnostic_report.sensitive_content",
                                        text("ssh.diagnostic_report.sensitive_content_redacted"))));
    // Masking must leave the report's own timestamp intact.
    EXPECT_TRUE(markdown.contains(field("ssh.diagnostic_report.generated_at", stamp)));

    // The secret sits in the route here and there are no results, so detection has to cover the
    // report's header as well. With masking off the text stays as given, and the sensitivity line
    // has to say that it was found and left in.
    const SSHRouteDiagnosticReport open("db", "jump --password=hunter22 -> db", plan(), {}, stamp, false);
    EXPECT_TRUE(open.markdown().contains("--password=hunter22"));
    EXPECT_TRUE(open.markdown().contains(field("ssh.diagnostic_report.sensitive_content",
                                               text("ssh.diagnostic_report.sensitive_content_detected_unredacted"))));
}

TEST(SSHRouteDiagnosticReport, TheTimestampIsUTCWithMilliseconds)
{
    // Tests the shape, not the clock. The fraction must have exactly three digits, even for a
    // whole second, and the Z must end the text.
    const QString stampText = SSHRouteDiagnosticReport::timestampText();
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)").match(stampText).hasMatch())
        << stampText.toStdString();
}

}  // namespace SSHRouteDiagnosticReportTestCases
