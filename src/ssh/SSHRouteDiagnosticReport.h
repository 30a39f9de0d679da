#pragma once

#include "ssh/SSHRouteDiagnosticPlanStep.h"
#include "ssh/SSHRouteDiagnosticResultSummary.h"
#include "ssh/SSHRouteDiagnosticStepResult.h"

#include <QList>
#include <QString>

// The Markdown report of a route check, for a ticket or a chat: the profile and its route,
// when it was made, the result counts, whether secrets were masked, the advisor's
// recommendation and one section per probe that has a result. With masking on, every text
// that came from the user or the probes passes through the sensitive-text redactor.
struct SSHRouteDiagnosticReport {
    // One probe with a result, numbered by its position in the plan.
    struct Step {
        int index = 0;  // 1-based
        QString title;
        QString command;
        SSHRouteDiagnosticPlanStep diagnosticStep;
        SSHRouteDiagnosticStepResult result;

        bool operator==(const Step &) const = default;
    };

    QString profileName;
    QString routeSummary;
    QString generatedAtText;
    bool redactsSensitiveData = true;
    SSHRouteDiagnosticResultSummary resultSummary;
    QList<Step> steps;
    QList<SSHRouteDiagnosticPlanStep> planSteps;
    SSHRouteDiagnosticResults results;

    SSHRouteDiagnosticReport(const QString &profileName, const QString &routeSummary,
                             const QList<SSHRouteDiagnosticPlanStep> &planSteps, const SSHRouteDiagnosticResults &results,
                             const QString &generatedAtText, bool redactsSensitiveData);

    bool operator==(const SSHRouteDiagnosticReport &) const = default;

    // Now, in UTC with milliseconds ("2026-03-01T09:30:00.250Z").
    static QString timestampText();
    bool hasSteps() const { return !steps.isEmpty(); }
    // The lines joined by line feeds, without one at the end.
    QString markdown() const;
};
