/*
 * Gives each issue kind a fixed text name and builds localization keys from it, so changing a name
 * also changes the title and summary keys and the id() of a finding.
 */
#include "ssh/SSHProfilePreflightIssue.h"

#include "platform/L10n.h"

QString rawValue(SSHProfilePreflightIssueKind kind)
{
    // With no default label, a compiler that checks enum switches can point out a kind without a
    // text; the empty return below covers values outside the enum.
    switch (kind) {
    case SSHProfilePreflightIssueKind::duplicatePortForwardListener: return QStringLiteral("duplicatePortForwardListener");
    case SSHProfilePreflightIssueKind::identityFileUnavailable: return QStringLiteral("identityFileUnavailable");
    case SSHProfilePreflightIssueKind::jumpIdentityFileUnavailable: return QStringLiteral("jumpIdentityFileUnavailable");
    case SSHProfilePreflightIssueKind::identityFilePermissionsTooOpen:
        return QStringLiteral("identityFilePermissionsTooOpen");
    case SSHProfilePreflightIssueKind::jumpIdentityFilePermissionsTooOpen:
        return QStringLiteral("jumpIdentityFilePermissionsTooOpen");
    }
    return {};
}

QString localizedTitle(SSHProfilePreflightIssueKind kind)
{
    const QString key = QStringLiteral("ssh.preflight_issue.") + rawValue(kind) + QStringLiteral(".title");
    return L10n::string(key);
}

QString SSHProfilePreflightIssue::localizedSummary() const
{
    const QString key = QStringLiteral("ssh.preflight_issue.") + rawValue(kind) + QStringLiteral(".summary");
    // The detail goes in as an argument, not into the key, so one entry per kind serves any
    // listener or path.
    return L10n::format(key, detail);
}

template <>
QList<SSHProfilePreflightIssueKind> allCases<SSHProfilePreflightIssueKind>()
{
    // Kept by hand: a new kind left out here still compiles.
    return {SSHProfilePreflightIssueKind::duplicatePortForwardListener,
            SSHProfilePreflightIssueKind::identityFileUnavailable,
            SSHProfilePreflightIssueKind::jumpIdentityFileUnavailable,
            SSHProfilePreflightIssueKind::identityFilePermissionsTooOpen,
            SSHProfilePreflightIssueKind::jumpIdentityFilePermissionsTooOpen};
}
