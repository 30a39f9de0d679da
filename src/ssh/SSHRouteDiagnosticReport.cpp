/*
 * Gathers the plan and results of a route check and renders them as one Markdown text. The
 * constructor counts the results and pairs each with its step; markdown() then writes the header
 * lines, the advice and a section for each paired step. Masking happens only while rendering, so
 * the fields keep the original texts.
 */
#include "ssh/SSHRouteDiagnosticReport.h"

#include "platform/IsoDate.h"
#include "platform/L10n.h"
#include "ssh/SSHRouteDiagnosticAdvisor.h"
#include "ssh/SSHRouteDiagnosticRecommendationDetail.h"
#include "text/RunbookMarkdownText.h"
#include "text/RunbookSensitiveRedactor.h"

#include <QStringList>

namespace {

QString label(const char *key) { return L10n::string(QLatin1String(key)); }

QString labelledLine(const char *key, const QString &value)
{
    return QStringLiteral("- **") + label(key) + QStringLiteral(":** ") + value;
}

QString commandLabelLine(const char *key) { return QStringLiteral("- **") + label(key) + QStringLiteral(":**"); }

}  // namespace

// resultSummary and steps are worked out once, here, from planSteps and results, while markdown()
// takes its advice from planSteps and results directly. Changing one of these public fields
// afterwards leaves the parts of the report out of step.
SSHRouteDiagnosticReport::SSHRouteDiagnosticReport(const QString &profileName, const QString &routeSummary,
                                                   const QList<SSHRouteDiagnosticPlanStep> &planSteps,
                                                   const SSHRouteDiagnosticResults &results,
                                                   const QString &generatedAtText, bool redactsSensitiveData)
    : profileName(profileName)
    , routeSummary(routeSummary)
    , generatedAtText(generatedAtText)
    , redactsSensitiveData(redactsSensitiveData)
    , resultSummary(int(planSteps.size()), results)
    , planSteps(planSteps)
    , results(results)
{
    // Walking the plan drops results whose position lies outside it. The numbers keep their gaps:
    // with results under 0 and 2, the sections are numbered 1 and 3.
    for (int index = 0; index < planSteps.size(); ++index) {
        const auto found = results.constFind(index);
        if (found == results.constEnd())
            continue;
        const SSHRouteDiagnosticPlanStep &step = planSteps.at(index);
        steps.append({index + 1, step.title, step.command, step, *found});
    }
}

QString SSHRouteDiagnosticReport::timestampText() { return IsoDate::text(QDateTime::currentDateTimeUtc()); }

