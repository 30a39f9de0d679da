#pragma once

#include "sidebar/SSHProfileListGroup.h"
#include "ssh/SSHProfileHealthSummary.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <optional>

class SSHConnectionStore;

// The sidebar's SSH profile list: the store's profiles that pass the search text and the tag
// filter, in groups (favourites, the five most recently used, then one group per group name
// with the ungrouped ones last), as rows: a header per group while there are two groups or
// more, and the profiles of every group that is not collapsed. It also knows the tags to offer
// as filters.
//
// Made for tens of thousands of profiles: the order by name comes with the store's list and
// the searchable texts are made once per profile (a slice at a time while the
// window is idle), so a key typed into the search or a group opened costs a pass over the
// list and nothing more.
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
        // Profile rows only; the store's own profile, valid until the next change of the rows.
        const SSHConnectionProfile *profile = nullptr;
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
    bool storeIsEmpty() const { return stored().isEmpty(); }
    // The profiles that pass the filters, in the store's order.
    QList<SSHConnectionProfile> filteredProfiles() const;
    bool hasFilteredProfiles() const { return m_filteredCount > 0; }
    QList<SSHProfileListGroup> groups() const;
    bool showsGroupHeaders() const { return m_groups.size() >= 2; }
    // The tags of all stored profiles (not only the filtered ones), each once, sorted.
    const QStringList &availableTags() const { return m_tags; }
    const QList<Row> &rows() const { return m_rows; }
    // The findings of a row's profile; they look at the files the profile names, so they are
    // found once per change of the store, for the rows that are drawn.
    SSHProfileHealthSummary healthSummary(const SSHConnectionProfile &profile) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The grouping itself, for any filtered list.
    static QList<SSHProfileListGroup> profileGroups(const QList<SSHConnectionProfile> &filtered);
    // Raw tags of the profiles, case-insensitive duplicates dropped (the first form wins), sorted.
    static QStringList availableTags(const QList<SSHConnectionProfile> &profiles);
    // The positions of the profiles by name (display name, then destination, then the
    // identifier's text).
    static QList<qsizetype> nameOrder(const QList<SSHConnectionProfile> &profiles);
    // By recency: latest first, then the more often opened, then by display name.
    static bool recencyLess(const SSHConnectionProfile &a, const SSHConnectionProfile &b);

    // What a profile's row shows beside its name: the status symbol ("star.fill" for a
    // favourite, "clock" for one used before, else empty), the route symbol, the tags as
    // "#tag" words, and the row's help (display name, route or destination, recent use,
    // capabilities, findings and forwards, the empty ones left out).
    static QString statusSymbol(const SSHConnectionProfile &profile);
    static QString routeSymbol(const SSHConnectionProfile &profile);
    static QString tagsText(const SSHConnectionProfile &profile);
    static QString tooltip(const SSHConnectionProfile &profile);

signals:
    // After every rebuild (the rows are reset too).
    void listChanged();

private:
    struct Group {
        QString id;
        QString name;
        QList<const SSHConnectionProfile *> members;
    };
    // Groups of profiles given in name order.
    static QList<Group> groupsOf(const QList<const SSHConnectionProfile *> &inNameOrder);

    // Resets the rows around a change of what they show.
    template <typename Change>
    void change(Change apply);
    const QList<SSHConnectionProfile> &stored() const;
    void takeStore();
    void takeStoredProfiles();
    // After a profile was only marked (favourite, recent use): its name, tags and place are
    // as they were, so only its own texts are made again and the groups laid anew.
    void takeMarkedProfile(qsizetype index);
    void refilter();
    void layRows();
    // Makes the searchable texts of the stored profiles up to `end`.
    void makeHaystacks(qsizetype end);

    QPointer<SSHConnectionStore> m_store;
    QString m_searchText;
    std::optional<QString> m_selectedTag;
    QSet<QString> m_collapsedGroups;
    // The order by name of the store's profiles as last taken, and their searchable texts
    // (made on the first search after the store changed). The rows point into the store's
    // own list: a copy would make every change of one profile copy all of them.
    QList<qsizetype> m_nameOrder;
    QList<QString> m_haystacks;
    // Makes the searchable texts a slice at a time while nothing else runs, so the first key
    // typed after the store changed finds them made.
    QTimer m_haystackMaker;
    QStringList m_tags;
    QList<Group> m_groups;
    qsizetype m_filteredCount = 0;
    QList<Row> m_rows;
    // The profile the store is about to report as only marked, else -1.
    qsizetype m_markedIndex = -1;
    mutable QHash<QUuid, SSHProfileHealthSummary> m_health;
};
