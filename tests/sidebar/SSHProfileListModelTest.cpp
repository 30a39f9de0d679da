/*
 * Checks how saved profiles become the rows of the list. The first tests call the model's static
 * grouping and tag functions on lists made by hand, so the order of groups, the places in recent
 * use and the breaking of ties show without a store. The later ones share a fixture in which a
 * model stands on a real store: a test changes the store, a search text, a tag or a collapsed
 * group, and then reads the groups or rows the model has worked out. Small helpers turn both into
 * lists of names, so that a failed comparison can be read directly.
 */
#include "platform/L10n.h"
#include "platform/UserDefaults.h"
#include "sidebar/SSHProfileListModel.h"
#include "ssh/SSHConnectionStore.h"

#include "SidebarTestPrinters.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

using Kind = SSHProfileListModel::RowKind;

// A fixed moment, so that the recency order depends on the minutes `connected` adds and not on
// when the tests run.
const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

// The host follows the name, "web" giving "web.example", so profiles with different names also
// differ in destination. Tests about ties set the host themselves.
SSHConnectionProfile profile(const QString &name, const QString &group = {})
{
    SSHConnectionProfile made;
    made.name = name;
    made.host = name.isEmpty() ? QStringLiteral("host.example") : name + QStringLiteral(".example");
    made.groupName = group;
    return made;
}

// Takes its own copy and returns it changed, so one made profile can be used again. Five minutes
// give base plus 300 seconds.
SSHConnectionProfile connected(SSHConnectionProfile made, int minutesAfterBase, qint64 count = 1)
{
    made.lastConnectedAt = base.addSecs(60 * minutesAfterBase);
    made.connectionOpenCount = count;
    return made;
}

QStringList names(const QList<SSHConnectionProfile> &profiles)
{
    QStringList result;
    for (const SSHConnectionProfile &made : profiles)
        result.append(made.name);
    return result;
}

// Compares identifiers and not titles: a named group's identifier is "group:" before its trimmed
// name, while favourites and recent have fixed ones.
QStringList groupIDs(const QList<SSHProfileListGroup> &groups)
{
    QStringList result;
    for (const SSHProfileListGroup &group : groups)
        result.append(group.id);
    return result;
}

const QString favorites = QString::fromLatin1(SSHProfileListGroup::favoritesID);
const QString recent = QString::fromLatin1(SSHProfileListGroup::recentID);
// The title is part of the identifier, which is why a profile whose group is literally called by
// the ungrouped title lands in this same group.
QString ungroupedID() { return QStringLiteral("group:") + L10n::string(QStringLiteral("ssh.group.ungrouped")); }

// r0 to r6 were used at minutes 0 to 6. Recent has five places, so r6 down to r2 take them, and r0
// and r1, which name no group, fall to the ungrouped one.
TEST(SSHProfileGrouping, FavouritesThenTheFiveMostRecentThenGroupsWithTheUngroupedLast)
{
    QList<SSHConnectionProfile> list;
    for (int index = 0; index < 7; ++index)
        list.append(connected(profile(QStringLiteral("r%1").arg(index)), index));
    // Used at minute 100, later than the others, so it would head the recent group if favourites
    // were counted there.
    SSHConnectionProfile starred = connected(profile(QStringLiteral("star")), 100);
    starred.isFavorite = true;
    list.append(starred);
    list.append(profile(QStringLiteral("zz"), QStringLiteral("Zeta")));
    list.append(profile(QStringLiteral("aa"), QStringLiteral("  Alpha ")));

    const QList<SSHProfileListGroup> groups = SSHProfileListModel::profileGroups(list);
    // "Zeta" sorts after the ungrouped title and still comes before it.
    EXPECT_EQ(groupIDs(groups), (QStringList{favorites, recent, "group:Alpha", "group:Zeta", ungroupedID()}));
    EXPECT_EQ(groups[0].name, L10n::string(QStringLiteral("ssh.group.favorites")));
    EXPECT_EQ(names(groups[0].profiles), QStringList{"star"}) << "a favourite takes none of the recent places";
    EXPECT_EQ(names(groups[1].profiles), (QStringList{"r6", "r5", "r4", "r3", "r2"}));
    EXPECT_EQ(groups[2].name, "Alpha");
    EXPECT_EQ(names(groups.last().profiles), (QStringList{"r0", "r1"}));
    // 1 favourite, 5 recent, 1 in Alpha, 1 in Zeta and 2 ungrouped make 10, the length of the list
    // given.
    qsizetype listed = 0;
    for (const SSHProfileListGroup &group : groups)
        listed += group.profiles.size();
    EXPECT_EQ(listed, list.size()) << "each profile is listed once";
}

