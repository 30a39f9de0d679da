/*
 * Maps each notice tone to its fixed colour and its symbol name through two parallel switches.
 */
#include "sidebar/SidebarAlertTone.h"

namespace SidebarAlertTones {

QColor color(SidebarAlertTone tone)
{
    switch (tone) {
    case SidebarAlertTone::info: return QColor::fromRgbF(0.20f, 0.49f, 0.82f);
    case SidebarAlertTone::success: return QColor::fromRgbF(0.18f, 0.56f, 0.34f);
    case SidebarAlertTone::warning: return QColor::fromRgbF(0.78f, 0.50f, 0.12f);
    case SidebarAlertTone::error: return QColor::fromRgbF(0.78f, 0.22f, 0.22f);
    }
    // Reached only by a value outside the enumerators, which gets an invalid colour. With no
    // default case, compilers can warn when a new tone is not handled here.
    return {};
}

QString symbolName(SidebarAlertTone tone)
{
    switch (tone) {
    case SidebarAlertTone::info: return QStringLiteral("info.circle.fill");
    case SidebarAlertTone::success: return QStringLiteral("checkmark.circle.fill");
    case SidebarAlertTone::warning: return QStringLiteral("exclamationmark.triangle.fill");
    case SidebarAlertTone::error: return QStringLiteral("xmark.octagon.fill");
    }
    return {};
}

}  // namespace SidebarAlertTones
