#include "ssh/SSHRouteDiagnosticContext.h"

#include "preferences/L10n.h"

#include <QStringList>

QString SSHRouteDiagnosticContext::message() const
{
    constexpr qint64 defaultPort = 22;
    QStringList lines;
    switch (kind.hop) {
    case SSHRouteDiagnosticStepKind::Hop::jump:
        lines.append(L10n::format(QStringLiteral("ssh.route_diagnostic.jump"), kind.jumpNumber, displayName,
                                  host.value_or(displayName), port.value_or(defaultPort)));
        break;
    case SSHRouteDiagnosticStepKind::Hop::target:
        lines.append(L10n::format(QStringLiteral("ssh.route_diagnostic.target"), displayName, host.value_or(displayName),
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
