/*
 * Holds the design values of sixteen skins in one constant table and answers questions about a
 * skin's look from it. A skin's enumerator value is its row index, so row() leads a query to its
 * numbers, which become QColor for the interface or terminal::Rgb for the terminal on each call.
 * Nothing is kept between calls, so their order does not matter. The selection colour in
 * terminalPalette() is the exception to plain lookup: it is searched for by contrast, starting
 * from the skin's background and caret.
 */
#include "preferences/TerminalVisualSkin.h"

#include "platform/L10n.h"
#include "terminal/core/TerminalPalette.h"

#include <algorithm>
#include <cmath>

namespace {

// Components from 0 to 1, as plain doubles so that the whole table can be a compile-time constant;
// a QColor is made only when color() is called.
struct Rgba {
    double red, green, blue, alpha;
    QColor color() const { return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha)); }
};

// Filled by position, so the order of the fields must match the braces in every row. Neighbours of
// one type can be swapped without a compile error: the three hex values follow each other as
// foreground, background, caret, and an exchange would only show on screen.
struct SkinRow {
    const char *symbolName;
    bool isDark;
    Rgba accent;
    std::array<Rgba, 2> sidebarStops;
    Rgba panelFill;
    Rgba controlFill;
    double selectionOpacity;
    Rgba tabSelectionFill;
    double tabSelectionBorderOpacity;
    Rgba hairline;
    quint32 foregroundHex;
    quint32 backgroundHex;
    quint32 caretHex;
    // Indexed by ANSI colour number: by convention 0 to 7 are the normal colours and 8 to 15 the
    // bright ones, so seaSalt's red is entry 1 (0xC0392B) and its bright red entry 9 (0xE0554A).
    std::array<quint32, 16> ansi;
};

