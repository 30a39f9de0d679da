/*
 * Turns a health summary into at most two badges. The constructor decides both from the counts and
 * keeps no summary, so changed findings need a new object; badges() only gathers those present.
 */
#include "sidebar/views/SSHProfileHealthBadges.h"

SSHProfileHealthBadges::SSHProfileHealthBadges(const SSHProfileHealthSummary &summary)
{
    const QString help = summary.localizedDescription();
    if (summary.preflightIssueCount() >= 1)
        m_preflight = SidebarCountBadge{summary.preflightIssueCount(), QStringLiteral("checklist.unchecked"), preflightColor(), help};
    if (summary.securityWarningCount() >= 1)
        m_security = SidebarCountBadge{summary.securityWarningCount(), QStringLiteral("exclamationmark.triangle.fill"),
                                       securityColor(), help};
}

QList<SidebarCountBadge> SSHProfileHealthBadges::badges() const
{
    QList<SidebarCountBadge> shown;
    // The order of this list is the order shown: preflight before security.
    for (const std::optional<SidebarCountBadge> &badge : {m_preflight, m_security}) {
        if (badge)
            shown.append(*badge);
    }
    return shown;
}

QColor SSHProfileHealthBadges::preflightColor() { return {0x0a, 0x84, 0xff}; }

QColor SSHProfileHealthBadges::securityColor() { return {0xff, 0x9f, 0x0a}; }
