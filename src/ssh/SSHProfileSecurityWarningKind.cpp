/*
 * Builds translation keys from the raw names of the warning kinds, so renaming one changes the
 * keys its title and summary are looked up by.
 */
#include "ssh/SSHProfileSecurityWarningKind.h"

#include "platform/L10n.h"

namespace {

QString lookup(SSHProfileSecurityWarningKind kind, const char *suffix)
{
    const QString key = QStringLiteral("ssh.security_warning.") + rawValue(kind) + QLatin1String(suffix);
    return L10n::string(key);
}

}  // namespace

QString rawValue(SSHProfileSecurityWarningKind kind)
{
    switch (kind) {
    case SSHProfileSecurityWarningKind::agentForwarding: return QStringLiteral("agentForwarding");
    case SSHProfileSecurityWarningKind::hostKeyCheckingDisabled: return QStringLiteral("hostKeyCheckingDisabled");
    case SSHProfileSecurityWarningKind::knownHostsDisabled: return QStringLiteral("knownHostsDisabled");
    }
    // Reached only by a value outside the enum; without a default label, a compiler can warn when
    // a new kind is not handled.
    return {};
}

QString localizedTitle(SSHProfileSecurityWarningKind kind) { return lookup(kind, ".title"); }
QString localizedSummary(SSHProfileSecurityWarningKind kind) { return lookup(kind, ".summary"); }

template <>
QList<SSHProfileSecurityWarningKind> allCases<SSHProfileSecurityWarningKind>()
{
    // Kept by hand: a new kind must be added here too.
    return {SSHProfileSecurityWarningKind::agentForwarding, SSHProfileSecurityWarningKind::hostKeyCheckingDisabled,
            SSHProfileSecurityWarningKind::knownHostsDisabled};
}