// One row per skin, in the order of the enumeration.
constexpr std::array<SkinRow, 16> rows{{
        // seaSalt
        {"water.waves", false, {0.17, 0.52, 0.64, 1}, {{{0.86, 0.95, 0.97, 0.94}, {0.98, 0.94, 0.86, 0.78}}}, {1, 1, 1, 0.58}, {0.98, 0.99, 0.96, 0.76}, 0.16, {0.78, 0.93, 0.91, 0.74}, 0.28, {0.22, 0.46, 0.52, 0.17},
         0x183640, 0xE8F4F3, 0x2B85A3,
         {0x183640, 0xC0392B, 0x2E8B57, 0xB58A00, 0x2565AE, 0x9C4DA0, 0x0E7C8C, 0xD2E0DF, 0x4A6670, 0xE0554A, 0x36A76A, 0xCBA31E, 0x3B82C4, 0xB566B8, 0x1FA0AE, 0xE8F4F3}},
        // mist
        {"leaf", false, {0.23, 0.48, 0.42, 1}, {{{0.9, 0.97, 0.92, 0.92}, {0.98, 0.93, 0.88, 0.82}}}, {1, 1, 1, 0.54}, {1, 1, 1, 0.72}, 0.17, {0.79, 0.92, 0.84, 0.72}, 0.28, {0.28, 0.43, 0.36, 0.18},
         0x17382F, 0xEAF5EC, 0x3B7A6B,
         {0x17382F, 0xB0472B, 0x4E8A3E, 0xA88400, 0x3A76A0, 0x9C5A8C, 0x2A8574, 0xD6E2D8, 0x557064, 0xD35F3E, 0x63A64E, 0xC29A1E, 0x4E86B8, 0xB56F9E, 0x36A28C, 0xEAF5EC}},
        // ink
        {"paintbrush.pointed", false, {0.18, 0.25, 0.31, 1}, {{{0.88, 0.88, 0.84, 0.95}, {0.76, 0.8, 0.78, 0.85}}}, {0.98, 0.96, 0.9, 0.48}, {0.97, 0.95, 0.88, 0.74}, 0.15, {0.91, 0.88, 0.77, 0.7}, 0.28, {0.22, 0.25, 0.24, 0.2},
         0x243238, 0xE7E3D7, 0x2E404F,
         {0x243238, 0xB83A2E, 0x4E7A32, 0xA07E00, 0x35618C, 0x8E4B84, 0x2A7D74, 0xCFC9B8, 0x5A5548, 0xD1533E, 0x63924A, 0xBE961E, 0x4A7BA8, 0xA9639E, 0x369A8E, 0xF3EEDD}},
        // sakura
        {"sparkles", false, {0.85, 0.35, 0.52, 1}, {{{0.99, 0.92, 0.95, 0.94}, {0.97, 0.94, 0.98, 0.8}}}, {1, 1, 1, 0.58}, {1, 0.97, 0.98, 0.78}, 0.16, {0.98, 0.86, 0.91, 0.74}, 0.28, {0.72, 0.4, 0.52, 0.18},
         0x4A2C38, 0xFBF0F4, 0xD35C86,
         {0x4A2C38, 0xC0392B, 0x4E8A4A, 0xB8860B, 0x3A72B0, 0xB5388A, 0x2A8E9A, 0xE9DCE2, 0x8A6B76, 0xE0574A, 0x5EA65A, 0xC9A227, 0x4E86C4, 0xCE4F9E, 0x38A2AE, 0xFBF0F4}},
        // linen
        {"book.closed", false, {0.2, 0.4, 0.75, 1}, {{{0.97, 0.96, 0.93, 0.95}, {0.94, 0.93, 0.89, 0.82}}}, {1, 1, 1, 0.6}, {0.99, 0.98, 0.96, 0.8}, 0.15, {0.9, 0.92, 0.97, 0.72}, 0.26, {0.3, 0.3, 0.28, 0.16},
         0x24292F, 0xFBFAF6, 0x2F63C4,
         {0x24292E, 0xD73A49, 0x22863A, 0xB08800, 0x0366D6, 0x6F42C1, 0x1B7C83, 0xD1D5DA, 0x6A737D, 0xCB2431, 0x28A745, 0xDBAB09, 0x2188FF, 0x8A63D2, 0x3192AA, 0xFBFAF6}},
        // sky
        {"sun.max", false, {0.1, 0.5, 0.8, 1}, {{{0.88, 0.94, 0.99, 0.94}, {0.95, 0.97, 1, 0.8}}}, {1, 1, 1, 0.56}, {0.96, 0.98, 1, 0.78}, 0.16, {0.8, 0.9, 0.98, 0.74}, 0.28, {0.2, 0.45, 0.65, 0.18},
         0x18344A, 0xEAF3FB, 0x1E7BC4,
         {0x18344A, 0xC63C3C, 0x2E8B57, 0xB58A00, 0x1E6FB8, 0x9B4DC4, 0x0E8FA0, 0xDCE6EE, 0x5A7386, 0xE05555, 0x36A76A, 0xCBA31E, 0x3B8FD6, 0xB566D8, 0x22A6B8, 0xEAF3FB}},
        // matcha
        {"cup.and.saucer", false, {0.3, 0.55, 0.25, 1}, {{{0.93, 0.96, 0.88, 0.94}, {0.97, 0.97, 0.9, 0.8}}}, {1, 1, 1, 0.55}, {0.97, 0.98, 0.93, 0.78}, 0.17, {0.85, 0.92, 0.78, 0.72}, 0.28, {0.35, 0.45, 0.25, 0.18},
         0x2C3A22, 0xF0F4E6, 0x5C8A3C,
         {0x2C3A22, 0xB0472B, 0x4E7A2E, 0xA88400, 0x3A72A0, 0x9C5A8C, 0x2A8574, 0xDEE3D2, 0x66735A, 0xD35F3E, 0x639A44, 0xC29A1E, 0x4E86B8, 0xB56F9E, 0x36A28C, 0xF0F4E6}},
        // sand
        {"sun.horizon", false, {0.72, 0.4, 0.15, 1}, {{{0.98, 0.95, 0.87, 0.94}, {0.96, 0.92, 0.83, 0.82}}}, {1, 1, 1, 0.5}, {0.99, 0.96, 0.89, 0.78}, 0.16, {0.95, 0.88, 0.74, 0.72}, 0.28, {0.55, 0.42, 0.2, 0.18},
         0x586E75, 0xFDF6E3, 0xCB4B16,
         {0x073642, 0xDC322F, 0x859900, 0xB58900, 0x268BD2, 0xD33682, 0x2AA198, 0xEEE8D5, 0x002B36, 0xCB4B16, 0x586E75, 0x657B83, 0x839496, 0x6C71C4, 0x93A1A1, 0xFDF6E3}},
        // midnight
        {"moon.stars", true, {0.42, 0.52, 0.96, 1}, {{{0.07, 0.09, 0.16, 0.96}, {0.14, 0.15, 0.24, 0.92}}}, {0.1, 0.12, 0.21, 0.88}, {0.14, 0.16, 0.27, 0.84}, 0.24, {0.42, 0.52, 0.96, 0.3}, 0.36, {0.45, 0.55, 0.96, 0.24},
         0xD9E6FF, 0x121725, 0x7FAAFF,
         {0x1B2233, 0xE06C75, 0x7FD88F, 0xE5C07B, 0x7FAAFF, 0xC599F0, 0x56C7D6, 0xC8D3F0, 0x3B4568, 0xF07C86, 0x92E5A2, 0xF0CE8E, 0x9CC0FF, 0xD4ADF5, 0x6FD9E6, 0xE6ECFF}},
        // aurora
        {"waveform.path.ecg", true, {0.2, 0.78, 0.54, 1}, {{{0.03, 0.15, 0.12, 0.96}, {0.05, 0.19, 0.24, 0.92}}}, {0.05, 0.18, 0.16, 0.86}, {0.08, 0.23, 0.2, 0.84}, 0.2, {0.2, 0.78, 0.54, 0.26}, 0.36, {0.25, 0.86, 0.62, 0.24},
         0xD8F7EA, 0x081F1A, 0x33C789,
         {0x0C2620, 0xE0685E, 0x33C789, 0xD8C15A, 0x4F9FD0, 0xB07BD6, 0x3AC7B0, 0xC2E6DB, 0x2E5A4E, 0xF0827A, 0x52E0A0, 0xEDD474, 0x6FB8E0, 0xC694E8, 0x5AE0CC, 0xD8F7EA}},
        // ember
        {"flame", true, {0.96, 0.49, 0.14, 1}, {{{0.18, 0.14, 0.11, 0.96}, {0.1, 0.08, 0.07, 0.92}}}, {0.18, 0.14, 0.11, 0.88}, {0.22, 0.17, 0.13, 0.84}, 0.22, {1, 0.66, 0.18, 0.24}, 0.36, {0.96, 0.5, 0.18, 0.22},
         0xF4E9DD, 0x211915, 0xF57D24,
         {0x2B211C, 0xE05A3A, 0xB8BB26, 0xF0A94A, 0x83A598, 0xE08BB0, 0x8EC07C, 0xE6D5C3, 0x5C4A3E, 0xF07050, 0xC8CC48, 0xF5C066, 0x9CBAB0, 0xF0A0C0, 0xA6D090, 0xF4E9DD}},
        // dusk
        {"cloud.moon", true, {0.74, 0.58, 0.98, 1}, {{{0.15, 0.14, 0.2, 0.96}, {0.19, 0.16, 0.26, 0.92}}}, {0.16, 0.15, 0.22, 0.88}, {0.2, 0.18, 0.27, 0.84}, 0.24, {0.74, 0.58, 0.98, 0.28}, 0.36, {0.74, 0.58, 0.98, 0.24},
         0xF8F8F2, 0x282A36, 0xBD93F9,
         {0x21222C, 0xFF5555, 0x50FA7B, 0xF1FA8C, 0xBD93F9, 0xFF79C6, 0x8BE9FD, 0xF8F8F2, 0x6272A4, 0xFF6E6E, 0x69FF94, 0xFFFFA5, 0xD6ACFF, 0xFF92DF, 0xA4FFFF, 0xFFFFFF}},
        // polar
        {"snowflake", true, {0.51, 0.63, 0.76, 1}, {{{0.15, 0.18, 0.23, 0.96}, {0.19, 0.23, 0.29, 0.92}}}, {0.17, 0.2, 0.26, 0.88}, {0.22, 0.26, 0.33, 0.84}, 0.22, {0.51, 0.63, 0.76, 0.26}, 0.36, {0.51, 0.63, 0.76, 0.24},
         0xD8DEE9, 0x2E3440, 0x88C0D0,
         {0x3B4252, 0xBF616A, 0xA3BE8C, 0xEBCB8B, 0x81A1C1, 0xB48EAD, 0x88C0D0, 0xE5E9F0, 0x4C566A, 0xBF616A, 0xA3BE8C, 0xEBCB8B, 0x81A1C1, 0xB48EAD, 0x8FBCBB, 0xECEFF4}},
        // carbon
        {"cube", true, {0.38, 0.69, 0.94, 1}, {{{0.14, 0.16, 0.19, 0.96}, {0.17, 0.19, 0.23, 0.92}}}, {0.16, 0.17, 0.21, 0.88}, {0.2, 0.22, 0.26, 0.84}, 0.22, {0.38, 0.69, 0.94, 0.26}, 0.36, {0.38, 0.69, 0.94, 0.22},
         0xABB2BF, 0x282C34, 0x61AFEF,
         {0x282C34, 0xE06C75, 0x98C379, 0xE5C07B, 0x61AFEF, 0xC678DD, 0x56B6C2, 0xDCDFE4, 0x5C6370, 0xE06C75, 0x98C379, 0xE5C07B, 0x61AFEF, 0xC678DD, 0x56B6C2, 0xFFFFFF}},
        // abyss
        {"drop.fill", true, {0.16, 0.72, 0.74, 1}, {{{0.04, 0.12, 0.15, 0.96}, {0.05, 0.16, 0.2, 0.92}}}, {0.05, 0.15, 0.18, 0.88}, {0.07, 0.19, 0.23, 0.84}, 0.22, {0.16, 0.72, 0.74, 0.26}, 0.36, {0.16, 0.72, 0.74, 0.24},
         0xCDE8EA, 0x081E22, 0x2AB7BE,
         {0x0A2429, 0xE05561, 0x33C08D, 0xE0B15A, 0x3D8FD1, 0xB07BD6, 0x2CC0C8, 0xB8D4D6, 0x3A5B60, 0xF06E78, 0x4FD9A4, 0xF0C572, 0x59A6E0, 0xC694E8, 0x4FD8E0, 0xE6F4F5}},
        // garnet
        {"diamond.fill", true, {0.86, 0.3, 0.38, 1}, {{{0.14, 0.08, 0.09, 0.96}, {0.19, 0.1, 0.11, 0.92}}}, {0.17, 0.1, 0.11, 0.88}, {0.22, 0.13, 0.14, 0.84}, 0.22, {0.92, 0.58, 0.3, 0.24}, 0.36, {0.86, 0.3, 0.38, 0.22},
         0xF3DBDD, 0x1E1113, 0xE04756,
         {0x2A1A1C, 0xE0555F, 0xA3B85C, 0xE0A84A, 0x9A7BD0, 0xE06B9E, 0x4FB8AE, 0xE8D5D6, 0x6A4A4E, 0xF06E78, 0xB8CC70, 0xF0C066, 0xB294E0, 0xF086B4, 0x66CEC4, 0xF3DBDD}},
}};

