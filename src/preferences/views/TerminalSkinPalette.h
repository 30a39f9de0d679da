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
// Primary, secondary and tertiary text on the skin's panels, each readable (3:1) on every
// surface the skin paints.
QColor text(TerminalVisualSkin skin);
QColor secondaryText(TerminalVisualSkin skin);
QColor tertiaryText(TerminalVisualSkin skin);
// The colour moved towards the skin's text colour just as far as it takes to stand 3:1 from
// every surface the skin paints (its panels, the sidebar from top to bottom, and the fills of
// controls, selected tabs and selections laid over them), or towards the skin's backdrop
// where no shade towards its text does (a light plate in a dark skin); a colour that stands
// out already comes back as it is. For marks in a colour of their own (a star, a status, a
// warning); `plate` is a see-through fill the mark sits on (a badge, a tinted button), laid
// over each surface.
QColor readable(TerminalVisualSkin skin, const QColor &color, const QColor &plate = Qt::transparent);
// The yellow of the star that marks a favourite or default profile.
QColor star(TerminalVisualSkin skin);
// A palette for standard widgets: dark or light as the skin is, panels in the skin's panel
// fill, selection and links in its accent.
QPalette palette(TerminalVisualSkin skin);

}  // namespace TerminalSkinPalette
