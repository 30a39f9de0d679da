/*
 * Checks the skin table behind the terminal's looks, from raw names down to the palette the
 * terminal view takes. Loops over the full list of skins test the rules they share, while a few
 * hand-written rows pin exact values through a parameterised test. Colours are compared as
 * floating-point channels with a small tolerance, so blends need not land on whole bytes. The last
 * test works out contrast ratios itself and uses them to hold the strengthened selection between a
 * floor and a ceiling.
 */
#include "platform/L10n.h"
#include "preferences/TerminalVisualSkin.h"
#include "terminal/core/TerminalPalette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(TerminalVisualSkin, SixteenSkinsLightThenDarkWithExactRawValues)
{
    const QStringList expected{"seaSalt", "mist",   "ink",   "sakura", "linen", "sky",    "matcha", "sand",
                               "midnight", "aurora", "ember", "dusk",   "polar", "carbon", "abyss",  "garnet"};
    QStringList names;
    for (const TerminalVisualSkin skin : allCases<TerminalVisualSkin>()) {
        names << rawValue(skin);
        EXPECT_EQ(fromRawValue<TerminalVisualSkin>(rawValue(skin)), skin);
        // The name was added just above, so the size is the skin's position counted from 1: sand
        // is 8 and must be light, midnight is 9 and must be dark. Adding a light skin moves this
        // limit.
        EXPECT_EQ(TerminalSkin::isDark(skin), names.size() > 8) << rawValue(skin).toStdString();
        // The comparison is with the lookup key itself, such as "skin.mist.name": getting the key
        // back counts as having no text for it.
        EXPECT_NE(TerminalSkin::localizedName(skin), "skin." + rawValue(skin) + ".name") << "missing string";
        EXPECT_NE(TerminalSkin::localizedSummary(skin), "skin." + rawValue(skin) + ".summary") << "missing string";
    }
    // Compares order as well as content, so a new or moved skin has to change the list above too.
    EXPECT_EQ(names, expected);
    // Raw values match by exact case, and an unknown name gives no skin rather than a default one.
    EXPECT_FALSE(fromRawValue<TerminalVisualSkin>("SeaSalt"));
    EXPECT_FALSE(fromRawValue<TerminalVisualSkin>("solarized"));
}

// Spot checks against the design table, one row per kind of value, so a shifted column or a
// swapped row shows up.
struct SpecCase {
    TerminalVisualSkin skin;
    const char *symbol;
    // Rows are filled by position and these five share a type, so swapping two of them still
    // compiles. The last two are the first and last of the 16 ANSI colours.
    quint32 foreground, background, caret, ansi0, ansi15;
    QColor accent, sidebarTop, panelFill, hairline;
    double selectionOpacity, tabBorderOpacity;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SpecCase. Without it a failing row is shown as raw bytes instead of the skin's name.
void PrintTo(const SpecCase &row, std::ostream *out) { *out << rawValue(row.skin).toStdString(); }

class SkinRows : public ::testing::TestWithParam<SpecCase>
{
};

bool sameColor(const QColor &a, const QColor &b)
{
    // The tolerance absorbs QColor's rounding to 16 bits a channel, yet is below one 8-bit step
    // (1/255, about 0.0039), so a colour off by a single byte value still fails. Alpha counts like
    // the other channels.
    return std::abs(a.redF() - b.redF()) < 1e-3 && std::abs(a.greenF() - b.greenF()) < 1e-3
           && std::abs(a.blueF() - b.blueF()) < 1e-3 && std::abs(a.alphaF() - b.alphaF()) < 1e-3;
}

TEST_P(SkinRows, HoldTheDesignValues)
{
    const SpecCase &row = GetParam();
    const TerminalSkinSpec spec = TerminalSkin::spec(row.skin);
    EXPECT_EQ(spec.symbolName, row.symbol);
    EXPECT_EQ(spec.foregroundHex, row.foreground);
    EXPECT_EQ(spec.backgroundHex, row.background);
    EXPECT_EQ(spec.caretHex, row.caret);
    EXPECT_EQ(spec.ansi.front(), row.ansi0);
    EXPECT_EQ(spec.ansi.back(), row.ansi15);
    EXPECT_TRUE(sameColor(spec.accent, row.accent));
    EXPECT_TRUE(sameColor(spec.sidebarStops[0], row.sidebarTop));
    EXPECT_TRUE(sameColor(spec.panelFill, row.panelFill));
    EXPECT_TRUE(sameColor(spec.hairline, row.hairline));
    EXPECT_DOUBLE_EQ(spec.selectionOpacity, row.selectionOpacity);
    EXPECT_DOUBLE_EQ(spec.tabSelectionBorderOpacity, row.tabBorderOpacity);
    // The expected fill is built from the row, not from the spec just read: for seaSalt, the
    // accent at alpha 0.16.
    EXPECT_TRUE(sameColor(TerminalSkin::selectionFill(row.skin), TerminalSkin::clampedAlpha(row.accent, row.selectionOpacity)));
}

QColor rgbaF(double r, double g, double b, double a = 1) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }

