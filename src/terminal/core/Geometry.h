#pragma once

// Positions and sizes on a terminal grid, zero-based, in cells.
namespace terminal {

// A cell position: row 0 is the top row of the screen, column 0 the leftmost column.
struct Point {
    int row = 0;
    int column = 0;
    friend bool operator==(const Point &, const Point &) = default;
};

// A grid size in columns and rows.
struct Size {
    int columns = 0;
    int rows = 0;
    friend bool operator==(const Size &, const Size &) = default;
};

// How many cells of `by` pixels it takes to cover `value` pixels (a picture's rows or columns).
constexpr int ceilDiv(int value, int by) { return (value + by - 1) / by; }

}  // namespace terminal