// The index is not checked, so the skin must be one of the sixteen enumerators. They count from 0
// in declaration order, which makes midnight index 8 and the ninth row; moving an enumerator means
// moving its row too.
const SkinRow &row(TerminalVisualSkin skin) { return rows[static_cast<std::size_t>(skin)]; }

double unit(double value) { return std::clamp(value, 0.0, 1.0); }

// Splits the value by shifting and masking, without going through QColor, so the bytes arrive
// exactly: 0x2B85A3 gives 43, 133, 163. Bits above the lowest 24 are dropped.
terminal::Rgb rgb(quint32 hex)
{
    return {static_cast<std::uint8_t>((hex >> 16) & 0xFF), static_cast<std::uint8_t>((hex >> 8) & 0xFF),
            static_cast<std::uint8_t>(hex & 0xFF)};
}

terminal::Rgb rgb(const QColor &color)
{
    // Rounds to the nearest byte, as a plain cast would cut 42.99 down to 42; the limit to 0...1
    // keeps the product within 0...255 so that it fits the byte.
    const auto component = [](float value) { return static_cast<std::uint8_t>(std::lround(unit(value) * 255.0)); };
    return {component(color.redF()), component(color.greenF()), component(color.blueF())};
}

QColor mixed(const QColor &from, const QColor &to, double share)
{
    const auto channel = [share](double a, double b) { return float(a + (b - a) * share); };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()));
}

