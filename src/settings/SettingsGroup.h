#pragma once

#include "platform/RawValue.h"
#include "settings/SettingsTab.h"

// The six sidebar groups of the settings pages.
enum class SettingsGroup { appearance, terminal, connections, notifications, intelligence, automation };

QString rawValue(SettingsGroup group);
// "settings.group." followed by the raw value.
QString titleKey(SettingsGroup group);
// The group's pages in order; every page belongs to exactly one group.
QList<SettingsTab> tabs(SettingsGroup group);
// The pages the sidebar lists for a search text: all of them for a blank text or one the
// group's localized title contains, else those whose localized title contains it (letter
// case ignored, the text trimmed).
QList<SettingsTab> visibleTabs(SettingsGroup group, const QString &searchText);

template <>
QList<SettingsGroup> allCases<SettingsGroup>();
