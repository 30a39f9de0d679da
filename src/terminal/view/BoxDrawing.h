#pragma once

class QColor;
class QPainter;
class QRect;

namespace terminal {

// Box-drawing lines, block elements and the powerline separators, drawn with shapes sized to
// the cell instead of taken from a font, so neighbouring cells join without gaps whatever
// font is in use.
namespace BoxDrawing {

// U+2500-U+259F and U+E0B0-U+E0BF.
bool handles(char32_t c);
// Draws `c` filling `cell`; does nothing for characters it does not handle.
void draw(QPainter &painter, char32_t c, const QRect &cell, const QColor &color);

}  // namespace BoxDrawing

}  // namespace terminal
