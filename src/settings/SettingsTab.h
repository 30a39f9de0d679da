#pragma once

#include "platform/RawValue.h"

// The pages of the settings window, in the order the sidebar lists them.
enum class SettingsTab { appearance, appIcon, typography, glass, floatingPanel, behavior, profiles, notifications, ai, tools };

QString rawValue(SettingsTab tab);
// The page's localization key ("settings.tab.appearance") and the symbol of its sidebar row.
QString titleKey(SettingsTab tab);
QString symbolName(SettingsTab tab);

template <>
QList<SettingsTab> allCases<SettingsTab>();