// The selection the terminal paints. The skin's own (22 % of the caret over the background)
// differs from the background by only 1.3:1 to 1.6:1, so selected text was hard to find, in
// light skins nearly invisible. It moves on along background -> caret -> foreground in small
// steps until, laid at the terminal's default opacity (86 %) over the background, it stands
// 3:1 from it; 3.3 leaves room for what shows beneath a translucent terminal.
QColor visibleSelection(TerminalVisualSkin skin)
{
    constexpr double defaultTerminalOpacity = 0.86;
    constexpr double wantedContrast = 3.3;
    const QColor background = TerminalSkin::terminalBackground(skin);
    const QColor caret = TerminalSkin::terminalCaret(skin);
    const QColor foreground = TerminalSkin::terminalForeground(skin);
    // One number covers both legs of the path: 0.22 is 22 % of the way from background to caret, 1
    // is the caret itself, and 1.25 is a quarter of the way from caret to foreground.
    const auto along = [&](double step) { return step <= 1 ? mixed(background, caret, step) : mixed(caret, foreground, step - 1); };
    // Starts from the same 22 % that terminalSelectionBackground() uses, so a skin whose own
    // selection already has the contrast keeps it.
    double step = 0.22;
    // Each candidate is first laid over the background, since that blend, not the pure colour, is
    // what has to stand out. The bound on the step ends the loop after about 178 rounds at most,
    // even for a skin whose foreground itself falls short of the contrast.
    while (step < 2 && TerminalSkin::contrastRatio(mixed(background, along(step), defaultTerminalOpacity), background) < wantedContrast)
        step += 0.01;
    // Adding 0.01 repeatedly can carry the step slightly past 2, where a share above 1 would
    // overshoot the foreground; the limit ends the path exactly there.
    return along(std::min(step, 2.0));
}

}  // namespace

