/*
 * Works out opaque widget colours from a skin's fills, which may be translucent, by laying them
 * over a solid backdrop, and assembles them into a QPalette. Fainter text and marks pass through
 * readable(), which shifts a colour until it stands out from each surface that surfaces() lists.
 */
#include "preferences/views/TerminalSkinPalette.h"

#include <algorithm>

namespace TerminalSkinPalette {
namespace {

QColor blend(const QColor &under, const QColor &over, double amount)
{
    const auto mix = [amount](double a, double b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(float(mix(under.redF(), over.redF())), float(mix(under.greenF(), over.greenF())),
                            float(mix(under.blueF(), over.blueF())));
}

// A little above 3:1, for the shading between the ends of the sidebar's gradient.
constexpr double readableContrast = 3.2;

// Gives twelve colours: the panel and the two ends of the sidebar gradient, each bare and under
// three fills. The plate then covers them all; a fully transparent one changes nothing.
QList<QColor> surfaces(TerminalVisualSkin skin, const QColor &plate)
{
    const QLinearGradient sidebar = TerminalSkin::sidebarGradient(skin);
    QList<QColor> result;
    for (const QColor &base : {opaque(skin, TerminalSkin::panelFill(skin)), opaque(skin, sidebar.stops().first().second),
                               opaque(skin, sidebar.stops().last().second)}) {
        result.append(base);
        for (const QColor &fill : {TerminalSkin::controlFill(skin), TerminalSkin::tabSelectionFill(skin),
                                   TerminalSkin::selectionFill(skin)})
            result.append(blend(base, fill, fill.alphaF()));
    }
    for (QColor &surface : result)
        surface = blend(surface, plate, plate.alphaF());
    return result;
}

}  // namespace

QColor backdrop(TerminalVisualSkin skin)
{
    return TerminalSkin::isDark(skin) ? QColor(0x16, 0x17, 0x1b) : QColor(0xff, 0xff, 0xff);
}

QColor opaque(TerminalVisualSkin skin, const QColor &color) { return blend(backdrop(skin), color, color.alphaF()); }

QColor text(TerminalVisualSkin skin)
{
    return TerminalSkin::isDark(skin) ? QColor(0xec, 0xee, 0xf2) : QColor(0x1d, 0x1f, 0x23);
}

QColor secondaryText(TerminalVisualSkin skin)
{
    // Starts 62% of the way from the panel to the text colour; readable() moves it further if the
    // contrast is too low.
    return readable(skin, blend(opaque(skin, TerminalSkin::panelFill(skin)), text(skin), 0.62));
}

QColor tertiaryText(TerminalVisualSkin skin)
{
    return readable(skin, blend(opaque(skin, TerminalSkin::panelFill(skin)), text(skin), 0.42));
}

// Step 0 tries the colour unchanged, then each step goes 2% further, so step 10 is 20% of the way
// and step 50 the target itself. The first candidate that passes wins, which keeps the result as
// close to the given colour as the steps allow.
QColor readable(TerminalVisualSkin skin, const QColor &color, const QColor &plate)
{
    const QList<QColor> under = surfaces(skin, plate);
    const auto standsOut = [&under](const QColor &candidate) {
        // A single failing surface rejects the candidate, so the least contrasting one decides.
        return std::all_of(under.cbegin(), under.cend(), [&candidate](const QColor &surface) {
            return TerminalSkin::contrastRatio(candidate, surface) >= readableContrast;
        });
    };
    // A plate can be too light for any shade towards a dark skin's light text (or too dark in a
    // light skin): then the mark goes the other way, towards the skin's backdrop.
    for (const QColor &towards : {text(skin), backdrop(skin)})
        for (int step = 0; step <= 50; ++step) {
            QColor candidate = blend(color, towards, step / 50.0);
            if (standsOut(candidate)) {
                // blend() returns an opaque colour, so the caller's alpha is put back; the
                // contrast was measured without it.
                candidate.setAlphaF(color.alphaF());
                return candidate;
            }
        }
    // Reached when no step passes in either direction; this fallback does not promise the
    // contrast.
    return text(skin);
}

QColor star(TerminalVisualSkin skin) { return readable(skin, QColor(0xff, 0xcc, 0x00)); }

QPalette palette(TerminalVisualSkin skin)
{
    const QColor panel = opaque(skin, TerminalSkin::panelFill(skin));
    const QColor control = opaque(skin, TerminalSkin::controlFill(skin));
    const QColor accent = TerminalSkin::accent(skin);
    const QColor ink = text(skin);
    const QColor base = blend(panel, backdrop(skin), 0.5);

    QPalette palette;
    // Active and Inactive get equal colours, so a window keeps its look when it loses focus.
    // Disabled differs in its fainter ink and a highlight only 40% of the way from panel to
    // accent.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor groupInk = disabled ? tertiaryText(skin) : ink;
        palette.setColor(group, QPalette::Window, panel);
        palette.setColor(group, QPalette::WindowText, groupInk);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, control);
        palette.setColor(group, QPalette::Text, groupInk);
        palette.setColor(group, QPalette::PlaceholderText, tertiaryText(skin));
        palette.setColor(group, QPalette::Button, control);
        palette.setColor(group, QPalette::ButtonText, groupInk);
        palette.setColor(group, QPalette::BrightText, backdrop(skin));
        palette.setColor(group, QPalette::ToolTipBase, base);
        palette.setColor(group, QPalette::ToolTipText, ink);
        palette.setColor(group, QPalette::Highlight, disabled ? blend(panel, accent, 0.4) : accent);
        palette.setColor(group, QPalette::HighlightedText, QColor(Qt::white));
        palette.setColor(group, QPalette::Link, accent);
        palette.setColor(group, QPalette::LinkVisited, accent);
        // The bevel shades are taken from the control colour, lighter towards white and darker
        // towards black, so frames match the buttons.
        palette.setColor(group, QPalette::Light, blend(control, QColor(Qt::white), 0.3));
        palette.setColor(group, QPalette::Midlight, blend(control, QColor(Qt::white), 0.15));
        palette.setColor(group, QPalette::Mid, blend(control, QColor(Qt::black), 0.2));
        palette.setColor(group, QPalette::Dark, blend(control, QColor(Qt::black), 0.4));
        palette.setColor(group, QPalette::Shadow, QColor(Qt::black));
    }
    return palette;
}

}  // namespace TerminalSkinPalette
