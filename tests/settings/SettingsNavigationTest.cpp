/*
 * Checks how the settings pages are grouped, searched and selected, using the model alone without
 * a window. Free functions map a group to its pages and filter these by a query;
 * SettingsNavigation builds its sections from the offered pages and the query, and keeps one
 * selected page. Search works on localized titles, so the expected lists hold for the English
 * texts.
 */
#include "platform/L10n.h"
#include "settings/SettingsGroup.h"
#include "settings/SettingsNavigation.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using Tabs = QList<SettingsTab>;

TEST(SettingsGroups, HoldEveryPageOnceInPageOrderWithTextsAndSymbols)
{
    Tabs inGroupOrder;
    for (const SettingsGroup group : allCases<SettingsGroup>()) {
        inGroupOrder += tabs(group);
        // A text equal to its key counts as missing.
        EXPECT_NE(L10n::string(titleKey(group)), titleKey(group)) << titleKey(group).toStdString();
    }
    // Joining the groups' lists and comparing with the full list proves three things at once: no
    // page is missing, none is in two groups, and the order agrees.
    EXPECT_EQ(inGroupOrder, allCases<SettingsTab>());
    for (const SettingsTab tab : allCases<SettingsTab>()) {
        EXPECT_NE(L10n::string(titleKey(tab)), titleKey(tab)) << titleKey(tab).toStdString();
        EXPECT_FALSE(symbolName(tab).isEmpty());
    }
    EXPECT_EQ(titleKey(SettingsGroup::intelligence), "settings.group.intelligence");
    EXPECT_EQ(titleKey(SettingsTab::floatingPanel), "settings.tab.floating_panel");
}

// perGroup is matched by position with allCases<SettingsGroup>(), so a row needs six lists in that
// order, with an empty one where nothing is found.
struct SearchCase {
    const char *label;
    const char *text;
    QList<Tabs> perGroup;  // appearance, terminal, connections, notifications, intelligence, automation
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the row.
void PrintTo(const SearchCase &row, std::ostream *out) { *out << row.label; }

class GroupSearch : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P(GroupSearch, ListsTheMatchingGroupsAndPagesByLocalizedTitle)
{
    const SearchCase &row = GetParam();
    const QList<SettingsGroup> groups = allCases<SettingsGroup>();
    for (qsizetype index = 0; index < groups.size(); ++index)
        EXPECT_EQ(visibleTabs(groups[index], QString::fromUtf8(row.text)), row.perGroup[index])
            << row.label << ", group " << rawValue(groups[index]).toStdString();
}

const Tabs allAppearance{SettingsTab::appearance, SettingsTab::appIcon, SettingsTab::typography, SettingsTab::glass,
                         SettingsTab::floatingPanel};

// A match in a group's title lists the whole group; otherwise pages match one by one. For "o",
// appearance yields three of its five pages, while "appear" yields all five. "settings" is part of
// keys such as settings.tab.floating_panel, yet finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupSearch,
    ::testing::Values(
        SearchCase{"empty", "", {allAppearance, {SettingsTab::behavior}, {SettingsTab::profiles}, {SettingsTab::notifications}, {SettingsTab::ai}, {SettingsTab::tools}}},
        SearchCase{"blanks and line breaks", "  \n\t", {allAppearance, {SettingsTab::behavior}, {SettingsTab::profiles}, {SettingsTab::notifications}, {SettingsTab::ai}, {SettingsTab::tools}}},
        SearchCase{"a group title lists its whole group", "termin", {{}, {SettingsTab::behavior}, {}, {}, {}, {}}},
        SearchCase{"letter case ignored, blanks trimmed", "  GLASS ", {{SettingsTab::glass}, {}, {}, {}, {}, {}}},
        SearchCase{"pages of several groups", "o", {{SettingsTab::appIcon, SettingsTab::typography, SettingsTab::floatingPanel}, {SettingsTab::behavior}, {SettingsTab::profiles}, {SettingsTab::notifications}, {}, {SettingsTab::tools}}},
        SearchCase{"the whole appearance group by its title", "appear", {allAppearance, {}, {}, {}, {}, {}}},
        SearchCase{"keys never match, only titles", "settings", {{}, {}, {}, {}, {}, {}}},
        SearchCase{"no match", "zzz", {{}, {}, {}, {}, {}, {}}}));

TEST(SettingsNavigation, SearchingRepairsTheSelectionOnlyWhenItsPageIsHidden)
{
    SettingsNavigation navigation(allCases<SettingsTab>());
    QSignalSpy selected(&navigation, &SettingsNavigation::selectedTabChanged);
    EXPECT_EQ(navigation.selectedTab(), SettingsTab::appearance);

    navigation.setSearchQuery("zzz");
    EXPECT_TRUE(navigation.sections().isEmpty());
    EXPECT_EQ(navigation.selectedTab(), SettingsTab::appearance) << "nothing listed: the page stays";

    navigation.setSearchQuery("tool");
    EXPECT_EQ(navigation.listedTabs(), Tabs{SettingsTab::tools});
    EXPECT_EQ(navigation.selectedTab(), SettingsTab::tools) << "the hidden page gives way to the first listed";

    navigation.setSearchQuery("");
    EXPECT_EQ(navigation.selectedTab(), SettingsTab::tools) << "clearing the search keeps the new selection";
    EXPECT_EQ(navigation.listedTabs(), allCases<SettingsTab>());

    navigation.setSearchQuery("o");
    EXPECT_EQ(navigation.selectedTab(), SettingsTab::tools) << "a listed page stays selected";
    navigation.setSelectedTab(SettingsTab::profiles);
    navigation.setSearchQuery(" ");
    EXPECT_EQ(navigation.selectedTab(), SettingsTab::profiles);
    // The two changes are appearance to tools, by the search, and tools to profiles, by the direct
    // call. The other queries must not signal, as they leave the selection as it was.
    EXPECT_EQ(selected.count(), 2);
}

TEST(SettingsNavigation, ListsOnlyTheOfferedPages)
{
    Tabs offered = allCases<SettingsTab>();
    offered.removeAll(SettingsTab::ai);
    SettingsNavigation navigation(offered);
    QList<SettingsGroup> groups;
    for (const SettingsNavigation::Section &section : navigation.sections())
        groups << section.group;
    EXPECT_FALSE(groups.contains(SettingsGroup::intelligence)) << "a group without an offered page is left out";
    // Six groups less intelligence, whose sole page was the one removed.
    EXPECT_EQ(groups.size(), 5);
    EXPECT_FALSE(navigation.listedTabs().contains(SettingsTab::ai));

    navigation.setSelectedTab(SettingsTab::ai);
    EXPECT_EQ(navigation.selectedTab(), SettingsTab::appearance) << "a page not offered cannot be selected";
    // No remaining title contains these letters, so the removed page would show up here if the
    // search looked beyond the offered pages.
    navigation.setSearchQuery("AI");
    EXPECT_TRUE(navigation.sections().isEmpty());
}

}  // namespace
