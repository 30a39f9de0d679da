/*
 * Gives each settings page its raw name, its localization key, its sidebar symbol name and its
 * place in the full list. The functions are plain lookups without shared state, so a new page
 * needs an entry in each of them and in tabs() of a SettingsGroup. Without that last entry the
 * page would never be listed.
 */
#include "settings/SettingsTab.h"

#include "platform/L10n.h"

QString rawValue(SettingsTab tab)
{
    // Covers each enumerator without a default branch; any other value gives an empty string, as
    // in the two lookups below.
    switch (tab) {
    case SettingsTab::appearance: return QStringLiteral("appearance");
    case SettingsTab::appIcon: return QStringLiteral("appIcon");
    case SettingsTab::typography: return QStringLiteral("typography");
    case SettingsTab::glass: return QStringLiteral("glass");
    case SettingsTab::floatingPanel: return QStringLiteral("floatingPanel");
    case SettingsTab::behavior: return QStringLiteral("behavior");
    case SettingsTab::profiles: return QStringLiteral("profiles");
    case SettingsTab::notifications: return QStringLiteral("notifications");
    case SettingsTab::ai: return QStringLiteral("ai");
    case SettingsTab::tools: return QStringLiteral("tools");
    }
    return {};
}

// The keys are written out in full because they can't be built from the raw value, as the group
// keys are: appIcon has the raw value "appIcon" but the key "settings.tab.app_icon", and
// floatingPanel likewise becomes "floating_panel".
QString titleKey(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::appearance: return QString::fromLatin1(L10n::key("settings.tab.appearance"));
    case SettingsTab::appIcon: return QString::fromLatin1(L10n::key("settings.tab.app_icon"));
    case SettingsTab::typography: return QString::fromLatin1(L10n::key("settings.tab.typography"));
    case SettingsTab::glass: return QString::fromLatin1(L10n::key("settings.tab.glass"));
    case SettingsTab::floatingPanel: return QString::fromLatin1(L10n::key("settings.tab.floating_panel"));
    case SettingsTab::behavior: return QString::fromLatin1(L10n::key("settings.tab.behavior"));
    case SettingsTab::profiles: return QString::fromLatin1(L10n::key("settings.tab.profiles"));
    case SettingsTab::notifications: return QString::fromLatin1(L10n::key("settings.tab.notifications"));
    case SettingsTab::ai: return QString::fromLatin1(L10n::key("settings.tab.ai"));
    case SettingsTab::tools: return QString::fromLatin1(L10n::key("settings.tab.tools"));
    }
    return {};
}

QString symbolName(SettingsTab tab)
{
    // These are symbol names, not localized text; "app" is also the symbol that AppIconChoiceView
    // draws when an icon's picture is missing.
    switch (tab) {
    case SettingsTab::appearance: return QStringLiteral("paintpalette");
    case SettingsTab::appIcon: return QStringLiteral("app");
    case SettingsTab::typography: return QStringLiteral("textformat");
    case SettingsTab::glass: return QStringLiteral("square.on.square.dashed");
    case SettingsTab::floatingPanel: return QStringLiteral("macwindow.on.rectangle");
    case SettingsTab::behavior: return QStringLiteral("keyboard");
    case SettingsTab::profiles: return QStringLiteral("person.crop.rectangle.stack");
    case SettingsTab::notifications: return QStringLiteral("bell.badge");
    case SettingsTab::ai: return QStringLiteral("sparkles");
    case SettingsTab::tools: return QStringLiteral("hammer");
    }
    return {};
}

template <>
QList<SettingsTab> allCases<SettingsTab>()
{
    // The order matches the enum declaration and also the pages of all groups joined in group
    // order, from appearance to tools. Keep the three in step when adding or moving a page.
    return {SettingsTab::appearance, SettingsTab::appIcon,  SettingsTab::typography,   SettingsTab::glass,
            SettingsTab::floatingPanel, SettingsTab::behavior, SettingsTab::profiles, SettingsTab::notifications,
            SettingsTab::ai,         SettingsTab::tools};
}
