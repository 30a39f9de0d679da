#pragma once

#include "ssh/SSHConnectionProfile.h"
#include "ssh/SSHRouteDiagnosticContext.h"

#include <QString>
#include <QStringList>

#include <optional>

// Reads what ssh printed for a failed connection and names the hop of the profile's route
// that failed: the last line that names an endpoint ("connect to host H port P", "Could not
// resolve hostname H") is matched against the jump hosts and the target by host, generated
// alias or display name.
namespace SSHRouteDiagnosticAnalyzer {

// A hop as the analyzer matches it.
struct RouteStep {
    SSHRouteDiagnosticStepKind kind;
    QString displayName;
    QString host;
    qint64 port = 22;
    QStringList aliases;
};

// The endpoint of a failure message, with the (trimmed) line it came from.
struct Endpoint {
    QString host;
    std::optional<qint64> port;
    QString line;

    bool operator==(const Endpoint &) const = default;
};

// Nothing when the normalized profile has no host. Without a recognisable endpoint, a
// profile without jump hosts gets the target and one with jump hosts an unknown hop, each
// with the evidence line of the output (`evidenceLine`).
std::optional<SSHRouteDiagnosticContext> analyze(const SSHConnectionProfile &profile, const QString &output);

// What to try for the issue at the hop the context names. A hop behind a jump host is looked
// up and connected to by the jump host before it (as the route diagnosis probes it), so a name
// that does not resolve or a port that does not answer is that jump host's to mend.
QString suggestion(const SSHConnectionProfile &profile, const std::optional<SSHRouteDiagnosticContext> &hop,
                   SSHConnectionIssueKind issue);

QList<RouteStep> routeSteps(const SSHConnectionProfile &profile);
// The message nearest the end of the output wins; on one line a connect message wins over a
// resolution message.
std::optional<Endpoint> failingEndpoint(const QString &output);
// The texts of the first match, whole match first, groups that took no part left out;
// nothing when the pattern is invalid or does not match. Matching ignores letter case.
std::optional<QStringList> captureGroups(const QString &pattern, const QString &text);
std::optional<QString> lastNonEmptyLine(const QString &output);
// The line that says what went wrong: the warning line of ssh's changed-host-key banner
// without its frame of "@" ("WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!"), else the last
// non-empty line.
std::optional<QString> evidenceLine(const QString &output);
// A host-like text for comparison: "[", "]", blanks, line breaks and "." trimmed from both
// ends, lower-cased, so "[::1]" matches "::1" and "Example.org." matches "example.org".
QString comparableHost(const QString &text);
// The output split at every line-break character.
QStringList splitLines(const QString &output);

}  // namespace SSHRouteDiagnosticAnalyzer
