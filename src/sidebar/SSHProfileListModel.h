#pragma once

#include "sidebar/SSHProfileListGroup.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>

#include <optional>

class SSHConnectionStore;

// The sidebar's SSH profile list: the store's profiles that pass the search text and the tag
// filter, in groups (favourites, the five most recently used, then one group per group name
// with the ungrouped ones last), as rows: a header per group while there are two groups or
// more, and the profiles of every group that is not collapsed. It also knows the tags to offer
// as filters. Everything is rebuilt from the store whenever the store or a filter changes.
class SSHProfileListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int recentLimit = 5;

    enum class RowKind { groupHeader, profile };
    struct Row {
        RowKind kind = RowKind::profile;
        QString groupID;
        QString groupName;
        qsizetype groupSize = 0;
        bool groupCollapsed = false;
        std::optional<SSHConnectionProfile> profile;  // profile rows only
    };
    enum Role { KindRole = Qt::UserRole + 1, GroupIDRole, ProfileIDRole, GroupSizeRole, CollapsedRole };

    explicit SSHProfileListModel(SSHConnectionStore &store, QObject *parent = nullptr);

    // Filters and collapsed groups (the view's state, kept here so it tests without widgets).
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    std::optional<QString> selectedTag() const { return m_selectedTag; }
    void setSelectedTag(const std::optional<QString> &tag);
    const QSet<QString> &collapsedGroups() const { return m_collapsedGroups; }
    void toggleGroup(const QString &groupID);
    void expandAll();
    // Collapses every group now shown.
    void collapseAll();

    // What the list shows.
    bool storeIsEmpty() const;
    const QList<SSHConnectionProfile> &filteredProfiles() const { return m_filtered; }
    const QList<SSHProfileListGroup> &groups() const { return m_groups; }
    bool showsGroupHeaders() const { return m_groups.size() >= 2; }
    // The tags of all stored profiles (not only the filtered ones), each once, sorted.
    const QStringList &availableTags() const { return m_tags; }
    const QList<Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The grouping itself, for any filtered list.
    static QList<SSHProfileListGroup> profileGroups(const QList<SSHConnectionProfile> &filtered);
    // Raw tags of the profiles, case-insensitive duplicates dropped (the first form wins), sorted.
    static QStringList availableTags(const QList<SSHConnectionProfile> &profiles);
    // The orders: by name (then destination, then identifier text); by recency (latest first,
    // then the more often opened, then by name).
    static bool nameLess(const SSHConnectionProfile &a, const SSHConnectionProfile &b);
    static bool recencyLess(const SSHConnectionProfile &a, const SSHConnectionProfile &b);

signals:
    // After every rebuild (the rows are reset too).
    void listChanged();

private:
    void rebuild();

    QPointer<SSHConnectionStore> m_store;
    QString m_searchText;
    std::optional<QString> m_selectedTag;
    QSet<QString> m_collapsedGroups;
    QList<SSHConnectionProfile> m_filtered;
    QList<SSHProfileListGroup> m_groups;
    QStringList m_tags;
    QList<Row> m_rows;
};