// Gives each skin a text that does not depend on the enumerator's number. localizedName() and
// localizedSummary() build their keys from it, so a changed text here needs the matching string
// entries changed as well.
QString rawValue(TerminalVisualSkin skin)
{
    switch (skin) {
    case TerminalVisualSkin::seaSalt: return QStringLiteral("seaSalt");
    case TerminalVisualSkin::mist: return QStringLiteral("mist");
    case TerminalVisualSkin::ink: return QStringLiteral("ink");
    case TerminalVisualSkin::sakura: return QStringLiteral("sakura");
    case TerminalVisualSkin::linen: return QStringLiteral("linen");
    case TerminalVisualSkin::sky: return QStringLiteral("sky");
    case TerminalVisualSkin::matcha: return QStringLiteral("matcha");
    case TerminalVisualSkin::sand: return QStringLiteral("sand");
    case TerminalVisualSkin::midnight: return QStringLiteral("midnight");
    case TerminalVisualSkin::aurora: return QStringLiteral("aurora");
    case TerminalVisualSkin::ember: return QStringLiteral("ember");
    case TerminalVisualSkin::dusk: return QStringLiteral("dusk");
    case TerminalVisualSkin::polar: return QStringLiteral("polar");
    case TerminalVisualSkin::carbon: return QStringLiteral("carbon");
    case TerminalVisualSkin::abyss: return QStringLiteral("abyss");
    case TerminalVisualSkin::garnet: return QStringLiteral("garnet");
    }
    // Reached only by a value outside the enumeration, which gives a null string.
    return {};
}

