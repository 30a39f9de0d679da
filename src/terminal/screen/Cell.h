#pragma once

#include "core/CellAttributes.h"
#include "core/Color.h"
#include "screen/MarkList.h"

#include <cstdint>

namespace terminal {

// The current rendition that printed and erased cells take.
struct Pen {
    Color foreground;
    Color background;
    std::uint16_t flags = 0;      // CellFlag bits, never the layout bits
    Color underlineColor;         // default: the text colour
    std::uint32_t hyperlink = 0;  // HyperlinkTable id, 0 for none

    bool needsExtra() const { return hyperlink != 0 || !underlineColor.isDefault(); }
    friend bool operator==(const Pen &, const Pen &) = default;
};

// One screen cell: 16 bytes. `ch` 0 marks a cell never written (a blank). Rare data
// (combining marks, hyperlink, underline colour) lives in the row's side table, which
// `extra` indexes (1-based; 0 for none).
struct Cell {
    char32_t ch = 0;
    Color foreground;
    Color background;
    std::uint16_t flags = 0;
    std::uint16_t extra = 0;

    bool isWide() const { return flags & CellFlag::Wide; }
    bool isWideSpacer() const { return flags & CellFlag::WideSpacer; }
    // Blank, and with nothing that shows (an erased cell with a coloured background shows).
    bool isEmpty() const
    {
        return ch == 0 && background.isDefault()
            && !(flags & (CellFlag::Inverse | CellFlag::WideSpacer | CellFlag::Image));
    }
};

static_assert(sizeof(Cell) == 16);

// Which cell of an image placement a cell shows (the placement lives in the image store).
struct ImageFragment {
    std::uint32_t placement = 0;  // 0 for none
    std::uint16_t column = 0;
    std::uint16_t row = 0;
    friend bool operator==(const ImageFragment &, const ImageFragment &) = default;
};

// Cells of a placement drawn under the text of a row: `count` cells from `column`, showing
// the placement's cells from (`placementRow`, `placementColumn`) on. Text printed or erased
// there leaves them; they go when the row is cleared whole.
struct ImageRun {
    std::uint32_t placement = 0;
    std::uint16_t column = 0;
    std::uint16_t count = 0;
    std::uint16_t placementRow = 0;
    std::uint16_t placementColumn = 0;
    friend bool operator==(const ImageRun &, const ImageRun &) = default;
};

// Data few cells carry, kept beside the row.
struct CellExtra {
    MarkList combining;  // code points joined to the cell's character (marks, emoji sequences)
    std::uint32_t hyperlink = 0;
    Color underlineColor;
    ImageFragment image;
};

}  // namespace terminal
