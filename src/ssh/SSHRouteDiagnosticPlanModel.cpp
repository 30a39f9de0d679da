/*
 * Drives the diagnostic plan of one profile: it hands out the probe commands, runs them through
 * the probe session and reports the outcome as a message. The plan is built once in the
 * constructor and the session gets the same steps, so a position means the same step in both.
 * Actions that copy, stage or run a command first write the configuration and stop if that fails.
 * Messages and session changes both end in the changed signal, which tells observers to read the
 * state again.
 */
#include "ssh/SSHRouteDiagnosticPlanModel.h"

#include "platform/L10n.h"
#include "ssh/SSHConfigMaterializer.h"
#include "ssh/SSHRouteCommandStager.h"
#include "ssh/SSHRouteProbeGuideBuilder.h"

// There may be no plan, in which case the session starts without steps, and the stager may be
// null. The session is initialised from m_plan, so m_plan must be declared before m_probes in the
// class.
SSHRouteDiagnosticPlanModel::SSHRouteDiagnosticPlanModel(const SSHConnectionProfile &profile,
                                                         SSHRouteCommandStager *stager, QObject *parent)
    : QObject(parent)
    , m_profile(profile)
    , m_stager(stager)
    , m_plan(SSHRouteProbeGuideBuilder::plan(profile, SSHConnectionIssueKind::connectionTimedOut))
    , m_probes(m_plan ? m_plan->steps : QList<SSHRouteDiagnosticPlanStep>())
{
    connect(&m_probes, &SSHRouteProbeSession::changed, this, &SSHRouteDiagnosticPlanModel::changed);
    // The position indexes steps() without a check, which relies on the session holding the same
    // steps as the plan.
    connect(&m_probes, &SSHRouteProbeSession::runFinished, this,
            [this](int position, const SSHRouteDiagnosticStepResult &result) {
                setMessage(L10n::format(QStringLiteral("ssh.route_probe.run.finished"), steps().at(position).title,
                                        localizedName(result.status)));
            });
    if (m_stager)
        connect(m_stager, &SSHRouteCommandStager::canStageChanged, this, &SSHRouteDiagnosticPlanModel::changed);
}

QList<SSHRouteDiagnosticPlanStep> SSHRouteDiagnosticPlanModel::steps() const
{
    return m_plan ? m_plan->steps : QList<SSHRouteDiagnosticPlanStep>();
}

void SSHRouteDiagnosticPlanModel::setMessage(const QString &message)
{
    // Stored before the signal, so a directly connected slot reads the new text. The signal is
    // sent even for an unchanged text.
    m_message = message;
    emit changed();
}

bool SSHRouteDiagnosticPlanModel::canStage() const { return m_stager && m_stager->canStage(); }

QString SSHRouteDiagnosticPlanModel::stageHelpText() const
{
    return L10n::string(canStage() ? QStringLiteral("ssh.diagnostic_plan.stage.help")
                                   : QStringLiteral("ssh.diagnostic_plan.stage.requires_local"));
}

bool SSHRouteDiagnosticPlanModel::writeConfiguration()
{
    SSHConfigError error;
    // A failure leaves its reason as the message, so callers just return and must not replace it.
    if (SSHConfigMaterializer::materializePreview(m_profile, &error))
        return true;
    setMessage(L10n::format(QStringLiteral("ssh.diagnostic_plan.write_failed"), error.localizedDescription()));
    return false;
}

std::optional<QString> SSHRouteDiagnosticPlanModel::copyStepCommand(int position)
{
    // The position is tested first, so an invalid one writes no file and leaves the message as it
    // was.
    if (!isStep(position) || !writeConfiguration())
        return std::nullopt;
    setMessage(L10n::string(QStringLiteral("ssh.diagnostic_plan.copied_step")));
    return steps().at(position).command;
}

std::optional<QString> SSHRouteDiagnosticPlanModel::copyAllCommands()
{
    if (!m_plan || !writeConfiguration())
        return std::nullopt;
    QStringList lines;
    for (const SSHRouteDiagnosticPlanStep &step : m_plan->steps)
        lines.append(step.command);
    setMessage(L10n::string(QStringLiteral("ssh.diagnostic_plan.copied_all")));
    // Commands are separated by line feeds with none after the last: two commands give "a\nb".
    return lines.join(QLatin1Char('\n'));
}

void SSHRouteDiagnosticPlanModel::parseClipboard(int position, const std::optional<QString> &clipboardText)
{
    // Absent clipboard text and text the session does not accept end in the same message; the test
    // for absence must come first, as the text is dereferenced next.
    if (!clipboardText || !m_probes.parsePastedOutput(position, *clipboardText)) {
        setMessage(L10n::string(QStringLiteral("ssh.diagnostic_plan.parse_clipboard.empty")));
        return;
    }
    setMessage(L10n::string(QStringLiteral("ssh.diagnostic_plan.parse_clipboard.parsed")));
}

void SSHRouteDiagnosticPlanModel::stageCommand(int position)
{
    if (!isStep(position))
        return;
    // Asked before writing, so no configuration is written when no tab can take the command. It
    // also rules out a null stager for the call below.
    if (!canStage()) {
        setMessage(L10n::string(QStringLiteral("ssh.diagnostic_plan.stage.requires_local")));
        return;
    }
    if (!writeConfiguration())
        return;
    // A returned text means refusal, not success; the stager can still refuse after canStage()
    // said yes.
    if (const std::optional<QString> refusal = m_stager->stage(steps().at(position).command)) {
        setMessage(L10n::format(QStringLiteral("ssh.diagnostic_plan.stage.refused"), *refusal));
        return;
    }
    setMessage(L10n::string(QStringLiteral("ssh.diagnostic_plan.staged")));
}

std::optional<QString> SSHRouteDiagnosticPlanModel::copyResults()
{
    // The report is built from results already held, so no configuration is written here.
    const SSHRouteDiagnosticReport report = m_probes.report(m_profile);
    if (!report.hasSteps()) {
        setMessage(L10n::string(QStringLiteral("ssh.diagnostic_plan.no_results")));
        return std::nullopt;
    }
    setMessage(L10n::string(QStringLiteral("ssh.diagnostic_plan.results_copied")));
    return report.markdown();
}

void SSHRouteDiagnosticPlanModel::clearResults()
{
    // Cleared before the message is set, so observers woken by the message find the results gone.
    m_probes.clear();
    setMessage(L10n::string(QStringLiteral("ssh.diagnostic_plan.results_cleared")));
}

void SSHRouteDiagnosticPlanModel::runStep(int position)
{
    // The configuration is written anew for each run, before the session starts the probe.
    if (!isStep(position) || !writeConfiguration())
        return;
    m_probes.run(position);
    setMessage(L10n::format(QStringLiteral("ssh.route_probe.run.started"), steps().at(position).title));
}

void SSHRouteDiagnosticPlanModel::runAllSteps()
{
    if (!m_plan || !writeConfiguration())
        return;
    // One write serves the whole run, since the steps share the profile's configuration.
    m_probes.runAll();
    setMessage(L10n::string(QStringLiteral("ssh.route_probe.run.started_all")));
}

std::optional<QString> SSHRouteDiagnosticPlanModel::copyRunOutput(int position)
{
    const QString output = m_probes.runOutput(position);
    // Without output the current message stays, so nothing claims that a copy was made.
    if (output.isEmpty())
        return std::nullopt;
    setMessage(L10n::string(QStringLiteral("ssh.route_probe.output_copied")));
    return output;
}
