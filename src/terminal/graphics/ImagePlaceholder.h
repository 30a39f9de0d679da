#pragma once

#include "core/Color.h"

#include <cstdint>
#include <string_view>

namespace terminal {

// Cells that show part of a picture placed "virtually": a program prints the placeholder
// character with marks that say which row and column of the picture the cell shows, in a
// foreground colour that names the picture and an underline colour that names the placement.
// Such cells are ordinary text to the screen, so they move, wrap and scroll like text.
namespace ImagePlaceholder {

inline constexpr char32_t character = 0x10EEEE;

// The number a row or column mark stands for, or -1 when `mark` is none of them.
int markValue(char32_t mark);
// The mark that stands for `value` (0 for a value past the table).
char32_t markFor(int value);
// How many rows or columns the marks can name.
int markCount();

struct Cell {
    std::uint32_t image = 0;      // 0 when the cell names no picture
    std::uint32_t placement = 0;  // 0: any virtual placement of the picture
    int row = 0;
    int column = 0;
};

// Reads one placeholder cell from its colours and marks. Marks a cell leaves out are taken
// from `left`, the placeholder just before it on the same line, when that one shows the same
// picture: a cell without marks continues its row one column on, a cell with only a row mark
// continues the column count of a left neighbour on the same row.
Cell read(Color foreground, Color underline, std::u32string_view marks, const Cell *left);

}  // namespace ImagePlaceholder

}  // namespace terminal
