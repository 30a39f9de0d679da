#pragma once

#include "sidebar/views/SidebarCountBadge.h"

#include <optional>

// The teal badge with the number of a profile's port forwards; its help lists one forward
// per line. A profile without forwards gets no badge.
namespace SSHProfilePortForwardBadge {

std::optional<SidebarCountBadge> make(qsizetype count, const QString &summary);
QColor tealColor();

}  // namespace SSHProfilePortForwardBadge
