// Pictures in the grid: cells that show parts of image placements.
#include "screen/TerminalScreen.h"

#include <algorithm>

namespace terminal {

// Stores pictures in the grid in two forms: cells flagged Image whose extra record names the
// placement and the part shown, or, under text, one underlay run per row that leaves the cells
// alone. Erasing and visiting walk both forms over the screen's rows, so a change to either must
// reach them too. A placement may come in slices: a call that ends early leaves the cursor at the
// left column of its last row, and the next, with fromRow above zero, steps down before it writes.
void TerminalScreen::placeImage(std::uint32_t placement, int columns, int rows, ImageCursor after, bool underText,
                                int fromRow, int toRow)
{
    if (placement == 0 || columns <= 0 || rows <= 0)
        return;
    const CursorState start = m_cursor;
    const bool scroll = after != ImageCursor::Unmoved;
    m_cursor.pendingWrap = false;
    const int left = m_cursor.column;
    const int width = std::min(columns, m_size.columns - left);
    // Capped before the loop, so the toRow test below compares with the rows really placed.
    rows = std::min({rows, maxImageRows, maxImageCells / width});
    for (int r = std::max(fromRow, 0); r < std::min(rows, toRow); ++r) {
        if (r > 0) {
            // Scrolling makes room at the bottom; an unmoved cursor must not scroll, so the
            // picture is cut off there.
            if (scroll)
                index();
            else if (m_cursor.row + 1 < m_size.rows)
                ++m_cursor.row;
            else
                break;
        }
        Row &row = rowAt(m_cursor.row);
        markDirty(m_cursor.row);
        if (underText) {
            // A full row gives up its oldest run to take the new one.
            if (row.underlay.size() >= Row::maxUnderlay)
                row.underlay.erase(row.underlay.begin());
            row.underlay.push_back({placement, std::uint16_t(left), std::uint16_t(width), std::uint16_t(r), 0});
            continue;
        }
        clearWideCharacterAt(row, left, left + width);
        for (int c = 0; c < width; ++c) {
            row.cells[std::size_t(left + c)] = Cell {0, {}, {}, CellFlag::Image, 0};
            // Must follow the cell's assignment, which resets its extra index to 0 and would
            // unlink the record.
            row.ensureExtra(left + c).image = {placement, std::uint16_t(c), std::uint16_t(r)};
        }
        row.noteWritten(left + width);
    }
    // Keeps a following combining mark or repeat from acting on the character printed before the
    // picture.
    m_lastValid = false;
    if (toRow < rows) {
        m_cursor.column = left;  // the rows after come from here
        return;
    }
    switch (after) {
    case ImageCursor::LastRow:
        m_cursor.column = left;
        break;
    case ImageCursor::Right:
        // With right edge 79, left 70 and width 10 give 80, so the cursor stays on 79 with a wrap
        // pending under autowrap.
        if (left + width > rightEdge()) {
            m_cursor.column = rightEdge();
            m_cursor.pendingWrap = m_cursor.autoWrap;
        } else {
            m_cursor.column = left + width;
        }
        break;
    case ImageCursor::Unmoved:
        m_cursor = start;
        break;
    }
}

void TerminalScreen::scrollUpWithCursor(int count)
{
    if (count <= 0 || m_cursor.row < m_top || m_cursor.row > m_bottom)
        return;
    scrollRegionUp(m_top, m_bottom, std::min(count, m_bottom - m_top + 1), true);
    // The cursor follows its line up, stopping at the top margin: row 10 with count 3 becomes 7.
    m_cursor.row = std::max(m_top, m_cursor.row - count);
    m_cursor.pendingWrap = false;
}

void TerminalScreen::eraseImages(const std::function<bool(const ImageFragment &, int, int)> &matches)
{
    const Cell blank;
    for (int r = 0; r < m_size.rows; ++r) {
        Row &row = rowAt(r);
        bool changed = false;
        for (int c = 0; c < row.columns(); ++c) {
            if (!(row.cells[std::size_t(c)].flags & CellFlag::Image))
                continue;
            const CellExtra *extra = row.extra(c);
            // A flagged cell without a record is blanked without asking the predicate.
            if (!extra || matches(extra->image, r, c)) {
                row.cells[std::size_t(c)] = blank;
                changed = true;
            }
        }
        const std::size_t runs = row.underlay.size();
        // One matching column removes the whole run, whereas cells go one by one.
        std::erase_if(row.underlay, [&](const ImageRun &run) {
            for (int c = 0; c < run.count; ++c)
                if (matches({run.placement, std::uint16_t(run.placementColumn + c), run.placementRow}, r, run.column + c))
                    return true;
            return false;
        });
        if (changed || runs != row.underlay.size())
            markDirty(r);
    }
}

void TerminalScreen::forEachImageCell(const std::function<void(const ImageFragment &, int, int)> &visit) const
{
    for (int r = 0; r < m_size.rows; ++r) {
        const Row &line = row(r);
        for (int c = 0; c < line.columns(); ++c)
            if (line.cells[std::size_t(c)].flags & CellFlag::Image)
                if (const CellExtra *extra = line.extra(c))
                    visit(extra->image, r, c);
        // Runs may overlap cells and each other, so a position can be visited more than once;
        // columns beyond the row's width are skipped.
        for (const ImageRun &run : line.underlay)
            for (int c = 0; c < run.count && run.column + c < line.columns(); ++c)
                visit({run.placement, std::uint16_t(run.placementColumn + c), run.placementRow}, r, run.column + c);
    }
}

}  // namespace terminal
