#pragma once

#include "sidebar/views/SidebarCountBadge.h"
#include "ssh/SSHProfileHealthSummary.h"

#include <QList>

#include <optional>

// A profile's findings at a glance: a blue badge with the number of preflight issues and an
// orange one with the number of security warnings, each only when there is something to
// count; both carry the whole health description as help. Without findings there is none.
class SSHProfileHealthBadges
{
public:
    explicit SSHProfileHealthBadges(const SSHProfileHealthSummary &summary);

    const std::optional<SidebarCountBadge> &preflightBadge() const { return m_preflight; }
    const std::optional<SidebarCountBadge> &securityBadge() const { return m_security; }
    // Those shown, in their order.
    QList<SidebarCountBadge> badges() const;

    static QColor preflightColor();
    static QColor securityColor();

private:
    std::optional<SidebarCountBadge> m_preflight;
    std::optional<SidebarCountBadge> m_security;
};
