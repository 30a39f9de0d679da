#pragma once

#include "platform/RawValue.h"

#include <QString>

// Something that will make a profile's connection fail or misbehave, found before it starts.
enum class SSHProfilePreflightIssueKind {
    duplicatePortForwardListener,
    identityFileUnavailable,
    jumpIdentityFileUnavailable,
    identityFilePermissionsTooOpen,
    jumpIdentityFilePermissionsTooOpen,
};

QString rawValue(SSHProfilePreflightIssueKind kind);
// "ssh.preflight_issue.<raw value>.title", looked up.
QString localizedTitle(SSHProfilePreflightIssueKind kind);

template <>
QList<SSHProfilePreflightIssueKind> allCases<SSHProfilePreflightIssueKind>();

// One finding: its kind and what it is about (the listener, or the identity file).
struct SSHProfilePreflightIssue {
    SSHProfilePreflightIssueKind kind = SSHProfilePreflightIssueKind::duplicatePortForwardListener;
    QString detail;

    bool operator==(const SSHProfilePreflightIssue &) const = default;
    // The kind's raw value, "-" and the detail.
    QString id() const { return rawValue(kind) + QLatin1Char('-') + detail; }
    // "ssh.preflight_issue.<raw value>.summary" with the detail filled in.
    QString localizedSummary() const;
};
