#pragma once

#include "screen/Cell.h"

#include <cstring>
#include <string>
#include <vector>

namespace terminal {

// One line of cells. `wrapped` is set when text ran past the last column into the next
// row (a soft wrap), which reflow and text export use to rejoin the logical line.
struct Row {
    std::vector<Cell> cells;
    std::vector<CellExtra> extras;
    bool wrapped = false;
    // Set when a wide character may be in the row, so the common narrow-only row skips the
    // checks that keep wide characters whole.
    bool hasWide = false;
    // Every cell from this column on is a default blank (all zero bytes), so erasing and
    // looking for the end of the text stop there. Whatever writes cells other than through
    // fill, reset, resize and appendFrom raises it with noteWritten.
    int blankFrom = 0;
    // Pictures under the text, oldest first (at most maxUnderlay; the oldest go first).
    std::vector<ImageRun> underlay;
    static constexpr std::size_t maxUnderlay = 64;

    Row() = default;
    explicit Row(int columns) : cells(std::size_t(columns)) {}

    int columns() const { return int(cells.size()); }
    // Cells before `end` may have been written.
    void noteWritten(int end) { blankFrom = end > blankFrom ? end : blankFrom; }
    const CellExtra *extra(int column) const
    {
        const Cell &cell = cells[std::size_t(column)];
        return cell.extra ? &extras[cell.extra - 1u] : nullptr;
    }
    // The cell's side record, created when missing.
    CellExtra &ensureExtra(int column)
    {
        const std::uint16_t index = cells[std::size_t(column)].extra;
        return index ? extras[index - 1u] : addExtra(column);
    }
    void setExtra(int column, const CellExtra &extra);

    // Blanks cells [from, to) with `blank`, keeping the row's length.
    void fill(int from, int to, const Cell &blank);
    // Blanks the cells from `from` (0 to columns()) to the end with the default blank: only
    // those before the blank tail need clearing. Inline, as erasing to the end of the line
    // is among the commonest sequences.
    void clearFrom(int from)
    {
        if (from >= blankFrom)
            return;
        std::memset(static_cast<void *>(cells.data() + from), 0, std::size_t(blankFrom - from) * sizeof(Cell));
        blankFrom = from;
    }
    // Blanks the whole row and drops its side table and wrap flag.
    void reset(int columns, const Cell &blank);
    void resize(int columns);
    // Number of cells up to the last one that is not empty.
    int usedColumns() const;
    bool isEmpty() const { return usedColumns() == 0; }

    // The row as UTF-8, blanks as spaces, trailing blanks trimmed unless `trimTrailing` is false.
    std::string text(bool trimTrailing = true) const;
    // Appends cells [from, to) of `source`, carrying their side records.
    void appendFrom(const Row &source, int from, int to);

private:
    // A new, empty side record for the cell, which has none.
    CellExtra &addExtra(int column);
};

}  // namespace terminal