// Three light and two dark skins, with the first and the last of the list among them. Near-equal
// values are meant to be told apart: linen has foreground 0x24292F but ANSI colour 0 0x24292E.
INSTANTIATE_TEST_SUITE_P(
    Rows, SkinRows,
    ::testing::Values(
        SpecCase{TerminalVisualSkin::seaSalt, "water.waves", 0x183640, 0xE8F4F3, 0x2B85A3, 0x183640, 0xE8F4F3,
                 rgbaF(0.17, 0.52, 0.64), rgbaF(0.86, 0.95, 0.97, 0.94), rgbaF(1, 1, 1, 0.58),
                 rgbaF(0.22, 0.46, 0.52, 0.17), 0.16, 0.28},
        SpecCase{TerminalVisualSkin::linen, "book.closed", 0x24292F, 0xFBFAF6, 0x2F63C4, 0x24292E, 0xFBFAF6,
                 rgbaF(0.2, 0.4, 0.75), rgbaF(0.97, 0.96, 0.93, 0.95), rgbaF(1, 1, 1, 0.6), rgbaF(0.3, 0.3, 0.28, 0.16),
                 0.15, 0.26},
        SpecCase{TerminalVisualSkin::sand, "sun.horizon", 0x586E75, 0xFDF6E3, 0xCB4B16, 0x073642, 0xFDF6E3,
                 rgbaF(0.72, 0.4, 0.15), rgbaF(0.98, 0.95, 0.87, 0.94), rgbaF(1, 1, 1, 0.5), rgbaF(0.55, 0.42, 0.2, 0.18),
                 0.16, 0.28},
        SpecCase{TerminalVisualSkin::dusk, "cloud.moon", 0xF8F8F2, 0x282A36, 0xBD93F9, 0x21222C, 0xFFFFFF,
                 rgbaF(0.74, 0.58, 0.98), rgbaF(0.15, 0.14, 0.2, 0.96), rgbaF(0.16, 0.15, 0.22, 0.88),
                 rgbaF(0.74, 0.58, 0.98, 0.24), 0.24, 0.36},
        SpecCase{TerminalVisualSkin::garnet, "diamond.fill", 0xF3DBDD, 0x1E1113, 0xE04756, 0x2A1A1C, 0xF3DBDD,
                 rgbaF(0.86, 0.3, 0.38), rgbaF(0.14, 0.08, 0.09, 0.96), rgbaF(0.17, 0.1, 0.11, 0.88),
                 rgbaF(0.86, 0.3, 0.38, 0.22), 0.22, 0.36}));

TEST(TerminalVisualSkin, TerminalColoursFollowTheHexRule)
{
    const QColor foreground = TerminalSkin::terminalForeground(TerminalVisualSkin::seaSalt);
    EXPECT_TRUE(sameColor(foreground, rgbaF(0x18 / 255.0, 0x36 / 255.0, 0x40 / 255.0)));
    EXPECT_TRUE(sameColor(TerminalSkin::colorFromHex(0xFF123456), rgbaF(0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0)))
        << "bits above the lowest 24 are ignored";
}

TEST(TerminalVisualSkin, SelectionBlendsTheBackgroundTowardsTheCaret)
{
    const QColor midnight = TerminalSkin::terminalSelectionBackground(TerminalVisualSkin::midnight, 1);
    // The blend has to keep fractions: rounding red to the byte 42 would miss 41.98 by 0.02, twice
    // the tolerance. QColor's own 16-bit steps are about 0.004 on this scale and fit within it.
    EXPECT_NEAR(midnight.redF() * 255, 41.98, 0.01);
    EXPECT_NEAR(midnight.greenF() * 255, 55.34, 0.01);
    EXPECT_NEAR(midnight.blueF() * 255, 84.96, 0.01);
    // The second argument becomes the alpha of the result. 0.5 is stored as the nearest 16-bit
    // step, hence the small tolerance.
    for (const TerminalVisualSkin skin : allCases<TerminalVisualSkin>())
        EXPECT_NEAR(TerminalSkin::terminalSelectionBackground(skin, 0.5).alphaF(), 0.5, 1e-4);
    EXPECT_FLOAT_EQ(TerminalSkin::clampedAlpha(Qt::red, 1.4).alphaF(), 1.0f);
    EXPECT_FLOAT_EQ(TerminalSkin::clampedAlpha(Qt::red, -0.2).alphaF(), 0.0f);
}

