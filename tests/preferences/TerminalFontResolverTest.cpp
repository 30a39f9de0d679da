/*
 * Checks how wanted font names become a QFont that can really be drawn on the test machine. The
 * tests ask the resolver for a font or a family name, then compare the answer with what Qt reports
 * through QFontDatabase and QFontInfo. They depend on installed fonts: DejaVu for the common cases
 * and two Nimbus families for the last one. No state is shared between the tests.
 */
#include "preferences/TerminalFontResolver.h"
#include "preferences/TerminalPreferences.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

namespace {

// The test machine has DejaVu installed (scripts/install-deps).
const QString installedMono = QStringLiteral("DejaVu Sans Mono");
const QString installedSans = QStringLiteral("DejaVu Sans");

TEST(TerminalFontResolver, ListsInstalledFamiliesSortedWithoutRegardToCase)
{
    const QStringList families = TerminalFontResolver::availableFontFamilies();
    // Stops the test at once if the font is missing, since the later checks would tell nothing
    // about the resolver.
    ASSERT_TRUE(families.contains(installedMono));
    // Starting at 1 compares each family with its predecessor. Equality is allowed because two
    // names may differ in case alone.
    for (qsizetype index = 1; index < families.size(); ++index)
        EXPECT_LE(families.at(index - 1).compare(families.at(index), Qt::CaseInsensitive), 0);
}

TEST(TerminalFontResolver, NormalizesFamilyListsFirstSpellingWins)
{
    // Names are trimmed before they are compared without case: a repeats A and b repeats B, so the
    // first spelling stays and the blank entries vanish.
    EXPECT_EQ(TerminalFontResolver::normalizedFamilies({" A ", "a", "", "  ", "B\n", "b"}), (QStringList{"A", "B"}));
    QStringList eleven;
    for (int index = 0; index < 11; ++index)
        eleven << QStringLiteral("F%1").arg(index);
    // Eleven distinct names are cut to the first eight, F0 to F7, in their given order.
    EXPECT_EQ(TerminalFontResolver::normalizedFamilies(eleven), eleven.mid(0, 8));
}

TEST(TerminalFontResolver, AnUnknownFamilyFallsBackToTheSystemMonospacedFont)
{
    const QFont font = TerminalFontResolver::font("No Such Family 42", {}, 17);
    EXPECT_EQ(font.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 17);
    EXPECT_EQ(font.families().size(), 1) << "nothing to cascade to";
}

TEST(TerminalFontResolver, CascadesToInstalledFallbacksInOrder)
{
    // Unknown Fallback is skipped and the upper-case DejaVu Sans counts as a repeat of the entry
    // before it. That leaves the sans font and then the primary once more behind the leading
    // primary.
    const QFont font =
        TerminalFontResolver::font(installedMono, {"Unknown Fallback", installedSans, installedSans.toUpper(), installedMono}, 12.5);
    EXPECT_EQ(font.family(), installedMono);
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 12.5);
    EXPECT_EQ(font.families(), (QStringList{installedMono, installedSans, installedMono}))
        << "unknown families are skipped, repeats cascade once, the primary may repeat";
    // QFont holds the request, whereas QFontInfo reports the font that was matched, so both are
    // checked.
    const QFontInfo resolved(font);
    EXPECT_EQ(resolved.family(), installedMono) << "the font system really gives the primary family";

    const QFont onlyUnknown = TerminalFontResolver::font(installedMono, {"Unknown A", "Unknown B"}, 12);
    EXPECT_EQ(onlyUnknown.families().size(), 1);
}

TEST(TerminalFontResolver, TheSettingsFontIsResolvedFromTheSettings)
{
    const QFont font = TerminalFontResolver::font(QStringLiteral("dejavu sans mono"), {}, 14);
    EXPECT_EQ(font.family(), installedMono) << "family names match as the font configuration does";
}

}  // namespace

// The stored default families name fonts Linux does not have; the settings show what is
// really drawn in their place.
TEST(TerminalFontResolver, TellsWhichFamilyIsReallyDrawn)
{
    EXPECT_FALSE(TerminalFontResolver::isInstalled("SF Mono"));
    EXPECT_TRUE(TerminalFontResolver::isInstalled("dejavu sans mono"));
    EXPECT_TRUE(TerminalFontResolver::isMonospaced(installedMono));
    EXPECT_FALSE(TerminalFontResolver::isMonospaced(installedSans));

    EXPECT_EQ(TerminalFontResolver::drawnFamily("dejavu sans mono"), installedMono);
    const QString standIn = TerminalFontResolver::drawnFamily("SF Mono");
    EXPECT_NE(standIn, "SF Mono");
    EXPECT_TRUE(TerminalFontResolver::isInstalled(standIn)) << standIn.toStdString();
    EXPECT_TRUE(TerminalFontResolver::isMonospaced(standIn)) << standIn.toStdString();
    EXPECT_EQ(standIn, QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family())
        << "the system's monospaced font stands in";
    // Resolving the font itself must lead to the same family as drawnFamily, or the settings would
    // name a font other than the one on screen.
    EXPECT_EQ(QFontInfo(TerminalFontResolver::font("SF Mono", {}, 14)).family(), standIn);
}

// A family that several foundries make (the URW fonts come as OpenType and as Type 1; Qt names
// it once per foundry) is installed under its own name: the settings draw it as the primary
// font, also when read back at the next start, cascade to it as a fallback, and name it.
TEST(TerminalFontResolver, AFamilyFromSeveralFoundriesIsDrawnByItsName)
{
    const QString urwMono = QStringLiteral("Nimbus Mono PS");
    const QString urwSans = QStringLiteral("Nimbus Sans");
    ASSERT_TRUE(TerminalFontResolver::availableFontFamilies().contains(urwMono));
    EXPECT_TRUE(TerminalFontResolver::isInstalled(urwMono));
    const QFont font = TerminalFontResolver::font(urwMono, {urwSans}, 12);
    EXPECT_EQ(font.families(), (QStringList{urwMono, urwSans}));
    // Qt may add the foundry in brackets after the family name, so the comparison covers just the
    // start.
    EXPECT_TRUE(QFontInfo(font).family().startsWith(urwMono)) << QFontInfo(font).family().toStdString();
    EXPECT_EQ(TerminalFontResolver::drawnFamily(urwMono), urwMono);
}