// A group without profiles is left out, so one favourite yields one group and no empty recent or
// ungrouped beside it.
TEST(SSHProfileGrouping, EmptyAndFavouriteOnlyLists)
{
    EXPECT_TRUE(SSHProfileListModel::profileGroups({}).isEmpty());
    SSHConnectionProfile starred = profile(QStringLiteral("a"));
    starred.isFavorite = true;
    EXPECT_EQ(groupIDs(SSHProfileListModel::profileGroups({starred})), QStringList{favorites});
}

TEST(SSHProfileGrouping, OrdersBreakTiesAsDocumented)
{
    // Recency: the same moment goes to the more often opened, then by name.
    const QList<SSHProfileListGroup> byRecency = SSHProfileListModel::profileGroups(
        {connected(profile("b"), 5, 1), connected(profile("a"), 5, 1), connected(profile("c"), 5, 4)});
    // All three were used at minute 5: c leads with 4 openings, and a and b, with one each, go by
    // name.
    EXPECT_EQ(names(byRecency.first().profiles), (QStringList{"c", "a", "b"}));

    // Names: the same display name goes by destination, then by identifier text.
    SSHConnectionProfile first = profile("web");
    first.host = QStringLiteral("b.example");
    SSHConnectionProfile second = profile("web");
    second.host = QStringLiteral("a.example");
    // Copied after the host is set, so second and third agree in name and destination and the
    // identifiers alone decide between them.
    SSHConnectionProfile third = second;
    third.id = QUuid(QStringLiteral("00000000-0000-0000-0000-000000000001"));
    second.id = QUuid(QStringLiteral("FFFFFFFF-0000-0000-0000-000000000001"));
    SSHConnectionProfile other = profile("api");
    // Differs from "web" in case alone. Names compare without case, so its host, c.example, puts
    // it last; by character codes it would come before "api".
    SSHConnectionProfile upper = profile("WEB");
    upper.host = QStringLiteral("c.example");
    for (SSHConnectionProfile *made : {&first, &second, &third, &other, &upper})
        made->isFavorite = true;
    // In the store's order by name, and out of it, the ties come out the same.
    for (const QList<SSHConnectionProfile> &given : {QList<SSHConnectionProfile>{other, first, upper, second, third},
                                                     QList<SSHConnectionProfile>{third, upper, other, second, first}}) {
        // All five are favourites, so the first group holds them all and shows one complete order.
        const QList<SSHConnectionProfile> ordered = SSHProfileListModel::profileGroups(given).first().profiles;
        ASSERT_EQ(ordered.size(), 5);
        EXPECT_EQ(ordered[0].id, other.id);
        EXPECT_EQ(ordered[1].id, third.id);
        EXPECT_EQ(ordered[2].id, second.id);
        EXPECT_EQ(ordered[3].id, first.id);
        EXPECT_EQ(ordered[4].id, upper.id);
    }
}

// " Ops " and "Ops" share a group, "ops" has its own, and d, whose group bears the ungrouped
// title, joins e, which names none.
TEST(SSHProfileGrouping, GroupNamesAreTrimmedButCaseMatters)
{
    const QString ungrouped = L10n::string(QStringLiteral("ssh.group.ungrouped"));
    const QList<SSHProfileListGroup> groups = SSHProfileListModel::profileGroups(
        {profile("a", " Ops "), profile("b", "Ops"), profile("c", "ops"), profile("d", ungrouped), profile("e")});
    QStringList ids = groupIDs(groups);
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(ids.last(), ungroupedID());
    EXPECT_EQ(names(groups.last().profiles), (QStringList{"d", "e"}));
    // How Ops and ops stand to each other is left open: the ungrouped one is taken off the end and
    // the rest sorted before comparing.
    ids.removeLast();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QStringList{"group:Ops", "group:ops"}));
}

// "Web" and "web" count as one tag, kept in the spelling met first. Sorting ignores case too, or
// "Web" would precede "api".
TEST(SSHProfileGrouping, TagsComeFromAllProfilesOnceEachSorted)
{
    SSHConnectionProfile a = profile("a");
    a.tags = {QStringLiteral("Web"), QStringLiteral("db")};
    SSHConnectionProfile b = profile("b");
    b.tags = {QStringLiteral("web"), QStringLiteral("api")};
    EXPECT_EQ(SSHProfileListModel::availableTags({a, b}), (QStringList{"api", "db", "Web"}));
}

// The model over a real store in a temporary defaults file.
class ProfileListModel : public ::testing::Test
{
protected:
    // Goes through the store and never tells the model, so the rows change only if the model
    // follows the store.
    void add(const SSHConnectionProfile &made) { store.upsert(made); }

    // A header is written as "[title]". The kind is checked first because a header row carries no
    // profile to read a name from.
    QStringList rowNames() const
    {
        QStringList result;
        for (const SSHProfileListModel::Row &row : model.rows())
            result.append(row.kind == Kind::groupHeader ? QStringLiteral("[") + row.groupName + QStringLiteral("]")
                                                        : row.profile->name);
        return result;
    }

