/*
 * Presents the store's profiles as a flat list of group headers and profile rows, filtered by
 * search words and one tag. Changes go through change(), which resets the model around the
 * caller's edit and then calls layRows(). When the filter or the profiles change, the edit ends in
 * refilter(), which walks the name order and has groupsOf() group the matches. Groups and rows
 * hold pointers into the store's list, so both must be rebuilt whenever that list changes. Search
 * texts and health summaries are cached and have to be dropped with the profile data they came
 * from.
 */
#include "sidebar/SSHProfileListModel.h"

#include "platform/L10n.h"
#include "platform/LocalizedTextOrder.h"
#include "ssh/SSHConnectionStore.h"

#include <QCollator>

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

namespace {

// Searchable texts made per turn of the event loop: a few milliseconds' work.
constexpr qsizetype haystackSlice = 2000;

}  // namespace

SSHProfileListModel::SSHProfileListModel(SSHConnectionStore &store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(&store)
{
    // An interval of 0 fires once per turn of the event loop, which leaves room for other events
    // between slices. With 5000 profiles the texts grow to 2000, 4000 and 5000, and then the timer
    // stops.
    m_haystackMaker.setInterval(0);
    connect(&m_haystackMaker, &QTimer::timeout, this, [this] {
        makeHaystacks(std::min(stored().size(), m_haystacks.size() + haystackSlice));
        if (m_haystacks.size() == stored().size())
            m_haystackMaker.stop();
    });
    // The mark has to arrive before profilesChanged, which reads the index kept here to learn that
    // a single profile changed.
    connect(&store, &SSHConnectionStore::profileMarked, this, [this](qsizetype index) { m_markedIndex = index; });
    connect(&store, &SSHConnectionStore::profilesChanged, this, [this] {
        // Used once: a later change without a mark takes the whole store again.
        const qsizetype marked = std::exchange(m_markedIndex, -1);
        // The short path needs an order that still fits. A different count means profiles came or
        // went, so everything is taken anew.
        if (marked >= 0 && marked < m_nameOrder.size() && m_nameOrder.size() == stored().size())
            takeMarkedProfile(marked);
        else
            takeStore();
    });
    // The rows point into the store's list: they go with it.
    connect(&store, &QObject::destroyed, this, [this] {
        // Cleared first, so that takeStore() sees the empty list from stored() and does not reach
        // into the dying store.
        m_store = nullptr;
        takeStore();
    });
    takeStore();
}

const QList<SSHConnectionProfile> &SSHProfileListModel::stored() const
{
    static const QList<SSHConnectionProfile> none;
    return m_store ? m_store->profiles() : none;
}

void SSHProfileListModel::makeHaystacks(qsizetype end)
{
    const QList<SSHConnectionProfile> &profiles = stored();
    m_haystacks.reserve(profiles.size());
    // Continues where the last call stopped, so entry i stays the text of stored profile i and no
    // text is made twice. end must not exceed the number of profiles.
    for (qsizetype index = m_haystacks.size(); index < end; ++index)
        m_haystacks.append(profiles.at(index).searchHaystack());
}

template <typename Change>
void SSHProfileListModel::change(Change apply)
{
    // The rows point into the profiles taken from the store: the views let go of them before
    // anything changes.
    beginResetModel();
    apply();
    // Runs after every edit, so a change to the collapsed groups alone needs no refilter().
    // listChanged follows the reset, when the new rows can be read.
    layRows();
    endResetModel();
    emit listChanged();
}

void SSHProfileListModel::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    change([this, &text] {
        m_searchText = text;
        refilter();
    });
}

void SSHProfileListModel::setSelectedTag(const std::optional<QString> &tag)
{
    if (tag == m_selectedTag)
        return;
    change([this, &tag] {
        m_selectedTag = tag;
        refilter();
    });
}

void SSHProfileListModel::toggleGroup(const QString &groupID)
{
    change([this, &groupID] {
        // remove() is true when the group was collapsed, and taking it out opens it. Ids are not
        // checked against m_groups, so a group hidden by the filter keeps its state until it
        // returns.
        if (!m_collapsedGroups.remove(groupID))
            m_collapsedGroups.insert(groupID);
    });
}

void SSHProfileListModel::expandAll()
{
    change([this] { m_collapsedGroups.clear(); });
}

