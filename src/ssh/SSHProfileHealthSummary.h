#pragma once

#include "ssh/SSHProfilePreflightIssue.h"
#include "ssh/SSHProfileSecurityWarningKind.h"

#include <QList>
#include <QString>

// A profile's preflight issues and security warnings, as the sidebar's badges and help text show them.
struct SSHProfileHealthSummary {
    QList<SSHProfilePreflightIssue> preflightIssues;
    QList<SSHProfileSecurityWarningKind> securityWarnings;

    bool operator==(const SSHProfileHealthSummary &) const = default;

    qsizetype preflightIssueCount() const { return preflightIssues.size(); }
    qsizetype securityWarningCount() const { return securityWarnings.size(); }
    bool hasFindings() const { return !preflightIssues.isEmpty() || !securityWarnings.isEmpty(); }
    // A headline with the counts, then the first three issue summaries and the first three
    // warning summaries, one per line.
    QString localizedDescription() const;
};
