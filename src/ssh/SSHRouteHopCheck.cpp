#include "ssh/SSHRouteHopCheck.h"

#include "ssh/SSHConfigMaterializer.h"
#include "ssh/SSHConnectionIssueClassifier.h"
#include "ssh/SSHRouteDiagnosticStepResultInterpreter.h"
#include "ssh/ShellQuoting.h"

SSHRouteHopCheck::SSHRouteHopCheck(QObject *parent)
    : QObject(parent)
{
    connect(&m_runner, &SSHRouteProbeRunner::finished, this, [this](int, const SSHRouteProbeRun &run) { take(run); });
}

void SSHRouteHopCheck::start(const SSHConnectionProfile &profile)
{
    cancel();
    const SSHConnectionProfile clean = profile.normalized();
    m_hops = SSHRouteProbeGuideBuilder::routeSteps(clean);
    m_configPath = SSHConfigMaterializer::configFilePath(clean);
    m_routeSummary = clean.routeSummary();
    m_next = 0;
    checkNext();
}

void SSHRouteHopCheck::cancel()
{
    m_runner.cancelAll();
    m_hops.clear();
}

void SSHRouteHopCheck::checkNext()
{
    if (m_next >= m_hops.size()) {
        m_hops.clear();
        emit finished(std::nullopt);
        return;
    }
    // Shares no connection and opens none; the time limit is each hop's ConnectTimeout.
    m_runner.start(0, QStringLiteral("ssh -o ControlMaster=no -o ControlPath=none -o BatchMode=yes"
                                     " -o ClearAllForwardings=yes -F ")
                          + singleQuotedShellWord(m_configPath) + QLatin1Char(' ')
                          + singleQuotedShellWord(m_hops.at(m_next).alias) + QStringLiteral(" true"));
}

void SSHRouteHopCheck::take(const SSHRouteProbeRun &run)
{
    if (m_next >= m_hops.size())
        return;
    if (const std::optional<Finding> finding = read(m_hops.at(m_next), m_routeSummary, run)) {
        m_hops.clear();
        emit finished(finding);
        return;
    }
    if (!run.timedOut && run.exitStatus == 255) {
        // ssh failed for a reason it did not name, or one it cannot be sure of: the hops
        // after this one cannot tell more.
        m_hops.clear();
        emit finished(std::nullopt);
        return;
    }
    ++m_next;
    checkNext();
}

std::optional<SSHRouteHopCheck::Finding> SSHRouteHopCheck::read(const SSHRouteProbeGuideBuilder::RouteStep &hop,
                                                                const QString &routeSummary, const SSHRouteProbeRun &run)
{
    namespace Interpreter = SSHRouteDiagnosticStepResultInterpreter;
    // ssh exits with 255 for its own failures; the command's own status says the hop let us in.
    if (!run.timedOut && run.exitStatus != 255)
        return std::nullopt;
    const QStringList lines = Interpreter::lines(run.output);
    std::optional<SSHConnectionIssueKind> issue = SSHConnectionIssueClassifier::classify(run.output);
    if (!issue && run.timedOut)
        issue = SSHConnectionIssueKind::connectionTimedOut;
    if (!issue)
        return std::nullopt;
    std::optional<QString> evidence = Interpreter::firstLine(lines, Interpreter::verboseIssuePatterns(*issue));
    // A hop that takes a password the user types was not refused: the check has no one to type it.
    if (issue == SSHConnectionIssueKind::permissionDenied && evidence
        && (evidence->contains(QLatin1String("password")) || evidence->contains(QLatin1String("keyboard-interactive"))))
        return std::nullopt;
    if (!evidence && !lines.isEmpty())
        evidence = lines.last();
    return Finding{*issue, {hop.kind, hop.displayName, hop.host, hop.port, evidence, routeSummary}};
}
