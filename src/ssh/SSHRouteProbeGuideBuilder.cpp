#include "ssh/SSHRouteProbeGuideBuilder.h"

#include "platform/L10n.h"
#include "ssh/SSHConfigMaterializer.h"
#include "ssh/ShellQuoting.h"

namespace SSHRouteProbeGuideBuilder {
namespace {

// note: linux-dns-probe. getent asks the C library's resolver (/etc/hosts, DNS and whatever
// else nsswitch names), which is what ssh itself uses; nslookup only speaks DNS.
QString lookupCommand(const QString &host)
{
    const QString word = singleQuotedShellWord(host);
    return QStringLiteral("getent ahosts ") + word + QStringLiteral(" || nslookup ") + word;
}

QString portCommand(const QString &host, qint64 port)
{
    return QStringLiteral("nc -vz -w 5 ") + singleQuotedShellWord(host) + QLatin1Char(' ') + QString::number(port);
}

QString configCheckCommand(const QString &configPath, const QString &alias)
{
    return QStringLiteral("ssh -G -F ") + singleQuotedShellWord(configPath) + QLatin1Char(' ')
           + singleQuotedShellWord(alias);
}

// note: probe-no-sharing. A probe connects on its own, never through a master that a tab or
// another profile opened (it would pass whatever the profile's own key and host key say),
// and opens none that would outlive it.
QString verboseCommand(const QString &configPath, const QString &alias, const QString &options = {})
{
    return QStringLiteral("ssh -vvv -o ControlMaster=no -o ControlPath=none") + options + QStringLiteral(" -F ")
           + singleQuotedShellWord(configPath) + QLatin1Char(' ') + singleQuotedShellWord(alias) + QStringLiteral(" true");
}

// note: relayed-probe. A hop behind a jump host is looked up and connected to by the hop
// before it, as ssh's own ProxyJump does: ssh logs in to that hop and asks it to open the
// port ("-W"), so the hop's resolver and network decide, and no shell need run there. The
// hop's answer to the open request tells both probes apart (a name it cannot resolve, a
// port it cannot reach); the hop is reached as the check of the route reaches it. At the
// VERBOSE level ssh says when it got in to the hop, so its answer is told from a failure to
// reach the hop itself.
QString relayedCommand(const QString &configPath, const QString &host, qint64 port, const QString &relayAlias)
{
    return QStringLiteral("ssh -o ControlMaster=no -o ControlPath=none -o BatchMode=yes -o ClearAllForwardings=yes"
                          " -o LogLevel=VERBOSE -F ")
           + singleQuotedShellWord(configPath) + QStringLiteral(" -W ")
           + singleQuotedShellWord(QLatin1Char('[') + host + QStringLiteral("]:") + QString::number(port))
           + QLatin1Char(' ') + singleQuotedShellWord(relayAlias);
}

QString lookupTitle(const QString &host) { return L10n::format(QStringLiteral("ssh.route_probe.dns"), host); }

QString portTitle(const QString &host, qint64 port)
{
    return L10n::format(QStringLiteral("ssh.route_probe.port"), host, port);
}

QString verboseTitle(const RouteStep &step)
{
    switch (step.kind.hop) {
    case SSHRouteDiagnosticStepKind::Hop::jump:
        return L10n::format(QStringLiteral("ssh.route_probe.verbose_jump"), step.kind.jumpNumber, step.displayName);
    case SSHRouteDiagnosticStepKind::Hop::target:
        return L10n::format(QStringLiteral("ssh.route_probe.verbose_target"), step.displayName);
    case SSHRouteDiagnosticStepKind::Hop::unknown:
        break;
    }
    return L10n::string(QStringLiteral("ssh.route_probe.verbose"));
}

SSHConfigPreviewCommand previewCommand(SSHRouteDiagnosticProbeKind kind, const QString &title, const QString &command,
                                       SSHRouteDiagnosticStepKind routeStepKind, const QString &host,
                                       std::optional<qint64> port, const QString &alias)
{
    return {title, command, {kind, title, command, routeStepKind, host, port, alias, true, std::nullopt}};
}

}  // namespace

QList<RouteStep> routeSteps(const SSHConnectionProfile &profile)
{
    const SSHHostAliases aliases = SSHConfigMaterializer::hostAliases(profile);
    QList<RouteStep> steps;
    for (qsizetype index = 0; index < profile.jumpHosts.size(); ++index) {
        const SSHJumpHost &hop = profile.jumpHosts.at(index);
        const int number = int(index) + 1;
        steps.append({SSHRouteDiagnosticStepKind::jump(number), hop.normalized().routeLabel(), hop.host, hop.port,
                      aliases.jumpAliases.value(index)});
    }
    const QString name = profile.name.trimmed();
    steps.append({SSHRouteDiagnosticStepKind::target(), name.isEmpty() ? profile.destination() : name, profile.host,
                  profile.port, aliases.targetAlias});
    return steps;
}

QString generatedConfigCommand(const SSHConnectionProfile &profile)
{
    const SSHConnectionProfile clean = profile.normalized();
    return configCheckCommand(SSHConfigMaterializer::configFilePath(clean),
                              SSHConfigMaterializer::hostAliases(clean).targetAlias);
}

QString verboseCommandWithoutForwards(const QString &configPath, const QString &alias)
{
    return verboseCommand(configPath, alias, QStringLiteral(" -o ClearAllForwardings=yes"));
}

std::optional<SSHRouteDiagnosticPlan> plan(const SSHConnectionProfile &profile, std::optional<SSHConnectionIssueKind> issue)
{
    const SSHConnectionProfile clean = profile.normalized();
    if (clean.host.isEmpty())
        return std::nullopt;
    const QList<RouteStep> hops = routeSteps(clean);
    const RouteStep &first = hops.first();
    const QString configPath = SSHConfigMaterializer::configFilePath(clean);
    const QString targetAlias = SSHConfigMaterializer::hostAliases(clean).targetAlias;

    SSHRouteDiagnosticPlan result;
    result.routeSummary = clean.routeSummary();
    result.notes = routeNotes(clean);
    const auto add = [&result](SSHRouteDiagnosticProbeKind kind, const QString &title, const QString &command,
                               const RouteStep &hop, std::optional<qint64> port) {
        result.steps.append({kind, title, command, hop.kind, hop.host, port, hop.alias, true, std::nullopt});
    };
    if (!isFirstHopProxied(clean)) {
        add(SSHRouteDiagnosticProbeKind::dnsLookup, lookupTitle(first.host), lookupCommand(first.host), first, std::nullopt);
        add(SSHRouteDiagnosticProbeKind::tcpPort, portTitle(first.host, first.port), portCommand(first.host, first.port),
            first, first.port);
    }
    result.steps.append({SSHRouteDiagnosticProbeKind::generatedConfig, L10n::string(QStringLiteral("ssh.route_probe.config")),
                         configCheckCommand(configPath, targetAlias), SSHRouteDiagnosticStepKind::target(), clean.host,
                         clean.port, targetAlias, true, std::nullopt});
    // A probe has no terminal to accept a host key on, so with a host key not verified a
    // verbose connection, or a probe run from a hop, would only stop at the same place.
    if (issue == SSHConnectionIssueKind::hostKeyVerificationFailed || issue == SSHConnectionIssueKind::hostKeyUnknown)
        return result;
    // The route walked in order: each hop after the first is looked up and its port tested
    // from the hop before it, then logged in to, so the first failure in plan order is the
    // first hop that fails.
    for (qsizetype index = 0; index < hops.size(); ++index) {
        const RouteStep &hop = hops.at(index);
        if (index > 0) {
            const RouteStep &relay = hops.at(index - 1);
            const QString command = relayedCommand(configPath, hop.host, hop.port, relay.alias);
            result.steps.append({SSHRouteDiagnosticProbeKind::dnsLookup,
                                 L10n::format(QStringLiteral("ssh.route_probe.dns_via"), hop.host,
                                              relay.kind.jumpNumber, relay.displayName),
                                 command, hop.kind, hop.host, std::nullopt, hop.alias, true, relay.kind});
            result.steps.append({SSHRouteDiagnosticProbeKind::tcpPort,
                                 L10n::format(QStringLiteral("ssh.route_probe.port_via"), hop.host, hop.port,
                                              relay.kind.jumpNumber, relay.displayName),
                                 command, hop.kind, hop.host, hop.port, hop.alias, true, relay.kind});
        }
        add(SSHRouteDiagnosticProbeKind::verboseRoute, verboseTitle(hop), verboseCommand(configPath, hop.alias), hop,
            hop.port);
    }
    return result;
}

QList<SSHRouteProbeCommand> failureGuideCommands(const QList<SSHRouteDiagnosticPlanStep> &steps)
{
    QList<SSHRouteProbeCommand> commands;
    for (const SSHRouteDiagnosticPlanStep &step : steps) {
        if (step.includeInFailureGuide)
            commands.append({step.title, step.command});
    }
    return commands;
}

std::optional<SSHRouteProbeGuide> guide(const SSHConnectionProfile &profile, std::optional<SSHConnectionIssueKind> issue)
{
    const std::optional<SSHRouteDiagnosticPlan> built = plan(profile, issue);
    if (!built)
        return std::nullopt;
    return SSHRouteProbeGuide{built->failureGuideCommands()};
}

std::optional<FirstHop> firstHop(const SSHConnectionProfile &profile)
{
    if (profile.host.trimmed().isEmpty())
        return std::nullopt;
    const SSHHostAliases aliases = SSHConfigMaterializer::hostAliases(profile);
    if (!profile.jumpHosts.isEmpty()) {
        const SSHJumpHost &hop = profile.jumpHosts.first();
        return FirstHop{SSHRouteDiagnosticStepKind::jump(1), hop.host, hop.port, aliases.jumpAliases.first()};
    }
    return FirstHop{SSHRouteDiagnosticStepKind::target(), profile.host, profile.port, aliases.targetAlias};
}

QList<SSHConfigPreviewCommand> previewCommands(const SSHConnectionProfile &profile, const QString &targetAlias,
                                               const QString &configPath)
{
    const std::optional<FirstHop> hop = firstHop(profile);
    if (!hop)
        return {};
    const QString name = profile.name.trimmed();
    const QString target = name.isEmpty() ? profile.destination() : name;
    QList<SSHConfigPreviewCommand> commands;
    if (!isFirstHopProxied(profile)) {
        commands = {
            previewCommand(SSHRouteDiagnosticProbeKind::dnsLookup, lookupTitle(hop->host), lookupCommand(hop->host),
                           hop->kind, hop->host, std::nullopt, hop->alias),
            previewCommand(SSHRouteDiagnosticProbeKind::tcpPort, portTitle(hop->host, hop->port),
                           portCommand(hop->host, hop->port), hop->kind, hop->host, hop->port, hop->alias),
        };
    }
    return commands + QList<SSHConfigPreviewCommand>{
        previewCommand(SSHRouteDiagnosticProbeKind::generatedConfig, L10n::string(QStringLiteral("ssh.route_probe.config")),
                       configCheckCommand(configPath, targetAlias), SSHRouteDiagnosticStepKind::target(), profile.host,
                       profile.port, targetAlias),
        previewCommand(SSHRouteDiagnosticProbeKind::verboseRoute,
                       L10n::format(QStringLiteral("ssh.route_probe.verbose_target"), target),
                       verboseCommand(configPath, targetAlias), SSHRouteDiagnosticStepKind::target(), profile.host,
                       profile.port, targetAlias),
    };
}

bool isFirstHopProxied(const SSHConnectionProfile &profile)
{
    const QStringList &options = profile.jumpHosts.isEmpty() ? profile.extraOptions : profile.jumpHosts.first().extraOptions;
    for (const QString &option : options) {
        const std::optional<QString> keyword = SSHConfigMaterializer::optionKeyword(option);
        if (keyword != QLatin1String("proxycommand") && keyword != QLatin1String("proxyjump"))
            continue;
        // ssh takes the first value; "none" is a way straight there.
        const QString value = SSHConfigMaterializer::unquoted(SSHConfigMaterializer::optionValue(option).value_or(QString()));
        return value.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0;
    }
    return false;
}

QStringList routeNotes(const SSHConnectionProfile &profile)
{
    const std::optional<FirstHop> hop = firstHop(profile);
    if (!hop || !isFirstHopProxied(profile))
        return {};
    return {L10n::format(QStringLiteral("ssh.route_probe.not_probed_proxy"), hop->host)};
}

}  // namespace SSHRouteProbeGuideBuilder
