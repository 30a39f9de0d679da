#include "preferences/views/TerminalSkinPalette.h"

namespace TerminalSkinPalette {
namespace {

QColor blend(const QColor &under, const QColor &over, double amount)
{
    const auto mix = [amount](double a, double b) { return a + (b - a) * amount; };
    return QColor::fromRgbF(float(mix(under.redF(), over.redF())), float(mix(under.greenF(), over.greenF())),
                            float(mix(under.blueF(), over.blueF())));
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
    return blend(opaque(skin, TerminalSkin::panelFill(skin)), text(skin), 0.62);
}

QColor tertiaryText(TerminalVisualSkin skin)
{
    return blend(opaque(skin, TerminalSkin::panelFill(skin)), text(skin), 0.42);
}

QPalette palette(TerminalVisualSkin skin)
{
    const QColor panel = opaque(skin, TerminalSkin::panelFill(skin));
    const QColor control = opaque(skin, TerminalSkin::controlFill(skin));
    const QColor accent = TerminalSkin::accent(skin);
    const QColor ink = text(skin);
    const QColor base = blend(panel, backdrop(skin), 0.5);

    QPalette palette;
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
        palette.setColor(group, QPalette::Light, blend(control, QColor(Qt::white), 0.3));
        palette.setColor(group, QPalette::Midlight, blend(control, QColor(Qt::white), 0.15));
        palette.setColor(group, QPalette::Mid, blend(control, QColor(Qt::black), 0.2));
        palette.setColor(group, QPalette::Dark, blend(control, QColor(Qt::black), 0.4));
        palette.setColor(group, QPalette::Shadow, QColor(Qt::black));
    }
    return palette;
}

}  // namespace TerminalSkinPalette
