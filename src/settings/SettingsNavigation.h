#pragma once

#include "settings/SettingsGroup.h"

#include <QList>
#include <QObject>

// Which settings page is selected and the search text that filters the page list. Only the
// pages the window offers are listed (a page whose feature is not built yet is not offered).
// Every change of the search text repairs the selection: when the selected page is no longer
// listed, the first listed page is selected; a search that lists nothing leaves it alone.
class SettingsNavigation : public QObject
{
    Q_OBJECT

public:
    struct Section {
        SettingsGroup group;
        QList<SettingsTab> tabs;
        bool operator==(const Section &) const = default;
    };

    explicit SettingsNavigation(QList<SettingsTab> offeredTabs, QObject *parent = nullptr);

    QList<SettingsTab> offeredTabs() const { return m_offeredTabs; }
    SettingsTab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(SettingsTab tab);
    QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &query);

    // The groups to list for the current search, each with its listed pages; groups
    // without a listed page are left out.
    QList<Section> sections() const;
    // The listed pages in group order.
    QList<SettingsTab> listedTabs() const;

signals:
    void selectedTabChanged(SettingsTab tab);
    void searchQueryChanged(const QString &query);

private:
    void ensureSelectionVisible();

    QList<SettingsTab> m_offeredTabs;
    SettingsTab m_selectedTab;
    QString m_searchQuery;
};