// Counts through the rows and casts each index back to a skin, the reverse of row(), so the list
// is in declaration order. It relies on the enumerators having no gaps and on the table having one
// row for each.
template <>
QList<TerminalVisualSkin> allCases<TerminalVisualSkin>()
{
    QList<TerminalVisualSkin> skins;
    for (std::size_t index = 0; index < rows.size(); ++index)
        skins.append(static_cast<TerminalVisualSkin>(index));
    return skins;
}

namespace TerminalSkin {

TerminalSkinSpec spec(TerminalVisualSkin skin)
{
    const SkinRow &values = row(skin);
    TerminalSkinSpec result;
    result.symbolName = QString::fromLatin1(values.symbolName);
    result.isDark = values.isDark;
    result.accent = values.accent.color();
    result.sidebarStops = {values.sidebarStops[0].color(), values.sidebarStops[1].color()};
    result.panelFill = values.panelFill.color();
    result.controlFill = values.controlFill.color();
    result.selectionOpacity = values.selectionOpacity;
    result.tabSelectionFill = values.tabSelectionFill.color();
    result.tabSelectionBorderOpacity = values.tabSelectionBorderOpacity;
    result.hairline = values.hairline.color();
    result.foregroundHex = values.foregroundHex;
    result.backgroundHex = values.backgroundHex;
    result.caretHex = values.caretHex;
    result.ansi = values.ansi;
    return result;
}

QString localizedName(TerminalVisualSkin skin)
{
    const QString key = QStringLiteral("skin.") + rawValue(skin) + QStringLiteral(".name");
    return L10n::string(key);
}

QString localizedSummary(TerminalVisualSkin skin)
{
    const QString key = QStringLiteral("skin.") + rawValue(skin) + QStringLiteral(".summary");
    return L10n::string(key);
}

QString symbolName(TerminalVisualSkin skin) { return QString::fromLatin1(row(skin).symbolName); }
bool isDark(TerminalVisualSkin skin) { return row(skin).isDark; }
QColor accent(TerminalVisualSkin skin) { return row(skin).accent.color(); }
QColor panelFill(TerminalVisualSkin skin) { return row(skin).panelFill.color(); }
QColor controlFill(TerminalVisualSkin skin) { return row(skin).controlFill.color(); }
QColor tabSelectionFill(TerminalVisualSkin skin) { return row(skin).tabSelectionFill.color(); }
QColor hairline(TerminalVisualSkin skin) { return row(skin).hairline.color(); }

// The opacity replaces the accent's alpha and is not multiplied with it. For seaSalt this is the
// accent at 0.16.
QColor selectionFill(TerminalVisualSkin skin) { return clampedAlpha(accent(skin), row(skin).selectionOpacity); }

// Takes the accent and not tabSelectionFill, so the border can differ in hue from the fill: garnet
// has a red accent around an orange fill.
QColor tabSelectionBorder(TerminalVisualSkin skin)
{
    return clampedAlpha(accent(skin), row(skin).tabSelectionBorderOpacity);
}

QLinearGradient sidebarGradient(TerminalVisualSkin skin)
{
    // The gradient runs from 0 to 1 in units of the painted object, not pixels. Without the object
    // mode it would end after one pixel and the rest would be filled with the bottom colour.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, row(skin).sidebarStops[0].color());
    gradient.setColorAt(1, row(skin).sidebarStops[1].color());
    return gradient;
}

QColor terminalForeground(TerminalVisualSkin skin) { return colorFromHex(row(skin).foregroundHex); }
QColor terminalBackground(TerminalVisualSkin skin) { return colorFromHex(row(skin).backgroundHex); }
QColor terminalCaret(TerminalVisualSkin skin) { return colorFromHex(row(skin).caretHex); }

// Computes the plain blend without looking at contrast; terminalPalette() takes its selection from
// visibleSelection() instead. In seaSalt the red channel goes from 232 towards 43 and lands near
// 190 (0.78 * 232 + 0.22 * 43).
QColor terminalSelectionBackground(TerminalVisualSkin skin, double alpha)
{
    const QColor background = terminalBackground(skin);
    const QColor caret = terminalCaret(skin);
    const auto blend = [](float from, float to) { return 0.78f * from + 0.22f * to; };
    return QColor::fromRgbF(blend(background.redF(), caret.redF()), blend(background.greenF(), caret.greenF()),
                            blend(background.blueF(), caret.blueF()), float(unit(alpha)));
}

std::array<quint32, 16> ansiHexPalette(TerminalVisualSkin skin) { return row(skin).ansi; }

std::array<QColor, 16> ansiPreviewColors(TerminalVisualSkin skin)
{
    std::array<QColor, 16> colors;
    for (std::size_t index = 0; index < colors.size(); ++index)
        colors[index] = colorFromHex(row(skin).ansi[index]);
    return colors;
}

std::array<terminal::Rgb, 16> terminalANSIPalette(TerminalVisualSkin skin)
{
    std::array<terminal::Rgb, 16> palette;
    for (std::size_t index = 0; index < palette.size(); ++index)
        palette[index] = rgb(row(skin).ansi[index]);
    return palette;
}

terminal::TerminalPalette terminalPalette(TerminalVisualSkin skin, double backgroundOpacity, double selectionAlpha)
{
    terminal::TerminalPalette palette;
    palette.ansi = terminalANSIPalette(skin);
    palette.foreground = rgb(row(skin).foregroundHex);
    palette.background = rgb(row(skin).backgroundHex);
    palette.backgroundOpacity = unit(backgroundOpacity);
    palette.cursor = rgb(row(skin).caretHex);
    // Chosen for an opacity of 86 %, whatever selectionAlpha is: a lower alpha lets more
    // background through and can bring the contrast below the wanted value.
    palette.selection = rgb(visibleSelection(skin));
    palette.selectionOpacity = unit(selectionAlpha);
    return palette;
}

// Dividing the lighter by the darker makes the order of the arguments irrelevant. The 0.05 on both
// sides keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21, and equal colours
// give 1.
double contrastRatio(const QColor &first, const QColor &second)
{
    const auto luminance = [](const QColor &color) {
        // Undoes the sRGB encoding before the weights are applied, as luminance adds up only in
        // linear light: a stored 0.5 counts as about 0.214. Small values take the straight branch
        // of the curve.
        const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    };
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Each byte is divided by 255, so 0xFF becomes exactly 1; the alpha is limited first, as
// QColor::fromRgbF() takes no alpha outside 0...1.
QColor colorFromHex(quint32 hex, double alpha)
{
    return QColor::fromRgbF(float((hex >> 16) & 0xFF) / 255.0f, float((hex >> 8) & 0xFF) / 255.0f,
                            float(hex & 0xFF) / 255.0f, float(unit(alpha)));
}

QColor clampedAlpha(const QColor &color, double alpha)
{
    QColor result = color;
    result.setAlphaF(float(unit(alpha)));
    return result;
}

}  // namespace TerminalSkin
