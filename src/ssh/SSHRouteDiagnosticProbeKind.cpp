/*
 * Gives the probe kinds their text names and their list in declaration order; a new kind must be
 * added to both by hand.
 */
#include "ssh/SSHRouteDiagnosticProbeKind.h"

QString rawValue(SSHRouteDiagnosticProbeKind kind)
{
    switch (kind) {
    case SSHRouteDiagnosticProbeKind::dnsLookup: return QStringLiteral("dnsLookup");
    case SSHRouteDiagnosticProbeKind::tcpPort: return QStringLiteral("tcpPort");
    case SSHRouteDiagnosticProbeKind::generatedConfig: return QStringLiteral("generatedConfig");
    case SSHRouteDiagnosticProbeKind::verboseRoute: return QStringLiteral("verboseRoute");
    }
    // The switch has no default, so a compiler can warn about an unhandled kind; a value outside
    // the enum ends here.
    return {};
}

template <>
QList<SSHRouteDiagnosticProbeKind> allCases<SSHRouteDiagnosticProbeKind>()
{
    return {SSHRouteDiagnosticProbeKind::dnsLookup, SSHRouteDiagnosticProbeKind::tcpPort,
            SSHRouteDiagnosticProbeKind::generatedConfig, SSHRouteDiagnosticProbeKind::verboseRoute};
}
