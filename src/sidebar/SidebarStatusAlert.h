#pragma once

#include "sidebar/SidebarAlertTone.h"

#include <QString>

// One notice of a sidebar section: its text, already localized, and its tone.
struct SidebarStatusAlert {
    QString message;
    SidebarAlertTone tone = SidebarAlertTone::info;

    bool operator==(const SidebarStatusAlert &) const = default;
};
