#pragma once

#include "screen/Row.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace terminal {

// A row packed for the scrollback: its characters as UTF-8 with rendition changes, runs of
// blanks and side records as short opcodes in between, trailing blanks dropped. A line of
// plain text costs about one byte per character instead of sixteen.
namespace CompactLine {

// Most bytes `row` can pack into.
std::size_t sizeBound(const Row &row);
// Packs `row` into `out`, which has room for sizeBound(row) bytes; returns the bytes written.
std::size_t encodeInto(const Row &row, std::uint8_t *out);
// Packs `row` into `out`, reusing its storage.
void encode(const Row &row, std::vector<std::uint8_t> &out);
// Unpacks a line; the row has the line's own length (at most its original width).
Row decode(std::span<const std::uint8_t> bytes);
// Number of cells the line holds, without unpacking it.
int columns(std::span<const std::uint8_t> bytes);
bool isWrapped(std::span<const std::uint8_t> bytes);
// False when the line certainly holds no side record (marks, links, underline colours).
bool mayHaveSideRecords(std::span<const std::uint8_t> bytes);

}  // namespace CompactLine

}  // namespace terminal
