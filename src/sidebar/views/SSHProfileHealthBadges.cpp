#include "sidebar/views/SSHProfileHealthBadges.h"

#include "sidebar/views/SidebarCountBadge.h"

#include <QHBoxLayout>

SSHProfileHealthBadges::SSHProfileHealthBadges(const SSHProfileHealthSummary &summary, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const QString help = summary.localizedDescription();
    if (summary.preflightIssueCount() >= 1) {
        m_preflight = new SidebarCountBadge(summary.preflightIssueCount(), QStringLiteral("checklist.unchecked"),
                                            preflightColor(), help);
        row->addWidget(m_preflight);
    }
    if (summary.securityWarningCount() >= 1) {
        m_security = new SidebarCountBadge(summary.securityWarningCount(), QStringLiteral("exclamationmark.triangle.fill"),
                                           securityColor(), help);
        row->addWidget(m_security);
    }
    setVisible(m_preflight || m_security);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor SSHProfileHealthBadges::preflightColor() { return {0x0a, 0x84, 0xff}; }

QColor SSHProfileHealthBadges::securityColor() { return {0xff, 0x9f, 0x0a}; }
