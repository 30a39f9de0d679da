#pragma once

#include "platform/RawValue.h"

#include <QColor>
#include <QLinearGradient>

#include <array>

namespace terminal {
struct Rgb;
struct TerminalPalette;
}  // namespace terminal

// The colour theme of the whole application: eight light skins, then eight dark ones.
enum class TerminalVisualSkin {
    seaSalt, mist, ink, sakura, linen, sky, matcha, sand,
    midnight, aurora, ember, dusk, polar, carbon, abyss, garnet
};

// The design values of one skin: interface colours (sRGB, with their own opacity) and the
// terminal's colours as 0xRRGGBB.
struct TerminalSkinSpec {
    QString symbolName;
    bool isDark = false;
    QColor accent;
    std::array<QColor, 2> sidebarStops;  // top first
    QColor panelFill;
    QColor controlFill;
    double selectionOpacity = 0;
    QColor tabSelectionFill;
    double tabSelectionBorderOpacity = 0;
    QColor hairline;
    quint32 foregroundHex = 0;
    quint32 backgroundHex = 0;
    quint32 caretHex = 0;
    std::array<quint32, 16> ansi{};
};

QString rawValue(TerminalVisualSkin skin);

template <>
QList<TerminalVisualSkin> allCases<TerminalVisualSkin>();

// The colours every view takes from the current skin instead of literals.
namespace TerminalSkin {

TerminalSkinSpec spec(TerminalVisualSkin skin);
// "skin.<raw>.name" and "skin.<raw>.summary", localized.
QString localizedName(TerminalVisualSkin skin);
QString localizedSummary(TerminalVisualSkin skin);
QString symbolName(TerminalVisualSkin skin);
// Whether standard controls take the dark appearance.
bool isDark(TerminalVisualSkin skin);

QColor accent(TerminalVisualSkin skin);
QColor panelFill(TerminalVisualSkin skin);
QColor controlFill(TerminalVisualSkin skin);
QColor tabSelectionFill(TerminalVisualSkin skin);
QColor hairline(TerminalVisualSkin skin);
// The accent at the skin's selection opacity, and at its selected-tab border opacity.
QColor selectionFill(TerminalVisualSkin skin);
QColor tabSelectionBorder(TerminalVisualSkin skin);
// Top to bottom through the two sidebar stops, in the painted widget's own bounds.
QLinearGradient sidebarGradient(TerminalVisualSkin skin);

QColor terminalForeground(TerminalVisualSkin skin);
QColor terminalBackground(TerminalVisualSkin skin);
QColor terminalCaret(TerminalVisualSkin skin);
// The background blended 22 % towards the caret, at the given alpha (limited to 0...1).
QColor terminalSelectionBackground(TerminalVisualSkin skin, double alpha);

std::array<quint32, 16> ansiHexPalette(TerminalVisualSkin skin);
std::array<QColor, 16> ansiPreviewColors(TerminalVisualSkin skin);
std::array<terminal::Rgb, 16> terminalANSIPalette(TerminalVisualSkin skin);

// Everything a terminal view paints with: the ANSI colours, text, caret, the background at
// `backgroundOpacity` and the selection colour at `selectionAlpha` (both limited to 0...1).
terminal::TerminalPalette terminalPalette(TerminalVisualSkin skin, double backgroundOpacity, double selectionAlpha);

// The contrast ratio of two colours (1 to 21) as the web's accessibility guidelines define it,
// from their relative luminance; alpha is not looked at.
double contrastRatio(const QColor &first, const QColor &second);

// A colour from 0xRRGGBB (higher bits ignored) with the given alpha.
QColor colorFromHex(quint32 hex, double alpha = 1.0);
// The colour with its alpha replaced by `alpha` limited to 0...1.
QColor clampedAlpha(const QColor &color, double alpha);

}  // namespace TerminalSkin