void SSHProfileListModel::collapseAll()
{
    change([this] {
        // Adds only the groups that the current filter shows; ids already in the set stay.
        for (const Group &group : std::as_const(m_groups))
            m_collapsedGroups.insert(group.id);
    });
}

QList<SSHConnectionProfile> SSHProfileListModel::filteredProfiles() const
{
    // Every filtered profile is in exactly one group; the copy held here keeps the store's order.
    QList<const SSHConnectionProfile *> members;
    for (const Group &group : m_groups)
        members += group.members;
    // Sorting by address restores the store's order, since the pointers all lead into one
    // contiguous list: groups holding profiles 2, 5 and 0, 3 give 0, 2, 3, 5.
    std::sort(members.begin(), members.end());
    QList<SSHConnectionProfile> profiles;
    for (const SSHConnectionProfile *profile : std::as_const(members))
        profiles.append(*profile);
    return profiles;
}

QList<SSHProfileListGroup> SSHProfileListModel::groups() const
{
    QList<SSHProfileListGroup> groups;
    for (const Group &group : m_groups) {
        SSHProfileListGroup made{group.id, group.name, {}};
        for (const SSHConnectionProfile *profile : group.members)
            made.profiles.append(*profile);
        groups.append(made);
    }
    return groups;
}

SSHProfileHealthSummary SSHProfileListModel::healthSummary(const SSHConnectionProfile &profile) const
{
    // Looked up by id alone, so a changed profile would get its old summary if
    // takeStoredProfiles() or takeMarkedProfile() did not drop the entry.
    const auto known = m_health.constFind(profile.id);
    if (known != m_health.cend())
        return *known;
    return *m_health.insert(profile.id, profile.healthSummary());
}

QList<qsizetype> SSHProfileListModel::nameOrder(const QList<SSHConnectionProfile> &profiles)
{
    return SSHConnectionStore::nameOrder(profiles);
}

// True when a goes before b, that is when a is the more recent. Each rule decides only on a tie in
// the one before: connection time, open count, name. Of two profiles never connected, one opened 5
// times goes before one opened twice.
bool SSHProfileListModel::recencyLess(const SSHConnectionProfile &a, const SSHConnectionProfile &b)
{
    // A profile never connected counts as connected at the earliest possible time.
    if (a.lastConnectedAt.has_value() != b.lastConnectedAt.has_value())
        return a.lastConnectedAt.has_value();
    if (a.lastConnectedAt && *a.lastConnectedAt != *b.lastConnectedAt)
        return *a.lastConnectedAt > *b.lastConnectedAt;
    if (a.connectionOpenCount != b.connectionOpenCount)
        return a.connectionOpenCount > b.connectionOpenCount;
    return LocalizedTextOrder::collator().compare(a.displayName(), b.displayName()) < 0;
}

QList<SSHProfileListModel::Group> SSHProfileListModel::groupsOf(const QList<const SSHConnectionProfile *> &inNameOrder)
{
    QList<const SSHConnectionProfile *> favorites;
    QList<const SSHConnectionProfile *> recent;
    for (const SSHConnectionProfile *profile : inNameOrder) {
        if (profile->isFavorite)
            favorites.append(profile);
        else if (profile->lastConnectedAt)
            recent.append(profile);
    }
    const auto byRecency = [](const SSHConnectionProfile *a, const SSHConnectionProfile *b) { return recencyLess(*a, *b); };
    // Bounded by the size, as the sorted front must not reach past the end of the list.
    const qsizetype kept = std::min<qsizetype>(recent.size(), recentLimit);
    std::partial_sort(recent.begin(), recent.begin() + kept, recent.end(), byRecency);
    recent.resize(kept);

    // Built after the cut, so a profile beyond recentLimit is not in it and falls through to its
    // named group. Built earlier, it would leave such a profile in no group at all.
    const QSet<const SSHConnectionProfile *> placed(recent.cbegin(), recent.cend());
    QList<Group> named;
    QHash<QString, qsizetype> groupByName;
    for (const SSHConnectionProfile *profile : inNameOrder) {
        if (profile->isFavorite || placed.contains(profile))
            continue;
        const QString name = profile->groupDisplayName();
        auto group = groupByName.constFind(name);
        if (group == groupByName.cend()) {
            // The map holds the position in named, not a pointer, because append() may move the
            // groups. The size before the append is that position: the first group gets 0.
            group = groupByName.insert(name, named.size());
            named.append({QString::fromLatin1(SSHProfileListGroup::namedPrefix) + name, name, {}});
        }
        named[*group].members.append(profile);
    }
    const QString ungrouped = L10n::string(QStringLiteral("ssh.group.ungrouped"));
    const QCollator collator = LocalizedTextOrder::collator();
    std::vector<QCollatorSortKey> keys;
    // One prepared key per group, at the group's index in named. The sort below moves positions
    // instead of groups, so keys and named stay aligned while it runs.
    for (const Group &group : std::as_const(named))
        keys.push_back(LocalizedTextOrder::sortKey(collator, group.name));
    QList<qsizetype> order(named.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const bool aLast = named.at(a).name == ungrouped;
        const bool bLast = named.at(b).name == ungrouped;
        // Exactly one of the two is the ungrouped one here. If it is b, a goes first, so that
        // group comes after the other named ones wherever its name would sort.
        if (aLast != bLast)
            return bLast;
        return keys[size_t(a)].compare(keys[size_t(b)]) < 0;
    });

    QList<Group> groups;
    if (!favorites.isEmpty())
        groups.append({QString::fromLatin1(SSHProfileListGroup::favoritesID), L10n::string(QStringLiteral("ssh.group.favorites")),
                       favorites});
    if (!recent.isEmpty())
        groups.append({QString::fromLatin1(SSHProfileListGroup::recentID), L10n::string(QStringLiteral("ssh.group.recent")),
                       recent});
    for (const qsizetype index : std::as_const(order))
        groups.append(named.at(index));
    return groups;
}