QString SSHRouteDiagnosticReport::markdown() const
{
    const auto masked = [this](const QString &text) {
        return redactsSensitiveData ? RunbookSensitiveRedactor::redact(text) : text;
    };
    // note: report-fence. A fence longer than any run of backticks in the command, so no line
    // of it can close the block early (four backticks alone would lose to a run of four).
    const auto codeBlock = [](const QString &command) { return RunbookMarkdownText::fenced(QStringLiteral("shell"), command); };

    // The unmasked texts are tested, since after masking a text that held a secret could no longer
    // be told from one that held none.
    QStringList tested{profileName, routeSummary};
    for (const Step &step : steps)
        tested << step.title << step.command << step.result.summary << step.result.evidence.value_or(QString());
    const bool sensitive = std::any_of(tested.cbegin(), tested.cend(), RunbookSensitiveRedactor::containsSensitiveData);
    // Nothing detected gives the same line with masking on or off; the flag matters only once
    // something was found.
    const char *sensitivityKey = !sensitive ? "ssh.diagnostic_report.sensitive_content_not_detected"
                                 : redactsSensitiveData ? "ssh.diagnostic_report.sensitive_content_redacted"
                                                        : "ssh.diagnostic_report.sensitive_content_detected_unredacted";

    QStringList lines;
    lines << QStringLiteral("# ") + label("ssh.diagnostic_report.title") << QString();
    lines << labelledLine("ssh.diagnostic_report.profile", masked(profileName));
    lines << labelledLine("ssh.diagnostic_report.route", masked(routeSummary));
    lines << labelledLine("ssh.diagnostic_report.generated_at", generatedAtText);
    // The order of the arguments has to fit the placeholders of the translated text. Three results
    // in a plan of five, two passed and one failed, give 3, 5, 2, 1, 0, 0.
    lines << labelledLine("ssh.diagnostic_report.summary",
                          L10n::format(QStringLiteral("ssh.diagnostic_plan.result_summary"), resultSummary.parsedSteps,
                                       resultSummary.totalSteps, resultSummary.passed, resultSummary.failed,
                                       resultSummary.needsAttention, resultSummary.unknown));
    lines << labelledLine("runbook.redaction", label(redactsSensitiveData ? "runbook.redaction_on" : "runbook.redaction_off"));
    lines << labelledLine("ssh.diagnostic_report.sensitive_content", label(sensitivityKey));
    lines << QString() << QStringLiteral("## ") + label("ssh.diagnostic_report.recommendation");

    // The advisor gets the whole plan, also the steps without a result, and may return nothing;
    // the section then holds a single line saying so.
    if (const auto advice = SSHRouteDiagnosticAdvisor::recommendation(planSteps, results)) {
        const SSHRouteDiagnosticRecommendationDetail detail(*advice, planSteps, results);
        lines << labelledLine("ssh.diagnostic_report.recommendation.title", masked(advice->title));
        lines << labelledLine("ssh.diagnostic_report.recommendation.status", localizedName(advice->status));
        if (detail.oneBasedStepIndex) {
            // A step number outside the plan has no title, so the no-step text stands in.
            const QString stepTitle =
                detail.stepTitle.value_or(label("ssh.diagnostic_recommendation.step.none"));
            lines << labelledLine("ssh.diagnostic_report.recommendation.step",
                                  masked(L10n::format(QStringLiteral("ssh.diagnostic_report.recommendation.step_value"),
                                                      *detail.oneBasedStepIndex, stepTitle)));
        }
        // Masking comes before fencing, so the fence is measured against the text it really
        // encloses. A command that masking leaves empty gets neither label nor block.
        if (detail.command && !masked(*detail.command).isEmpty())
            lines << commandLabelLine("ssh.diagnostic_report.recommendation.command") << codeBlock(masked(*detail.command));
        if (detail.evidence && !masked(*detail.evidence).isEmpty())
            lines << labelledLine("ssh.diagnostic_report.recommendation.evidence", masked(*detail.evidence));
        lines << labelledLine("ssh.diagnostic_report.recommendation.summary", masked(advice->summary));
        lines << labelledLine("ssh.diagnostic_report.recommendation.action", masked(advice->action));
    } else {
        lines << QStringLiteral("- ") + label("ssh.diagnostic_report.recommendation.none");
    }

    lines << QString() << QStringLiteral("## ") + label("ssh.diagnostic_report.checks");
    for (const Step &step : steps) {
        lines << QString() << QStringLiteral("### ") + QString::number(step.index) + QStringLiteral(". ") + masked(step.title);
        lines << labelledLine("ssh.diagnostic_report.status", localizedName(step.result.status));
        lines << labelledLine("ssh.diagnostic_report.result", masked(step.result.summary));
        // Evidence is optional, and an empty one would print a label with nothing after it.
        if (step.result.evidence && !step.result.evidence->isEmpty())
            lines << labelledLine("ssh.diagnostic_report.evidence", masked(*step.result.evidence));
        lines << commandLabelLine("ssh.diagnostic_report.command") << codeBlock(masked(step.command));
    }
    // A code block is one entry that may span several lines; the empty entries become the blank
    // lines next to headings.
    return lines.join(QLatin1Char('\n'));
}
