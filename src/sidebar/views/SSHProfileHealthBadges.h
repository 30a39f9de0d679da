#pragma once

#include "ssh/SSHProfileHealthSummary.h"

#include <QWidget>

class SidebarCountBadge;

// A profile's findings at a glance: a blue badge with the number of preflight issues and an
// orange one with the number of security warnings, each only when there is something to
// count; both carry the whole health description as help. Empty, it takes no room.
class SSHProfileHealthBadges : public QWidget
{
    Q_OBJECT

public:
    explicit SSHProfileHealthBadges(const SSHProfileHealthSummary &summary, QWidget *parent = nullptr);

    SidebarCountBadge *preflightBadge() const { return m_preflight; }
    SidebarCountBadge *securityBadge() const { return m_security; }

    static QColor preflightColor();
    static QColor securityColor();

private:
    SidebarCountBadge *m_preflight = nullptr;
    SidebarCountBadge *m_security = nullptr;
};
