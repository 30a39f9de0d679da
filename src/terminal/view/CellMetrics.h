#pragma once

#include <QRawFont>

namespace terminal {

// The pixel grid a font gives the terminal: whole-pixel cells so rows and columns never
// drift, the baseline inside a cell, and the stroke of underlines and cursors.
struct CellMetrics {
    int width = 8;
    int height = 16;
    int baseline = 12;       // from the top of the cell
    int underlinePosition = 14;
    int lineWidth = 1;       // underline, strike-through and bar cursor thickness

    // Measured on the face the text is drawn with. `lineHeight` scales the font's natural
    // line (1.0 keeps it); it is limited to 0.8...3.
    static CellMetrics measure(const QRawFont &font, double lineHeight);
    friend bool operator==(const CellMetrics &, const CellMetrics &) = default;
};

}  // namespace terminal
