#include "ssh/SSHRouteProbeSession.h"

#include "platform/L10n.h"
#include "ssh/SSHRouteDiagnosticAdvisor.h"
#include "ssh/SSHRouteDiagnosticAnalyzer.h"
#include "ssh/SSHRouteDiagnosticStepResultInterpreter.h"
#include "text/RunbookSensitiveRedactor.h"

#include <algorithm>

SSHRouteProbeSession::SSHRouteProbeSession(QList<SSHRouteDiagnosticPlanStep> steps, QObject *parent)
    : QObject(parent)
    , m_steps(std::move(steps))
{
    connect(&m_runner, &SSHRouteProbeRunner::finished, this, &SSHRouteProbeSession::takeRun);
}

std::optional<SSHRouteDiagnosticStepResult> SSHRouteProbeSession::result(int position) const
{
    const auto found = m_results.constFind(position);
    if (found == m_results.constEnd())
        return std::nullopt;
    return *found;
}

bool SSHRouteProbeSession::parsePastedOutput(int position, const QString &text)
{
    if (position < 0 || position >= m_steps.size() || text.trimmed().isEmpty())
        return false;
    m_runner.cancel(position);
    m_waiting.remove(position);
    m_notes.remove(position);
    const SSHRouteDiagnosticStepResult result =
        SSHRouteDiagnosticStepResultInterpreter::interpret(m_steps.at(position), std::nullopt, text);
    m_results.insert(position, result);
    m_outputs.remove(position);
    settleForwardingHops();
    release(m_steps.at(position), result.status == SSHRouteDiagnosticResultStatus::passed);
    emit changed();
    return true;
}

void SSHRouteProbeSession::run(int position)
{
    if (position < 0 || position >= m_steps.size())
        return;
    run(position, m_steps.at(position).command, QString());
}

void SSHRouteProbeSession::run(int position, const QString &command, const QString &note)
{
    if (position < 0 || position >= m_steps.size())
        return;
    m_waiting.remove(position);
    m_notes.remove(position);
    if (!note.isEmpty())
        m_notes.insert(position, note);
    m_runner.start(position, command);
    emit runStarted(position);
    emit changed();
}

std::optional<SSHRouteDiagnosticStepKind> SSHRouteProbeSession::hopBefore(int position) const
{
    const SSHRouteDiagnosticPlanStep &step = m_steps.at(position);
    if (step.probedFrom)
        return step.probedFrom;
    if (step.kind != SSHRouteDiagnosticProbeKind::verboseRoute)
        return std::nullopt;
    // The logins are in route order: the one before is the hop's own way in.
    for (int earlier = position - 1; earlier >= 0; --earlier) {
        if (m_steps.at(earlier).kind == SSHRouteDiagnosticProbeKind::verboseRoute)
            return m_steps.at(earlier).routeStepKind;
    }
    return std::nullopt;
}

void SSHRouteProbeSession::runAll()
{
    for (int position = 0; position < m_steps.size(); ++position) {
        if (!hopBefore(position)) {
            run(position);
            continue;
        }
        // An earlier result would stand for this run's if the hop now fails.
        m_runner.cancel(position);
        m_results.remove(position);
        m_outputs.remove(position);
        m_notes.remove(position);
        m_waiting.insert(position);
    }
    emit changed();
}

void SSHRouteProbeSession::release(const SSHRouteDiagnosticPlanStep &step, bool reached)
{
    if (step.kind != SSHRouteDiagnosticProbeKind::verboseRoute || !step.routeStepKind)
        return;
    QList<int> ready;
    for (auto waiting = m_waiting.begin(); waiting != m_waiting.end();) {
        if (hopBefore(*waiting) == step.routeStepKind) {
            ready.append(*waiting);
            waiting = m_waiting.erase(waiting);
        } else {
            ++waiting;
        }
    }
    if (!reached)
        return;
    std::sort(ready.begin(), ready.end());
    for (const int position : ready)
        run(position);
}

void SSHRouteProbeSession::clear()
{
    m_runner.cancelAll();
    m_waiting.clear();
    m_results.clear();
    m_outputs.clear();
    m_notes.clear();
    emit changed();
}

