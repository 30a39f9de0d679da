/*
 * Keeps the selected page and the search text, and derives the listed pages from them on demand
 * instead of caching them. A new search text is stored and announced, and then the selection is
 * repaired against the fresh list.
 */
#include "settings/SettingsNavigation.h"

// value(0, ...) falls back to the appearance page when the offered list is empty. It reads the
// member because the parameter has already been moved from.
SettingsNavigation::SettingsNavigation(QList<SettingsTab> offeredTabs, QObject *parent)
    : QObject(parent)
    , m_offeredTabs(std::move(offeredTabs))
    , m_selectedTab(m_offeredTabs.value(0, SettingsTab::appearance))
{
}

void SettingsNavigation::setSelectedTab(SettingsTab tab)
{
    // Only the offered pages are checked, not the search, so a page the search hides can still be
    // selected.
    if (tab == m_selectedTab || !m_offeredTabs.contains(tab))
        return;
    m_selectedTab = tab;
    emit selectedTabChanged(tab);
}

void SettingsNavigation::setSearchQuery(const QString &query)
{
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    emit searchQueryChanged(query);
    // Runs after the signal, so listeners of searchQueryChanged may still see the old selection.
    ensureSelectionVisible();
}

QList<SettingsNavigation::Section> SettingsNavigation::sections() const
{
    QList<Section> result;
    for (const SettingsGroup group : allCases<SettingsGroup>()) {
        QList<SettingsTab> listed;
        for (const SettingsTab tab : visibleTabs(group, m_searchQuery)) {
            if (m_offeredTabs.contains(tab))
                listed.append(tab);
        }
        if (!listed.isEmpty())
            result.append({group, listed});
    }
    return result;
}

QList<SettingsTab> SettingsNavigation::listedTabs() const
{
    QList<SettingsTab> listed;
    for (const Section &section : sections())
        listed.append(section.tabs);
    return listed;
}

void SettingsNavigation::ensureSelectionVisible()
{
    const QList<SettingsTab> listed = listedTabs();
    if (listed.isEmpty() || listed.contains(m_selectedTab))
        return;
    setSelectedTab(listed.first());
}
