/*
 * Names the result statuses for code and for people, and lists them in declaration order.
 */
#include "ssh/SSHRouteDiagnosticResultStatus.h"

#include "platform/L10n.h"

QString rawValue(SSHRouteDiagnosticResultStatus status)
{
    switch (status) {
    case SSHRouteDiagnosticResultStatus::passed: return QStringLiteral("passed");
    case SSHRouteDiagnosticResultStatus::failed: return QStringLiteral("failed");
    case SSHRouteDiagnosticResultStatus::needsAttention: return QStringLiteral("needsAttention");
    case SSHRouteDiagnosticResultStatus::unknown: return QStringLiteral("unknown");
    }
    // Only a value outside the enum gets here; localizedName would then look up a key that ends in
    // a dot.
    return {};
}

QString localizedName(SSHRouteDiagnosticResultStatus status)
{
    // The key for needsAttention ends in that exact spelling, so a changed raw value needs its
    // translation key changed as well.
    const QString key = QStringLiteral("ssh.route_result.status.") + rawValue(status);
    return L10n::string(key);
}

template <>
QList<SSHRouteDiagnosticResultStatus> allCases<SSHRouteDiagnosticResultStatus>()
{
    return {SSHRouteDiagnosticResultStatus::passed, SSHRouteDiagnosticResultStatus::failed,
            SSHRouteDiagnosticResultStatus::needsAttention, SSHRouteDiagnosticResultStatus::unknown};
}
