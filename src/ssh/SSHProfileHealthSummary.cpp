/*
 * Builds a multi-line text from two lists: a headline chosen by which lists hold anything, then
 * summaries of the first few entries.
 */
#include "ssh/SSHProfileHealthSummary.h"

#include "platform/L10n.h"

namespace {

constexpr qsizetype listedFindings = 3;

}  // namespace

QString SSHProfileHealthSummary::localizedDescription() const
{
    QStringList lines;
    if (!preflightIssues.isEmpty() && !securityWarnings.isEmpty())
        lines << L10n::format("ssh.health.summary.mixed", preflightIssueCount(), securityWarningCount());
    else if (!preflightIssues.isEmpty())
        lines << L10n::format("ssh.health.summary.preflight", preflightIssueCount());
    else if (!securityWarnings.isEmpty())
        lines << L10n::format("ssh.health.summary.security", securityWarningCount());
    else
        lines << L10n::string("ssh.health.summary.clean");
    // first(n) requires n to be within the list's size, hence std::min. The limit applies to each
    // list alone: five issues and two warnings give a headline counting 5 and 2, then three issue
    // and two warning summaries.
    for (const SSHProfilePreflightIssue &issue : preflightIssues.first(std::min(listedFindings, preflightIssueCount())))
        lines << issue.localizedSummary();
    for (const SSHProfileSecurityWarningKind warning :
         securityWarnings.first(std::min(listedFindings, securityWarningCount())))
        lines << localizedSummary(warning);
    return lines.join(QLatin1Char('\n'));
}