TEST(TerminalVisualSkin, BuildsThePaletteTheTerminalViewTakes)
{
    // The second argument is the background's opacity and the third the selection's, which is out
    // of range here on purpose to show the limit.
    const terminal::TerminalPalette palette = TerminalSkin::terminalPalette(TerminalVisualSkin::dusk, 0.86, 1.7);
    EXPECT_EQ(palette.ansi.front(), (terminal::Rgb{0x21, 0x22, 0x2C}));
    EXPECT_EQ(palette.ansi.back(), (terminal::Rgb{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(palette.foreground, (terminal::Rgb{0xF8, 0xF8, 0xF2}));
    EXPECT_EQ(palette.background, (terminal::Rgb{0x28, 0x2A, 0x36}));
    EXPECT_EQ(palette.cursor, (terminal::Rgb{0xBD, 0x93, 0xF9}));
    EXPECT_DOUBLE_EQ(palette.backgroundOpacity, 0.86);
    EXPECT_DOUBLE_EQ(palette.selectionOpacity, 1.0) << "opacities are limited to 0...1";
    for (const TerminalVisualSkin skin : allCases<TerminalVisualSkin>()) {
        // The same 16 colours in two forms: each packed value must split into bytes in red, green,
        // blue order. For 0xBD93F9 the shifts give 0xBD, 0xBD93 cut to 0x93, and 0xF9.
        const auto hex = TerminalSkin::ansiHexPalette(skin);
        const auto engine = TerminalSkin::terminalANSIPalette(skin);
        for (std::size_t index = 0; index < 16; ++index)
            EXPECT_EQ(engine[index], (terminal::Rgb{std::uint8_t(hex[index] >> 16), std::uint8_t(hex[index] >> 8),
                                                    std::uint8_t(hex[index])}));
    }
}

// The skins' own selection (22 % of the caret over the background) is too faint to find in
// every skin: the terminal's palette strengthens it until, laid at the default 86 %, it stands
// 3:1 from the background, and no further than that needs.
TEST(TerminalVisualSkin, ThePaletteSelectionStandsApartFromTheBackgroundInEverySkin)
{
    const auto luminance = [](const QColor &color) {
        // Undoes the sRGB curve, which is a straight line near black and a power above it, because
        // the luminance weights apply to linear light.
        const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    };
    const auto contrast = [&](const QColor &a, const QColor &b) {
        // The lighter colour goes on top, so the order of the arguments does not matter. The ratio
        // runs from 1 for equal colours to 1.05 / 0.05 = 21 for white and black.
        return (std::max(luminance(a), luminance(b)) + 0.05) / (std::min(luminance(a), luminance(b)) + 0.05);
    };
    for (const TerminalVisualSkin skin : allCases<TerminalVisualSkin>()) {
        const terminal::TerminalPalette palette = TerminalSkin::terminalPalette(skin, 0.86, 0.86);
        const QColor background(palette.background.red, palette.background.green, palette.background.blue);
        const QColor selection(palette.selection.red, palette.selection.green, palette.selection.blue);
        // Lays the selection over the background as the view would at 86 %: a channel at 0.2 under
        // a selection at 0.8 becomes 0.2 + 0.6 * 0.86 = 0.716. The factor has to match the
        // selection opacity passed to terminalPalette above.
        const QColor laid = QColor::fromRgbF(float(background.redF() + (selection.redF() - background.redF()) * 0.86),
                                             float(background.greenF() + (selection.greenF() - background.greenF()) * 0.86),
                                             float(background.blueF() + (selection.blueF() - background.blueF()) * 0.86));
        // Shows that the skin's own colour stays well short of 3:1, so the contrast checked next
        // comes from the palette's strengthening.
        EXPECT_LT(contrast(TerminalSkin::terminalSelectionBackground(skin, 1), background), 1.7)
            << rawValue(skin).toStdString() << ": the skin's own selection";
        EXPECT_GE(contrast(laid, background), 3.0) << rawValue(skin).toStdString();
        EXPECT_LT(contrast(laid, background), 3.6) << rawValue(skin).toStdString() << ": stronger than it needs";
    }
}

}  // namespace