SSHRouteDiagnosticStepResult SSHRouteProbeSession::runResult(const SSHRouteDiagnosticPlanStep &step,
                                                             const SSHRouteProbeRun &run, int timeoutMilliseconds)
{
    SSHRouteDiagnosticStepResult result;
    if (run.failedToStart) {
        result = {SSHRouteDiagnosticResultStatus::failed, L10n::string(QStringLiteral("ssh.route_result.not_started")),
                  std::nullopt};
    } else if (run.timedOut) {
        // A name looked up by a jump host is known only by the connection the hop then opens
        // to its address, so a connection that hangs there says nothing about the name.
        const bool lookupBehindHop = step.probedFrom && step.kind == SSHRouteDiagnosticProbeKind::dnsLookup;
        result = {lookupBehindHop ? SSHRouteDiagnosticResultStatus::unknown : SSHRouteDiagnosticResultStatus::failed,
                  L10n::format(QStringLiteral("ssh.route_result.timed_out"), (timeoutMilliseconds + 999) / 1000),
                  SSHRouteDiagnosticAnalyzer::lastNonEmptyLine(run.output)};
    } else {
        // A run killed by a signal has no exit status and is read like pasted output.
        result = SSHRouteDiagnosticStepResultInterpreter::interpret(step, run.exitStatus, run.output);
    }
    if (result.evidence)
        result.evidence = RunbookSensitiveRedactor::redact(*result.evidence);
    return result;
}

void SSHRouteProbeSession::takeRun(int position, const SSHRouteProbeRun &run)
{
    if (position < 0 || position >= m_steps.size())
        return;
    SSHRouteDiagnosticStepResult result = runResult(m_steps.at(position), run, m_runner.timeout());
    if (const QString note = m_notes.take(position); !note.isEmpty())
        result.summary += QLatin1Char(' ') + note;
    m_results.insert(position, result);
    m_outputs.insert(position, RunbookSensitiveRedactor::redact(run.output));
    settleForwardingHops();
    // The run is told as ended before the steps waiting for it start: those count as running
    // meanwhile, so no one sees the session idle between a hop and the probes run through it.
    // ssh ends with 255 for its own failures: any other status is the test command's, so the
    // hop let the probe in (a hop that allows forwarding only, with no shell or a forced
    // command, fails the command and still carries the route).
    const bool reached = result.status == SSHRouteDiagnosticResultStatus::passed
                         || (!run.timedOut && run.exitStatus && *run.exitStatus != 255);
    emit runFinished(position, result);
    release(m_steps.at(position), reached);
    emit changed();
}

void SSHRouteProbeSession::settleForwardingHops()
{
    // note: forwarding-only-hop. A hop that let the login in but ran no command (no shell, a
    // forced command) is in doubt until a login through it works: then it carries the route,
    // which is all a hop that only forwards has to do.
    bool laterLoginPassed = false;
    for (int position = int(m_steps.size()) - 1; position >= 0; --position) {
        if (m_steps.at(position).kind != SSHRouteDiagnosticProbeKind::verboseRoute)
            continue;
        const auto found = m_results.find(position);
        if (found == m_results.end())
            continue;
        if (found->status == SSHRouteDiagnosticResultStatus::needsAttention && laterLoginPassed) {
            found->status = SSHRouteDiagnosticResultStatus::passed;
            found->summary = L10n::string(QStringLiteral("ssh.route_result.verbose.forwards_only"));
        }
        laterLoginPassed = laterLoginPassed || found->status == SSHRouteDiagnosticResultStatus::passed;
    }
}

SSHRouteDiagnosticResultSummary SSHRouteProbeSession::summary() const
{
    return SSHRouteDiagnosticResultSummary(int(m_steps.size()), m_results);
}

std::optional<SSHRouteDiagnosticRecommendation> SSHRouteProbeSession::recommendation() const
{
    return SSHRouteDiagnosticAdvisor::recommendation(m_steps, m_results);
}

SSHRouteDiagnosticRecommendationDetail SSHRouteProbeSession::detail() const
{
    const std::optional<SSHRouteDiagnosticRecommendation> advice = recommendation();
    return advice ? SSHRouteDiagnosticRecommendationDetail(*advice, m_steps, m_results)
                  : SSHRouteDiagnosticRecommendationDetail();
}

SSHRouteDiagnosticReport SSHRouteProbeSession::report(const SSHConnectionProfile &profile) const
{
    return SSHRouteDiagnosticReport(profile.displayName(), profile.routeSummary(), m_steps, m_results,
                                    SSHRouteDiagnosticReport::timestampText(), true);
}
