#pragma once

#include "core/Color.h"

#include <array>

namespace terminal {

// The colours a terminal view paints with when a cell asks for a default or one of the
// sixteen ANSI colours. The application builds it from the current skin and hands it to each
// view; the engine itself never reads settings.
struct TerminalPalette {
    // Entries 0-7 the normal and 8-15 the bright ANSI colours.
    std::array<Rgb, 16> ansi{};
    Rgb foreground;
    Rgb background;
    // 0 (fully clear) to 1 (opaque).
    double backgroundOpacity = 1.0;
    Rgb cursor;
    Rgb selection;
    double selectionOpacity = 1.0;

    friend bool operator==(const TerminalPalette &, const TerminalPalette &) = default;
};

}  // namespace terminal
