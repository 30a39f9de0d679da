/*
 * Makes the port forward badge from a count and its help text, or nothing for a count below one.
 */
#include "sidebar/views/SSHProfilePortForwardBadge.h"

namespace SSHProfilePortForwardBadge {

std::optional<SidebarCountBadge> make(qsizetype count, const QString &summary)
{
    if (count < 1)
        return std::nullopt;
    return SidebarCountBadge{count, QStringLiteral("arrow.left.arrow.right"), tealColor(), summary};
}

QColor tealColor() { return {0x30, 0xb0, 0xc7}; }

}  // namespace SSHProfilePortForwardBadge
