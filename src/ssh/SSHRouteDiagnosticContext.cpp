#include "ssh/SSHRouteDiagnosticContext.h"

#include "platform/L10n.h"

#include <QStringList>

namespace {

// A server that answered and refused is not one that never answered: each issue has a
// headline of its own ("ssh.route_diagnostic.target.permissionDenied"), the plain key says
// only where the connection failed.
QString headlineKey(const char *hop, std::optional<SSHConnectionIssueKind> issue)
{
    const QString key = QStringLiteral("ssh.route_diagnostic.") + QLatin1String(hop);
    return issue ? key + QLatin1Char('.') + rawValue(*issue) : key;
}

}  // namespace

QString SSHRouteDiagnosticContext::message(std::optional<SSHConnectionIssueKind> issue) const
{
    constexpr qint64 defaultPort = 22;
    QStringList lines;
    switch (kind.hop) {
    case SSHRouteDiagnosticStepKind::Hop::jump:
        lines.append(L10n::format(headlineKey("jump", issue), kind.jumpNumber, displayName, host.value_or(displayName),
                                  port.value_or(defaultPort)));
        break;
    case SSHRouteDiagnosticStepKind::Hop::target:
        lines.append(L10n::format(headlineKey("target", issue), displayName, host.value_or(displayName),
                                  port.value_or(defaultPort)));
        break;
    case SSHRouteDiagnosticStepKind::Hop::unknown:
        lines.append(L10n::string(QStringLiteral("ssh.route_diagnostic.unknown")));
        break;
    }
    lines.append(L10n::format(QStringLiteral("ssh.route_diagnostic.route"), routeSummary));
    if (evidence)
        lines.append(L10n::format(QStringLiteral("ssh.route_diagnostic.evidence"), *evidence));
    return lines.join(QLatin1Char('\n'));
}
