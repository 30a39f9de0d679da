/*
 * Runs two analyzers afresh on each call and keeps no result here, so each healthSummary() also
 * repeats the preflight look at the file system.
 */
#include "ssh/SSHConnectionProfile.h"

#include "ssh/SSHProfilePreflightAnalyzer.h"
#include "ssh/SSHProfileSecurityAnalyzer.h"

QList<SSHProfileSecurityWarningKind> SSHConnectionProfile::securityWarnings() const
{
    return SSHProfileSecurityAnalyzer::warnings(normalized().extraOptions);
}

QList<SSHProfilePreflightIssue> SSHConnectionProfile::preflightIssues() const
{
    return SSHProfilePreflightAnalyzer::issues(*this);
}

SSHProfileHealthSummary SSHConnectionProfile::healthSummary() const
{
    return {preflightIssues(), securityWarnings()};
}