QList<SSHProfileListGroup> SSHProfileListModel::profileGroups(const QList<SSHConnectionProfile> &filtered)
{
    QList<const SSHConnectionProfile *> inNameOrder;
    // groupsOf() expects name order and pointers that stay valid; these lead into filtered, so
    // only copies are returned.
    for (const qsizetype index : nameOrder(filtered))
        inNameOrder.append(&filtered.at(index));
    QList<SSHProfileListGroup> groups;
    for (const Group &group : groupsOf(inNameOrder)) {
        SSHProfileListGroup made{group.id, group.name, {}};
        for (const SSHConnectionProfile *profile : group.members)
            made.profiles.append(*profile);
        groups.append(made);
    }
    return groups;
}

QStringList SSHProfileListModel::availableTags(const QList<SSHConnectionProfile> &profiles)
{
    QStringList tags;
    QSet<QString> seen;
    for (const SSHConnectionProfile &profile : profiles) {
        for (const QString &tag : profile.tags) {
            // Lower case decides equality, but the first spelling met is kept: Prod and then prod
            // give one tag, Prod.
            if (seen.contains(tag.toLower()))
                continue;
            seen.insert(tag.toLower());
            tags.append(tag);
        }
    }
    const QCollator collator = LocalizedTextOrder::collator();
    std::stable_sort(tags.begin(), tags.end(), [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return tags;
}

void SSHProfileListModel::takeStore()
{
    change([this] { takeStoredProfiles(); });
}

void SSHProfileListModel::takeStoredProfiles()
{
    // The store makes the order with every change of its list, away from the window for
    // the long ones (a read, an import).
    m_nameOrder = m_store ? m_store->listOrder() : QList<qsizetype>();
    // Entries belong to profiles by index, so a new list voids them all; the timer then makes them
    // again in slices.
    m_haystacks.clear();
    m_haystackMaker.start();
    m_health.clear();
    m_tags = availableTags(stored());
    // A chosen tag that no profile carries any more has no chip left to clear it by: it goes,
    // and every profile shows again. One still carried takes the spelling its chip shows.
    if (m_selectedTag) {
        const auto chip = std::find_if(m_tags.cbegin(), m_tags.cend(), [this](const QString &tag) {
            return tag.compare(*m_selectedTag, Qt::CaseInsensitive) == 0;
        });
        m_selectedTag = chip == m_tags.cend() ? std::nullopt : std::optional<QString>(*chip);
    }
    refilter();
}

void SSHProfileListModel::takeMarkedProfile(qsizetype index)
{
    // The name order and the tags are kept, so this relies on a mark changing neither. The
    // pointers are still built anew by refilter(), as the store's list may have moved.
    change([this, index] {
        const SSHConnectionProfile &profile = stored().at(index);
        // A text not made yet needs no update: it will be made from the changed profile.
        if (index < m_haystacks.size())
            m_haystacks[index] = profile.searchHaystack();
        m_health.remove(profile.id);
        refilter();
    });
}

void SSHProfileListModel::refilter()
{
    const QStringList words = SSHConnectionProfile::searchWords(m_searchText);
    const QList<SSHConnectionProfile> &profiles = stored();
    // A search cannot wait for the timer, so the missing texts are made at once. Without words
    // they are not read, and the timer goes on in slices.
    if (!words.isEmpty())
        makeHaystacks(profiles.size());
    QList<const SSHConnectionProfile *> filtered;
    filtered.reserve(m_nameOrder.size());
    // This order gives groupsOf() its input by name, while index addresses profiles and
    // m_haystacks, which are both in store order.
    for (const qsizetype index : std::as_const(m_nameOrder)) {
        const SSHConnectionProfile &profile = profiles.at(index);
        if (m_selectedTag && !profile.carriesTag(*m_selectedTag))
            continue;
        if (!words.isEmpty() && !SSHConnectionProfile::containsWords(m_haystacks.at(index), words))
            continue;
        filtered.append(&profile);
    }
    m_filteredCount = filtered.size();
    m_groups = groupsOf(filtered);
}

void SSHProfileListModel::layRows()
{
    m_rows.clear();
    // An upper limit: groups of 3 and 2 reserve 7 rows, but with the first collapsed only 4 are
    // laid, two headers and two profiles.
    m_rows.reserve(m_filteredCount + m_groups.size());
    const bool headers = showsGroupHeaders();
    for (const Group &group : std::as_const(m_groups)) {
        // A lone group has no header to open it by, so it is never hidden.
        const bool collapsed = headers && m_collapsedGroups.contains(group.id);
        // The size counts the members even while they are collapsed. The null profile is what
        // tells data() that the row is a header.
        if (headers)
            m_rows.append({RowKind::groupHeader, group.id, group.name, group.members.size(), collapsed, nullptr});
        if (collapsed)
            continue;
        for (const SSHConnectionProfile *profile : group.members)
            m_rows.append({RowKind::profile, group.id, group.name, group.members.size(), false, profile});
    }
}

int SSHProfileListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant SSHProfileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    // A header has no profile, so it shows the group's name and gives an invalid QVariant as its
    // profile id.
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
    // Starts from the base names, so the standard roles such as display stay reachable by name.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(KindRole, "kind");
    names.insert(GroupIDRole, "groupID");
    names.insert(ProfileIDRole, "profileID");
    names.insert(GroupSizeRole, "groupSize");
    names.insert(CollapsedRole, "collapsed");
    return names;
}

QString SSHProfileListModel::statusSymbol(const SSHConnectionProfile &profile)
{
    const SSHConnectionProfile clean = profile.normalized();
    // The star wins over the clock, matching groupsOf(), where a favorite is not listed as recent.
    if (clean.isFavorite)
        return QStringLiteral("star.fill");
    if (clean.lastConnectedAt)
        return QStringLiteral("clock");
    return {};
}

QString SSHProfileListModel::routeSymbol(const SSHConnectionProfile &profile)
{
    return profile.jumpHosts.isEmpty() ? QStringLiteral("network") : QStringLiteral("point.3.connected.trianglepath.dotted");
}

QString SSHProfileListModel::tagsText(const SSHConnectionProfile &profile)
{
    QStringList tags;
    for (const QString &tag : SSHConnectionProfile::normalizedTags(profile.tags))
        tags.append(QLatin1Char('#') + tag);
    return tags.join(QLatin1Char(' '));
}

QString SSHProfileListModel::tooltip(const SSHConnectionProfile &profile)
{
    QStringList lines{profile.displayName()};
    lines.append(profile.jumpHosts.isEmpty() ? profile.destination()
                                             : L10n::format("ssh.tooltip_route", profile.routeSummary()));
    if (const std::optional<QString> recent = profile.recentSummary())
        lines.append(*recent);
    lines.append(profile.capabilitySummary());
    const SSHProfileHealthSummary health = profile.healthSummary();
    if (health.hasFindings())
        lines.append(health.localizedDescription());
    lines.append(profile.portForwardCopyText());
    // Parts that came back empty are removed here, so they leave no blank lines in the tooltip.
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}
