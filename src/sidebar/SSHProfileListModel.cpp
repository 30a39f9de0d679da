#include "sidebar/SSHProfileListModel.h"

#include "platform/L10n.h"
#include "ssh/SSHConnectionStore.h"

#include <QCollator>

#include <algorithm>

namespace {

int localizedCompare(const QString &a, const QString &b)
{
    static const QCollator collator = [] {
        QCollator made;
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator.compare(a, b);
}

QString idText(const SSHConnectionProfile &profile) { return profile.id.toString(QUuid::WithoutBraces).toUpper(); }

}  // namespace

SSHProfileListModel::SSHProfileListModel(SSHConnectionStore &store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(&store)
{
    connect(&store, &SSHConnectionStore::profilesChanged, this, &SSHProfileListModel::rebuild);
    rebuild();
}

void SSHProfileListModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    rebuild();
}

void SSHProfileListModel::setSelectedTag(const std::optional<QString> &tag)
{
    if (tag == m_selectedTag)
        return;
    m_selectedTag = tag;
    rebuild();
}

void SSHProfileListModel::toggleGroup(const QString &groupID)
{
    if (!m_collapsedGroups.remove(groupID))
        m_collapsedGroups.insert(groupID);
    rebuild();
}

void SSHProfileListModel::expandAll()
{
    m_collapsedGroups.clear();
    rebuild();
}

void SSHProfileListModel::collapseAll()
{
    for (const SSHProfileListGroup &group : std::as_const(m_groups))
        m_collapsedGroups.insert(group.id);
    rebuild();
}

bool SSHProfileListModel::storeIsEmpty() const { return !m_store || m_store->profiles().isEmpty(); }

bool SSHProfileListModel::nameLess(const SSHConnectionProfile &a, const SSHConnectionProfile &b)
{
    if (const int byName = localizedCompare(a.displayName(), b.displayName()))
        return byName < 0;
    if (const int byDestination = localizedCompare(a.destination(), b.destination()))
        return byDestination < 0;
    return idText(a) < idText(b);
}

bool SSHProfileListModel::recencyLess(const SSHConnectionProfile &a, const SSHConnectionProfile &b)
{
    // A profile never connected counts as connected at the earliest possible time.
    if (a.lastConnectedAt.has_value() != b.lastConnectedAt.has_value())
        return a.lastConnectedAt.has_value();
    if (a.lastConnectedAt && *a.lastConnectedAt != *b.lastConnectedAt)
        return *a.lastConnectedAt > *b.lastConnectedAt;
    if (a.connectionOpenCount != b.connectionOpenCount)
        return a.connectionOpenCount > b.connectionOpenCount;
    return localizedCompare(a.displayName(), b.displayName()) < 0;
}

QList<SSHProfileListGroup> SSHProfileListModel::profileGroups(const QList<SSHConnectionProfile> &filtered)
{
    QList<SSHConnectionProfile> favorites;
    QList<SSHConnectionProfile> recent;
    for (const SSHConnectionProfile &profile : filtered) {
        if (profile.isFavorite)
            favorites.append(profile);
        else if (profile.lastConnectedAt)
            recent.append(profile);
    }
    std::stable_sort(favorites.begin(), favorites.end(), nameLess);
    std::stable_sort(recent.begin(), recent.end(), recencyLess);
    if (recent.size() > recentLimit)
        recent.resize(recentLimit);

    QSet<QUuid> placed;
    for (const QList<SSHConnectionProfile> *list : {&favorites, &recent})
        for (const SSHConnectionProfile &profile : *list)
            placed.insert(profile.id);
    QList<SSHProfileListGroup> named;
    for (const SSHConnectionProfile &profile : filtered) {
        if (placed.contains(profile.id))
            continue;
        const QString name = profile.groupDisplayName();
        auto group = std::find_if(named.begin(), named.end(),
                                  [&name](const SSHProfileListGroup &candidate) { return candidate.name == name; });
        if (group == named.end()) {
            named.append({QString::fromLatin1(SSHProfileListGroup::namedPrefix) + name, name, {}});
            group = named.end() - 1;
        }
        group->profiles.append(profile);
    }
    for (SSHProfileListGroup &group : named)
        std::stable_sort(group.profiles.begin(), group.profiles.end(), nameLess);
    const QString ungrouped = L10n::string(QStringLiteral("ssh.group.ungrouped"));
    std::stable_sort(named.begin(), named.end(), [&ungrouped](const SSHProfileListGroup &a, const SSHProfileListGroup &b) {
        const bool aLast = a.name == ungrouped;
        const bool bLast = b.name == ungrouped;
        if (aLast != bLast)
            return bLast;
        return localizedCompare(a.name, b.name) < 0;
    });

    QList<SSHProfileListGroup> groups;
    if (!favorites.isEmpty())
        groups.append({QString::fromLatin1(SSHProfileListGroup::favoritesID),
                       L10n::string(QStringLiteral("ssh.group.favorites")), favorites});
    if (!recent.isEmpty())
        groups.append({QString::fromLatin1(SSHProfileListGroup::recentID), L10n::string(QStringLiteral("ssh.group.recent")),
                       recent});
    return groups + named;
}

QStringList SSHProfileListModel::availableTags(const QList<SSHConnectionProfile> &profiles)
{
    QStringList tags;
    QSet<QString> seen;
    for (const SSHConnectionProfile &profile : profiles) {
        for (const QString &tag : profile.tags) {
            if (seen.contains(tag.toLower()))
                continue;
            seen.insert(tag.toLower());
            tags.append(tag);
        }
    }
    std::stable_sort(tags.begin(), tags.end(),
                     [](const QString &a, const QString &b) { return localizedCompare(a, b) < 0; });
    return tags;
}

void SSHProfileListModel::rebuild()
{
    beginResetModel();
    const QList<SSHConnectionProfile> stored = m_store ? m_store->profiles() : QList<SSHConnectionProfile>();
    m_tags = availableTags(stored);
    // A chosen tag that no profile carries any more has no chip left to clear it by: it goes,
    // and every profile shows again. One still carried takes the spelling its chip shows.
    if (m_selectedTag) {
        const auto chip = std::find_if(m_tags.cbegin(), m_tags.cend(), [this](const QString &tag) {
            return tag.compare(*m_selectedTag, Qt::CaseInsensitive) == 0;
        });
        m_selectedTag = chip == m_tags.cend() ? std::nullopt : std::optional<QString>(*chip);
    }
    m_filtered.clear();
    for (const SSHConnectionProfile &profile : stored) {
        if (profile.matches(m_searchText, m_selectedTag))
            m_filtered.append(profile);
    }
    m_groups = profileGroups(m_filtered);
    m_rows.clear();
    const bool headers = showsGroupHeaders();
    for (const SSHProfileListGroup &group : std::as_const(m_groups)) {
        // A lone group has no header to open it by, so it is never hidden.
        const bool collapsed = headers && m_collapsedGroups.contains(group.id);
        if (headers)
            m_rows.append({RowKind::groupHeader, group.id, group.name, group.profiles.size(), collapsed, std::nullopt});
        if (collapsed)
            continue;
        for (const SSHConnectionProfile &profile : group.profiles)
            m_rows.append({RowKind::profile, group.id, group.name, group.profiles.size(), false, profile});
    }
    endResetModel();
    emit listChanged();
}

int SSHProfileListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant SSHProfileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return row.profile ? row.profile->displayName() : row.groupName;
    case KindRole: return int(row.kind);
    case GroupIDRole: return row.groupID;
    case ProfileIDRole: return row.profile ? QVariant(row.profile->id) : QVariant();
    case GroupSizeRole: return QVariant::fromValue(row.groupSize);
    case CollapsedRole: return row.groupCollapsed;
    default: return {};
    }
}

QHash<int, QByteArray> SSHProfileListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(KindRole, "kind");
    names.insert(GroupIDRole, "groupID");
    names.insert(ProfileIDRole, "profileID");
    names.insert(GroupSizeRole, "groupSize");
    names.insert(CollapsedRole, "collapsed");
    return names;
}
