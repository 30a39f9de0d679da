#pragma once

#include "screen/Row.h"

#include <cstdint>
#include <vector>

namespace terminal {

// A row packed for the scrollback: its characters as UTF-8 with rendition changes, runs of
// blanks and side records as short opcodes in between, trailing blanks dropped. A line of
// plain text costs about one byte per character instead of sixteen.
namespace CompactLine {

// Packs `row` into `out`, reusing its storage.
void encode(const Row &row, std::vector<std::uint8_t> &out);
// Unpacks a line; the row has the line's own length (at most its original width).
Row decode(const std::vector<std::uint8_t> &bytes);
// Number of cells the line holds, without unpacking it.
int columns(const std::vector<std::uint8_t> &bytes);
bool isWrapped(const std::vector<std::uint8_t> &bytes);

}  // namespace CompactLine

}  // namespace terminal
