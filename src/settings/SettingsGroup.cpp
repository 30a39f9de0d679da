/*
 * Turns a sidebar group into its raw name, its title key and its ordered pages, and narrows those
 * pages by a search text. The page search builds on the other functions: it compares the text with
 * the localized group title first, then with the titles of the pages that tabs() returns.
 * SettingsNavigation walks allCases() and calls visibleTabs() for each group.
 */
#include "settings/SettingsGroup.h"

#include "platform/L10n.h"

namespace {

bool localizedTitleContains(const QString &key, const QString &text)
{
    return L10n::string(key).contains(text, Qt::CaseInsensitive);
}

}  // namespace

QString rawValue(SettingsGroup group)
{
    // There is no default branch; a value outside the enumerators falls through to the empty
    // string below.
    switch (group) {
    case SettingsGroup::appearance: return QStringLiteral("appearance");
    case SettingsGroup::terminal: return QStringLiteral("terminal");
    case SettingsGroup::connections: return QStringLiteral("connections");
    case SettingsGroup::notifications: return QStringLiteral("notifications");
    case SettingsGroup::intelligence: return QStringLiteral("intelligence");
    case SettingsGroup::automation: return QStringLiteral("automation");
    }
    return {};
}

QString titleKey(SettingsGroup group) { return QStringLiteral("settings.group.") + rawValue(group); }

QList<SettingsTab> tabs(SettingsGroup group)
{
    switch (group) {
    case SettingsGroup::appearance:
        return {SettingsTab::appearance, SettingsTab::appIcon, SettingsTab::typography, SettingsTab::glass,
                SettingsTab::floatingPanel};
    case SettingsGroup::terminal: return {SettingsTab::behavior};
    case SettingsGroup::connections: return {SettingsTab::profiles};
    case SettingsGroup::notifications: return {SettingsTab::notifications};
    case SettingsGroup::intelligence: return {SettingsTab::ai};
    case SettingsGroup::automation: return {SettingsTab::tools};
    }
    return {};
}

QList<SettingsTab> visibleTabs(SettingsGroup group, const QString &searchText)
{
    const QString text = searchText.trimmed();
    // The group title is tested before the pages, so a hit there keeps even pages whose own titles
    // lack the text.
    if (text.isEmpty() || localizedTitleContains(titleKey(group), text))
        return tabs(group);
    QList<SettingsTab> matching;
    for (const SettingsTab tab : tabs(group)) {
        if (localizedTitleContains(titleKey(tab), text))
            matching.append(tab);
    }
    return matching;
}

template <>
QList<SettingsGroup> allCases<SettingsGroup>()
{
    // This order is the order of the sidebar sections, because SettingsNavigation::sections()
    // follows it.
    return {SettingsGroup::appearance,    SettingsGroup::terminal,     SettingsGroup::connections,
            SettingsGroup::notifications, SettingsGroup::intelligence, SettingsGroup::automation};
}