    // Each member is built from the one above it, so the order of these four declarations matters.
    // They are destroyed in reverse, the model before the store it follows.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.json"))};
    SSHConnectionStore store{defaults};
    SSHProfileListModel model{store};
};

// Two ungrouped profiles form one group and show no header; a favourite adds a second group and
// with it both headers. Each addition is announced once.
TEST_F(ProfileListModel, FollowsTheStoreAndShowsHeadersOnlyForTwoGroupsOrMore)
{
    QSignalSpy rebuilt(&model, &SSHProfileListModel::listChanged);
    EXPECT_TRUE(model.storeIsEmpty());
    EXPECT_EQ(model.rowCount(), 0);
    add(profile("b"));
    add(profile("a"));
    EXPECT_EQ(rebuilt.count(), 2);
    EXPECT_FALSE(model.showsGroupHeaders());
    EXPECT_EQ(rowNames(), (QStringList{"a", "b"}));

    SSHConnectionProfile starred = profile("s");
    starred.isFavorite = true;
    add(starred);
    EXPECT_TRUE(model.showsGroupHeaders());
    const QString ungrouped = L10n::string(QStringLiteral("ssh.group.ungrouped"));
    EXPECT_EQ(rowNames(), (QStringList{"[" + L10n::string(QStringLiteral("ssh.group.favorites")) + "]", "s",
                                       "[" + ungrouped + "]", "a", "b"}));
    const QModelIndex header = model.index(0);
    EXPECT_EQ(model.data(header, SSHProfileListModel::KindRole).toInt(), int(Kind::groupHeader));
    EXPECT_EQ(model.data(header, SSHProfileListModel::GroupSizeRole).toLongLong(), 1);
}

// Two groups of one profile make four rows. Closing favourites hides one of them, and closing both
// leaves just the two headers.
TEST_F(ProfileListModel, CollapsingHidesAGroupsRowsAndExpandAllBringsThemBack)
{
    SSHConnectionProfile starred = profile("s");
    starred.isFavorite = true;
    add(starred);
    add(profile("a"));
    model.toggleGroup(favorites);
    EXPECT_EQ(rowNames().size(), 3);
    EXPECT_TRUE(model.rows().first().groupCollapsed);
    model.toggleGroup(favorites);
    EXPECT_EQ(rowNames().size(), 4);

    model.collapseAll();
    EXPECT_EQ(model.collapsedGroups(), (QSet<QString>{favorites, ungroupedID()}));
    EXPECT_EQ(model.rowCount(), 2);
    model.expandAll();
    EXPECT_TRUE(model.collapsedGroups().isEmpty());
    EXPECT_EQ(model.rowCount(), 4);

    // A lone group has no header to open it again, so its rows stay in view.
    model.toggleGroup(ungroupedID());
    store.deleteProfile(starred.id);
    EXPECT_FALSE(model.showsGroupHeaders());
    EXPECT_EQ(rowNames(), QStringList{"a"});
}

// With db in the list the five recent places end at web2. Searching for "web" drops db and web1
// moves up, so the places are given out after filtering.
TEST_F(ProfileListModel, SearchAndTagNarrowTheListAndTheRecentPlaces)
{
    for (int index = 0; index < 6; ++index) {
        SSHConnectionProfile made = connected(profile(QStringLiteral("web%1").arg(index)), index);
        made.tags = {index % 2 ? QStringLiteral("odd") : QStringLiteral("even")};
        add(made);
    }
    add(connected(profile("db"), 100));
    EXPECT_EQ(names(model.groups().first().profiles), (QStringList{"db", "web5", "web4", "web3", "web2"}));

    model.setSearchText(QStringLiteral("web"));
    EXPECT_EQ(names(model.groups().first().profiles), (QStringList{"web5", "web4", "web3", "web2", "web1"}));
    // The words are matched separately and without case: "web3" holds both "web" and "3", though
    // not the text as typed.
    model.setSearchText(QStringLiteral("WEB 3"));
    EXPECT_EQ(names(model.filteredProfiles()), QStringList{"web3"});
    model.setSearchText(QStringLiteral("nothing-like-this"));
    EXPECT_TRUE(model.groups().isEmpty());
    EXPECT_FALSE(model.storeIsEmpty());

    model.setSearchText(QString());
    model.setSelectedTag(QStringLiteral("odd"));
    // The filtered profiles come in name order, not by recency, which would put web5 first.
    EXPECT_EQ(names(model.filteredProfiles()), (QStringList{"web1", "web3", "web5"}));
    EXPECT_EQ(model.availableTags(), (QStringList{"even", "odd"})) << "tags come from every profile, not the filtered";
    model.setSelectedTag(std::nullopt);
    EXPECT_EQ(model.filteredProfiles().size(), 7);
}

}  // namespace
