#pragma once

#include <QFont>
#include <QRawFont>

namespace terminal {

namespace FontFace {

// The face a font draws its own glyphs with, at the size the font names. A bitmap face comes
// in fixed sizes, and the font system hands out only its first (the smallest): its glyphs are
// taken from the strike nearest to the size instead.
QRawFont of(const QFont &font);

}  // namespace FontFace

}  // namespace terminal
