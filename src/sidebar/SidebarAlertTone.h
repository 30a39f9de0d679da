#pragma once

#include <QColor>
#include <QString>

// The tone of a sidebar notice: how it is coloured and which symbol leads it. The colours are
// fixed; they do not follow the skin.
enum class SidebarAlertTone { info, success, warning, error };

namespace SidebarAlertTones {

QColor color(SidebarAlertTone tone);
QString symbolName(SidebarAlertTone tone);

}  // namespace SidebarAlertTones
