#pragma once

#include "preferences/TerminalVisualSkin.h"

#include <QColor>
#include <QPalette>

// Widget colours from the current skin. The skin's interface colours carry their own
// opacity (made for translucent windows); `opaque` lays them over the skin's own backdrop,
// so opaque widgets show the colour the skin means.
namespace TerminalSkinPalette {

// White for light skins, near black for dark ones.
QColor backdrop(TerminalVisualSkin skin);
QColor opaque(TerminalVisualSkin skin, const QColor &color);
// Primary, secondary and tertiary text on the skin's panels.
QColor text(TerminalVisualSkin skin);
QColor secondaryText(TerminalVisualSkin skin);
QColor tertiaryText(TerminalVisualSkin skin);
// A palette for standard widgets: dark or light as the skin is, panels in the skin's panel
// fill, selection and links in its accent.
QPalette palette(TerminalVisualSkin skin);

}  // namespace TerminalSkinPalette
