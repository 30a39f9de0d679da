#include "sidebar/views/SSHProfilePortForwardBadge.h"

SSHProfilePortForwardBadge::SSHProfilePortForwardBadge(qsizetype count, const QString &summary, QWidget *parent)
    : SidebarCountBadge(count, QStringLiteral("arrow.left.arrow.right"), tealColor(), summary, parent)
{
}

SSHProfilePortForwardBadge *SSHProfilePortForwardBadge::make(qsizetype count, const QString &summary)
{
    return count >= 1 ? new SSHProfilePortForwardBadge(count, summary) : nullptr;
}

QColor SSHProfilePortForwardBadge::tealColor() { return {0x30, 0xb0, 0xc7}; }
