#pragma once

#include "ssh/SSHConnectionProfile.h"
#include "ssh/SSHRouteDiagnosticPlanStep.h"
#include "ssh/SSHRouteDiagnosticRecommendation.h"
#include "ssh/SSHRouteDiagnosticRecommendationDetail.h"
#include "ssh/SSHRouteDiagnosticReport.h"
#include "ssh/SSHRouteDiagnosticResultSummary.h"
#include "ssh/SSHRouteProbeRunner.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

#include <optional>

// The results of one sheet's probes while the sheet is open: output the user pasted for a
// step, or the output of a run of the step's command, interpreted and kept under the step's
// position; a later result of a step replaces the earlier one. What a run printed is masked
// by the sensitive-text redactor before it is kept, so it is never shown or copied in the
// clear; the evidence of a run's result is masked too.
class SSHRouteProbeSession : public QObject
{
    Q_OBJECT

public:
    explicit SSHRouteProbeSession(QList<SSHRouteDiagnosticPlanStep> steps, QObject *parent = nullptr);

    const QList<SSHRouteDiagnosticPlanStep> &steps() const { return m_steps; }
    const SSHRouteDiagnosticResults &results() const { return m_results; }
    std::optional<SSHRouteDiagnosticStepResult> result(int position) const;
    // The masked output of the step's last run; empty when its result was pasted.
    QString runOutput(int position) const { return m_outputs.value(position); }
    SSHRouteProbeRunner &runner() { return m_runner; }
    // Running, or waiting to run once the hop it runs from has answered.
    bool isRunning(int position) const { return m_runner.isRunning(position) || m_waiting.contains(position); }
    bool isRunning() const { return m_runner.isRunning() || !m_waiting.isEmpty(); }

    // Interprets text the user pasted as the step's output (as it is, blank lines kept).
    // False, and nothing stored, when it is empty or only white space.
    bool parsePastedOutput(int position, const QString &text);
    // Runs the step's command; its result arrives with `runFinished`.
    void run(int position);
    // Runs another command for the step (the step's check made another way); `note` says how,
    // after the result's summary.
    void run(int position, const QString &command, const QString &note);
    // Runs every step. A step run from a hop, and the login to a hop behind another, starts
    // once the login to the hop before it has got in, and does not run when it failed: nothing
    // can be probed through a hop that cannot be reached, and a bastion is not sent logins that
    // are sure to fail.
    void runAll();
    // Forgets every result and stops every run.
    void clear();

    SSHRouteDiagnosticResultSummary summary() const;
    std::optional<SSHRouteDiagnosticRecommendation> recommendation() const;
    SSHRouteDiagnosticRecommendationDetail detail() const;
    // The masked report of the profile's results as of now.
    SSHRouteDiagnosticReport report(const SSHConnectionProfile &profile) const;

    // The result a finished run gives the step.
    static SSHRouteDiagnosticStepResult runResult(const SSHRouteDiagnosticPlanStep &step, const SSHRouteProbeRun &run,
                                                  int timeoutMilliseconds);

signals:
    void changed();
    void runStarted(int position);
    void runFinished(int position, const SSHRouteDiagnosticStepResult &result);

private:
    void takeRun(int position, const SSHRouteProbeRun &run);
    // Starts (or, when the hop could not be got in to, drops) the steps waiting for the hop.
    void release(const SSHRouteDiagnosticPlanStep &step, bool reached);
    // The hop a step goes through last, whose login it waits for in a run of every step.
    std::optional<SSHRouteDiagnosticStepKind> hopBefore(int position) const;
    // A hop whose login ran no command passes once a login through it did.
    void settleForwardingHops();

    QList<SSHRouteDiagnosticPlanStep> m_steps;
    SSHRouteDiagnosticResults m_results;
    QHash<int, QString> m_outputs;
    QHash<int, QString> m_notes;
    QSet<int> m_waiting;
    SSHRouteProbeRunner m_runner;
};
