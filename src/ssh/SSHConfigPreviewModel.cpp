/*
 * Ties a profile's generated configuration to the probes that test it, and reports outcomes
 * through one message and the changed signal. The preview is computed once, at construction, and a
 * command's position in it is the key shared with the probe session for running, pasting and
 * reading output. Copying commands and running them pass through writeConfiguration(); when that
 * fails the action stops and the failure message stays. Finished runs come back through
 * runFinished, which replaces the message.
 */
#include "ssh/SSHConfigPreviewModel.h"

#include "platform/L10n.h"
#include "ssh/SSHConfigMaterializer.h"
#include "ssh/SSHRouteProbeGuideBuilder.h"

namespace {

// Keeps the order of the commands, so a position means the same entry in the session and in
// m_preview.commands.
QList<SSHRouteDiagnosticPlanStep> stepsOf(const QList<SSHConfigPreviewCommand> &commands)
{
    QList<SSHRouteDiagnosticPlanStep> steps;
    for (const SSHConfigPreviewCommand &command : commands)
        steps.append(command.diagnosticStep);
    return steps;
}

}  // namespace

// m_probes is built from m_preview, so m_preview has to stay declared before it in the class:
// members are initialized in declaration order.
SSHConfigPreviewModel::SSHConfigPreviewModel(const SSHConnectionProfile &profile, QObject *parent)
    : QObject(parent)
    , m_profile(profile)
    , m_preview(SSHConfigMaterializer::preview(profile))
    , m_probes(stepsOf(m_preview.commands))
{
    connect(&m_probes, &SSHRouteProbeSession::changed, this, &SSHConfigPreviewModel::changed);
    connect(&m_probes, &SSHRouteProbeSession::runFinished, this,
            [this](int position, const SSHRouteDiagnosticStepResult &result) {
                setMessage(L10n::format(QStringLiteral("ssh.route_probe.run.finished"), m_preview.commands.at(position).title,
                                        localizedName(result.status)));
            });
}

// Emits changed even when the text is the same as before.
void SSHConfigPreviewModel::setMessage(const QString &message)
{
    m_message = message;
    emit changed();
}

QString SSHConfigPreviewModel::copyConfiguration()
{
    setMessage(L10n::string(QStringLiteral("ssh.config_preview.copied")));
    return m_preview.config;
}

// Writes from m_profile and takes just the command count from the result; m_preview keeps what it
// showed. Success sets no message, leaving that to the caller.
bool SSHConfigPreviewModel::writeConfiguration(int *freshCommandCount)
{
    SSHConfigError error;
    const std::optional<SSHConfigPreview> written = SSHConfigMaterializer::materializePreview(m_profile, &error);
    if (!written) {
        setMessage(L10n::format(QStringLiteral("ssh.config_preview.write_failed"), error.localizedDescription()));
        return false;
    }
    if (freshCommandCount)
        *freshCommandCount = int(written->commands.size());
    return true;
}

// An empty list returns before anything is written and leaves the message alone.
std::optional<QString> SSHConfigPreviewModel::copyCommands(const QList<SSHConfigPreviewCommand> &commands)
{
    if (commands.isEmpty())
        return std::nullopt;
    int freshCount = 0;
    if (!writeConfiguration(&freshCount))
        return std::nullopt;
    QStringList lines;
    for (const SSHConfigPreviewCommand &command : commands)
        lines.append(command.command);
    // The count tells a full copy from a single one: three of three commands gives the plural
    // message, one of three the singular.
    setMessage(L10n::string(commands.size() == freshCount ? QStringLiteral("ssh.config_preview.commands_copied")
                                                          : QStringLiteral("ssh.config_preview.command_copied")));
    return lines.join(QLatin1Char('\n'));
}

void SSHConfigPreviewModel::parseClipboard(int position, const std::optional<QString> &clipboardText)
{
    // Missing text and text the session does not accept end in the same message; the first test
    // also guards the dereference.
    if (!clipboardText || !m_probes.parsePastedOutput(position, *clipboardText)) {
        setMessage(L10n::string(QStringLiteral("ssh.config_preview.parse_clipboard.empty")));
        return;
    }
    setMessage(L10n::string(QStringLiteral("ssh.config_preview.parse_clipboard.parsed")));
}

std::optional<QString> SSHConfigPreviewModel::copyResultsReport()
{
    const SSHRouteDiagnosticReport report = m_probes.report(m_profile);
    if (!report.hasSteps()) {
        setMessage(L10n::string(QStringLiteral("ssh.diagnostic_plan.no_results")));
        return std::nullopt;
    }
    setMessage(L10n::string(QStringLiteral("ssh.config_preview.results_copied")));
    return report.markdown();
}

void SSHConfigPreviewModel::clearResults()
{
    m_probes.clear();
    setMessage(L10n::string(QStringLiteral("ssh.config_preview.results_cleared")));
}

void SSHConfigPreviewModel::runCommand(int position)
{
    // The range is checked before the write, so a bad position leaves the file untouched.
    if (position < 0 || position >= m_preview.commands.size() || !writeConfiguration())
        return;
    startRun(position);
    setMessage(L10n::format(QStringLiteral("ssh.route_probe.run.started"), m_preview.commands.at(position).title));
}

// One write serves all the runs, since the commands name the same configuration.
void SSHConfigPreviewModel::runAllCommands()
{
    if (m_preview.commands.isEmpty() || !writeConfiguration())
        return;
    for (int position = 0; position < m_preview.commands.size(); ++position)
        startRun(position);
    setMessage(L10n::string(QStringLiteral("ssh.route_probe.run.started_all")));
}

void SSHConfigPreviewModel::startRun(int position)
{
    // The profile's open tab has the forward ports: a second connection asking for them would
    // fail for that alone, and say nothing of the route.
    const SSHRouteDiagnosticPlanStep &step = m_preview.commands.at(position).diagnosticStep;
    // m_profileTabOpen is tested before it is called because calling an empty std::function
    // throws. Until a callback is set, the probe runs with its forwards.
    if (step.kind == SSHRouteDiagnosticProbeKind::verboseRoute && !m_profile.normalizedPortForwards().isEmpty()
        && m_profileTabOpen && m_profileTabOpen()) {
        // A step without an alias of its own is run against the target's alias.
        m_probes.run(position,
                     SSHRouteProbeGuideBuilder::verboseCommandWithoutForwards(m_preview.configPath,
                                                                             step.alias.value_or(m_preview.targetAlias)),
                     L10n::string(QStringLiteral("ssh.config_preview.forwards_held")));
        return;
    }
    m_probes.run(position);
}

// With no output the previous message stays.
std::optional<QString> SSHConfigPreviewModel::copyRunOutput(int position)
{
    const QString output = m_probes.runOutput(position);
    if (output.isEmpty())
        return std::nullopt;
    setMessage(L10n::string(QStringLiteral("ssh.route_probe.output_copied")));
    return output;
}
