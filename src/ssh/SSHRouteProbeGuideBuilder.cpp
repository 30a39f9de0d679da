#include "ssh/SSHRouteProbeGuideBuilder.h"

#include "preferences/L10n.h"
#include "ssh/SSHConfigMaterializer.h"
#include "ssh/ShellQuoting.h"

namespace SSHRouteProbeGuideBuilder {
namespace {

SSHConfigPreviewCommand previewCommand(SSHRouteDiagnosticProbeKind kind, const QString &title, const QString &command,
                                       SSHRouteDiagnosticStepKind routeStepKind, const QString &host,
                                       std::optional<qint64> port, const QString &alias)
{
    return {title, command, {kind, title, command, routeStepKind, host, port, alias, true}};
}

}  // namespace

std::optional<FirstHop> firstHop(const SSHConnectionProfile &profile)
{
    const SSHHostAliases aliases = SSHConfigMaterializer::hostAliases(profile);
    if (!profile.jumpHosts.isEmpty()) {
        const SSHJumpHost &hop = profile.jumpHosts.first();
        return FirstHop{SSHRouteDiagnosticStepKind::jump(1), hop.host, hop.port, aliases.jumpAliases.first()};
    }
    if (profile.host.isEmpty())
        return std::nullopt;
    return FirstHop{SSHRouteDiagnosticStepKind::target(), profile.host, profile.port, aliases.targetAlias};
}

QList<SSHConfigPreviewCommand> previewCommands(const SSHConnectionProfile &profile, const QString &targetAlias,
                                               const QString &configPath)
{
    const std::optional<FirstHop> hop = firstHop(profile);
    if (!hop)
        return {};
    const QString host = singleQuotedShellWord(hop->host);
    const QString config = singleQuotedShellWord(configPath);
    const QString alias = singleQuotedShellWord(targetAlias);
    return {
        previewCommand(SSHRouteDiagnosticProbeKind::dnsLookup, L10n::format(QStringLiteral("ssh.route_probe.dns"), hop->host),
                       QStringLiteral("getent ahosts ") + host + QStringLiteral(" || nslookup ") + host, hop->kind,
                       hop->host, std::nullopt, hop->alias),
        previewCommand(SSHRouteDiagnosticProbeKind::tcpPort,
                       L10n::format(QStringLiteral("ssh.route_probe.port"), hop->host, hop->port),
                       QStringLiteral("nc -vz -w 5 ") + host + QLatin1Char(' ') + QString::number(hop->port),
                       hop->kind, hop->host, hop->port, hop->alias),
        previewCommand(SSHRouteDiagnosticProbeKind::generatedConfig, L10n::string(QStringLiteral("ssh.route_probe.config")),
                       QStringLiteral("ssh -G -F ") + config + QLatin1Char(' ') + alias,
                       SSHRouteDiagnosticStepKind::target(), profile.host, profile.port, targetAlias),
        previewCommand(SSHRouteDiagnosticProbeKind::verboseRoute,
                       L10n::format(QStringLiteral("ssh.route_probe.verbose_target"), profile.displayName()),
                       QStringLiteral("ssh -vvv -F ") + config + QLatin1Char(' ') + alias + QStringLiteral(" true"),
                       SSHRouteDiagnosticStepKind::target(), profile.host, profile.port, targetAlias),
    };
}

}  // namespace SSHRouteProbeGuideBuilder
