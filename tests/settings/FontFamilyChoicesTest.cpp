/*
 * Checks the list functions behind the font settings on a small set of family names. One group
 * orders the primary menu, one works out what a fallback row may offer, and the rest add, move,
 * replace and remove rows. The editing functions hand back a new list, or no value when the index
 * or the limit forbids the change.
 */
#include "settings/FontFamilyChoices.h"

#include <gtest/gtest.h>

namespace {

using namespace FontFamilyChoices;

// The names are already in menu order, and the results below keep that order within the monospaced
// group and the rest.
const QStringList installed{"Arial", "DejaVu Sans", "DejaVu Sans Mono", "Fira Code", "Noto Sans CJK SC"};
const auto monospaced = [](const QString &family) { return family == "DejaVu Sans Mono" || family == "Fira Code"; };

TEST(FontFamilyChoices, PrimaryMenuPutsMonospacedFamiliesFirstAndAMissingChoiceAtTheTop)
{
    EXPECT_EQ(primaryMenuFamilies("Fira Code", installed, monospaced),
              (QStringList{"DejaVu Sans Mono", "Fira Code", "Arial", "DejaVu Sans", "Noto Sans CJK SC"}));
    // A stored family that is not installed adds one entry, so five installed names give a menu of
    // six.
    EXPECT_EQ(primaryMenuFamilies("SF Mono", installed, monospaced).first(), "SF Mono");
    EXPECT_EQ(primaryMenuFamilies("SF Mono", installed, monospaced).size(), installed.size() + 1);
    EXPECT_EQ(primaryMenuFamilies("", installed, monospaced).size(), installed.size()) << "no empty entry";
    EXPECT_EQ(primaryMenuFamilies("fira code", installed, monospaced).first(), "fira code")
        << "the menu shows the stored spelling exactly";
}

TEST(FontFamilyChoices, RowMenusOfferWhatNoOtherRowHoldsAndAlwaysTheirOwnFamily)
{
    // Row 0 is not installed, and row 2 matches the installed DejaVu Sans apart from letter case,
    // so that family counts as taken.
    const QStringList families{"PingFang SC", "Arial", "dejavu sans"};
    EXPECT_EQ(availableFamilies(families, std::nullopt, installed),
              (QStringList{"DejaVu Sans Mono", "Fira Code", "Noto Sans CJK SC"}));
    EXPECT_EQ(rowMenuFamilies(families, 0, installed),
              (QStringList{"PingFang SC", "DejaVu Sans Mono", "Fira Code", "Noto Sans CJK SC"}))
        << "a family not installed here heads its own row's menu";
    EXPECT_EQ(rowMenuFamilies(families, 1, installed),
              (QStringList{"Arial", "DejaVu Sans Mono", "Fira Code", "Noto Sans CJK SC"}));
    EXPECT_EQ(rowMenuFamilies(families, 2, installed),
              (QStringList{"DejaVu Sans", "DejaVu Sans Mono", "Fira Code", "Noto Sans CJK SC"}))
        << "a spelling that differs in letter case adds no entry";
    // There is no row 7, so no family is its own and the menu is the plain list of families no row
    // holds.
    EXPECT_EQ(rowMenuFamilies(families, 7, installed), availableFamilies(families, std::nullopt, installed));
    const QStringList removed = *removingFamily(families, 1);
    EXPECT_TRUE(rowMenuFamilies(removed, 0, installed).contains("Arial")) << "a removed family is offered again";
}

TEST(FontFamilyChoices, AddingTakesTheFirstFamilyNotListedUpToEight)
{
    EXPECT_EQ(addingFamily({}, installed), QStringList{"Arial"});
    EXPECT_TRUE(canAddFamily({}, installed));
    EXPECT_EQ(addingFamily({"Arial"}, installed), (QStringList{"Arial", "DejaVu Sans"}));
    EXPECT_FALSE(canAddFamily(installed, installed)) << "every installed family listed";
    EXPECT_FALSE(addingFamily(installed, installed));
    QStringList eight;
    // None of these names is installed, so there are still families to offer and the refusal comes
    // from the limit alone.
    for (int index = 0; index < 8; ++index)
        eight << QStringLiteral("Missing %1").arg(index);
    EXPECT_FALSE(canAddFamily(eight, installed)) << "eight is the most";
}

TEST(FontFamilyChoices, MovesAndRemovalsApplyOnlyInsideTheList)
{
    const QStringList three{"A", "B", "C"};
    EXPECT_FALSE(movingFamilyUp(three, 0));
    EXPECT_EQ(movingFamilyUp(three, 1), (QStringList{"B", "A", "C"}));
    EXPECT_EQ(movingFamilyDown(three, 1), (QStringList{"A", "C", "B"}));
    EXPECT_FALSE(movingFamilyDown(three, 2));
    EXPECT_FALSE(movingFamilyDown(three, 3));
    EXPECT_FALSE(removingFamily(three, -1));
    EXPECT_FALSE(removingFamily(three, 3));
    EXPECT_EQ(removingFamily(three, 0), (QStringList{"B", "C"}));
    EXPECT_EQ(replacingFamily(three, 2, "D"), (QStringList{"A", "B", "D"}));
    EXPECT_FALSE(replacingFamily(three, 5, "D"));
    // Taking out the sole family succeeds with an empty list, which is not the same as the missing
    // value of a refusal.
    EXPECT_EQ(removingFamily({"A"}, 0), QStringList{});
}

}  // namespace
