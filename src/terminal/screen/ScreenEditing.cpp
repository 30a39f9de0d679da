// Cursor motion, erasing, insertion and deletion, scrolling, margins and tab stops.
#include "screen/TerminalScreen.h"

#include <algorithm>

namespace terminal {

namespace {

// The extra index refers to the source row's own side table, so it is zeroed in the copy and
// setExtra gives the target cell a record of its own. Cells are written directly here, not through
// fill, which is why blankFrom and hasWide must be kept up by hand.
void copyCell(Row &target, int targetColumn, const Row &source, int sourceColumn)
{
    Cell cell = source.cells[std::size_t(sourceColumn)];
    const std::uint16_t extra = cell.extra;
    cell.extra = 0;
    target.cells[std::size_t(targetColumn)] = cell;
    target.noteWritten(targetColumn + 1);
    target.hasWide = target.hasWide || cell.isWide();
    if (extra) {
        // A copy first: source and target may be the same row, whose side table can move.
        const CellExtra copy = source.extras[extra - 1u];
        target.setExtra(targetColumn, copy);
    }
}

}  // namespace

// ---- Cursor ----

void TerminalScreen::carriageReturn()
{
    m_cursor.column = leftEdge();
    m_cursor.pendingWrap = false;
}

// Scrolls only when the cursor is exactly on the bottom margin. Below the margin it steps down to
// the last row and stops there; on the margin but outside the left and right margins nothing
// moves.
void TerminalScreen::index()
{
    m_cursor.pendingWrap = false;
    if (m_cursor.row == m_bottom) {
        if (cursorInsideHorizontalMargins())
            scrollRegionUp(m_top, m_bottom, 1, true);
    } else if (m_cursor.row < m_size.rows - 1) {
        ++m_cursor.row;
    }
}

// The mirror of index at the top margin. The lines pushed out at the bottom are dropped, since
// scrollRegionDown records no history.
void TerminalScreen::reverseIndex()
{
    m_cursor.pendingWrap = false;
    if (m_cursor.row == m_top) {
        if (cursorInsideHorizontalMargins())
            scrollRegionDown(m_top, m_bottom, 1);
    } else if (m_cursor.row > 0) {
        --m_cursor.row;
    }
}

void TerminalScreen::backspace()
{
    m_cursor.pendingWrap = false;
    if (m_cursor.column > leftEdge())
        --m_cursor.column;
}

// A tab at the right edge leaves a pending wrap alone: text after it goes on the next row.
void TerminalScreen::tab(int count)
{
    const int right = rightEdge();
    if (m_cursor.column < right)
        m_cursor.pendingWrap = false;
    // Each step leaves the current column before looking for a stop, so a cursor already on a stop
    // goes to the next one. With stops at 8 and 16, one tab from 8 ends at 16; with no stop left
    // it ends at the right edge.
    while (count-- > 0 && m_cursor.column < right) {
        ++m_cursor.column;
        while (m_cursor.column < right && !m_tabStops[std::size_t(m_cursor.column)])
            ++m_cursor.column;
    }
}

void TerminalScreen::backTab(int count)
{
    const int left = leftEdge();
    m_cursor.pendingWrap = false;
    while (count-- > 0 && m_cursor.column > left) {
        --m_cursor.column;
        while (m_cursor.column > left && !m_tabStops[std::size_t(m_cursor.column)])
            --m_cursor.column;
    }
}

void TerminalScreen::cursorUp(int count)
{
    // The margin holds back only a cursor that starts at or below it. With m_top at 5, moving up
    // 10 from row 7 ends at row 5, but from row 3 it ends at row 0.
    const int top = m_cursor.row >= m_top ? m_top : 0;
    m_cursor.row = std::max(m_cursor.row - count, top);
    m_cursor.pendingWrap = false;
}

void TerminalScreen::cursorDown(int count)
{
    // As in cursorUp, a cursor already below the bottom margin is limited by the screen's last row
    // instead.
    const int bottom = m_cursor.row <= m_bottom ? m_bottom : m_size.rows - 1;
    m_cursor.row = std::min(m_cursor.row + count, bottom);
    m_cursor.pendingWrap = false;
}

void TerminalScreen::cursorForward(int count)
{
    m_cursor.column = std::min(m_cursor.column + count, rightEdge());
    m_cursor.pendingWrap = false;
}

void TerminalScreen::cursorBack(int count)
{
    m_cursor.column = std::max(m_cursor.column - count, leftEdge());
    m_cursor.pendingWrap = false;
}

void TerminalScreen::saveCursor()
{
    // Copies the whole cursor state, pending wrap and origin mode included, into the current
    // buffer, replacing what was saved there before.
    buffer().saved = m_cursor;
}

// The autowrap mode is not part of the saved state: it stays as it is.
void TerminalScreen::restoreCursor()
{
    const bool autoWrap = m_cursor.autoWrap;
    m_cursor = buffer().saved;
    m_cursor.autoWrap = autoWrap;
    // The saved position may lie outside the present screen size: row 40 restored on 24 rows
    // becomes row 23. Without this, rowAt and the tab stops would be indexed out of range.
    m_cursor.row = std::clamp(m_cursor.row, 0, m_size.rows - 1);
    m_cursor.column = std::clamp(m_cursor.column, 0, m_size.columns - 1);
    m_singleShift = -1;
}

void TerminalScreen::setOriginMode(bool on)
{
    // The mode is stored before the move, so moveTo already works under the new mode.
    m_cursor.originMode = on;
    moveTo(1, 1);
}

// ---- Erasing ----

void TerminalScreen::eraseInLine(EraseMode mode)
{
    if (mode == EraseMode::ToEnd) {
        eraseToEndOfLine();
        return;
    }
    Row &row = rowAt(m_cursor.row);
    const Cell blank = blankCell();
    const int from = 0;
    int to = m_size.columns;
    // The cursor's own cell is erased too: at column 4, cells 0 to 4 go and `to` is 5.
    if (mode == EraseMode::ToStart)
        to = m_cursor.column + 1;
    // Has to run before the blanking, while the cells at the ends of the range still show whether
    // they belong to a wide character.
    clearWideCharacterAt(row, from, to);
    // clearFrom writes zero bytes and marks everything from `from` on as default blank, so it fits
    // only a range that reaches the row's end and a blank without a background colour. Any other
    // case needs fill, which keeps blankFrom right for coloured blanks.
    if (to == row.columns() && blank.background.isDefault())
        row.clearFrom(from);
    else
        row.fill(from, to, blank);
    // Erasing up to the cursor leaves the end of the row in place, so the line may still run on
    // into the next row. Erasing the whole row ends that link.
    if (mode != EraseMode::ToStart)
        row.wrapped = false;
    m_cursor.pendingWrap = false;
    markDirty(m_cursor.row);
}

void TerminalScreen::eraseInDisplay(EraseMode mode)
{
    const Cell blank = blankCell();
    switch (mode) {
    case EraseMode::ToEnd:
        // The cursor's row goes through eraseInLine because only part of it is erased. The other
        // rows are reset, which also drops their side records, pictures and wrap flags.
        eraseInLine(EraseMode::ToEnd);
        for (int r = m_cursor.row + 1; r < m_size.rows; ++r)
            rowAt(r).reset(m_size.columns, blank);
        break;
    case EraseMode::ToStart:
        eraseInLine(EraseMode::ToStart);
        for (int r = 0; r < m_cursor.row; ++r)
            rowAt(r).reset(m_size.columns, blank);
        break;
    case EraseMode::All:
        // Rows are blanked where they are: the cursor keeps its position and nothing is pushed to
        // the scrollback.
        for (int r = 0; r < m_size.rows; ++r)
            rowAt(r).reset(m_size.columns, blank);
        m_cursor.pendingWrap = false;
        break;
    case EraseMode::Scrollback:
        if (!m_alternateActive)
            clearScrollback();
        break;
    }
    markAllDirty();
}

void TerminalScreen::eraseCharacters(int count)
{
    Row &row = rowAt(m_cursor.row);
    // Erasing stops at the screen's edge, not at the right margin: column 78 with a count of 5 on
    // 80 columns gives 80. Nothing shifts in from the right.
    const int to = std::min(m_cursor.column + count, m_size.columns);
    clearWideCharacterAt(row, m_cursor.column, to);
    row.fill(m_cursor.column, to, blankCell());
    m_cursor.pendingWrap = false;
    markDirty(m_cursor.row);
}

void TerminalScreen::eraseUnprotected(Row &row, int from, int to)
{
    const Cell blank = blankCell();
    Cell *cells = row.cells.data();
    // A wide character cut by either end goes whole unless it is protected.
    if (from > 0 && from < row.columns() && cells[from].isWideSpacer() && !(cells[from].flags & CellFlag::Protected))
        --from;
    if (to < row.columns() && to > 0 && cells[to - 1].isWide() && !(cells[to - 1].flags & CellFlag::Protected))
        ++to;
    // Cells are tested one by one, so the row cannot be cleared with fill or reset. Its wrap flag
    // and side table are left alone.
    for (int c = from; c < to; ++c) {
        if (!(cells[c].flags & CellFlag::Protected))
            cells[c] = blank;
    }
    row.noteWritten(to);  // the blank may have a colour
}

void TerminalScreen::selectiveEraseInLine(EraseMode mode)
{
    int from = 0, to = m_size.columns;
    if (mode == EraseMode::ToEnd)
        from = m_cursor.column;
    else if (mode == EraseMode::ToStart)
        to = m_cursor.column + 1;
    eraseUnprotected(rowAt(m_cursor.row), from, to);
    m_cursor.pendingWrap = false;
    markDirty(m_cursor.row);
}

void TerminalScreen::selectiveEraseInDisplay(EraseMode mode)
{
    switch (mode) {
    case EraseMode::ToEnd:
        selectiveEraseInLine(EraseMode::ToEnd);
        for (int r = m_cursor.row + 1; r < m_size.rows; ++r)
            eraseUnprotected(rowAt(r), 0, m_size.columns);
        break;
    case EraseMode::ToStart:
        selectiveEraseInLine(EraseMode::ToStart);
        for (int r = 0; r < m_cursor.row; ++r)
            eraseUnprotected(rowAt(r), 0, m_size.columns);
        break;
    case EraseMode::All:
        for (int r = 0; r < m_size.rows; ++r)
            eraseUnprotected(rowAt(r), 0, m_size.columns);
        m_cursor.pendingWrap = false;
        break;
    case EraseMode::Scrollback:
        // Nothing on the screen changed, so this returns before the repaint below.
        return;
    }
    markAllDirty();
}

// ---- Insertion and deletion ----

// Cells move within [column, right]; a wide character cut by either end of the range (or
// by the point where cells are inserted or removed) is blanked whole first.
void TerminalScreen::shiftCellsRight(Row &row, int column, int right, int count)
{
    // Limits the shift to the cells in the range: column 2, right 9 and a count of 20 give 8,
    // which blanks the whole range. The callers make sure that column is not past right.
    count = std::min(count, right - column + 1);
    splitWideAt(row, column);
    splitWideAt(row, right + 1);
    splitWideAt(row, right + 1 - count);  // the cells pushed off the end
    // Goes from right to left so that each source cell is read before it is overwritten. For the
    // range 2 to 9 and a count of 3, 9 takes 6 and so on down to 5 taking 2; then 2 to 4 are
    // blanked.
    for (int c = right; c >= column + count; --c)
        copyCell(row, c, row, c - count);
    row.fill(column, column + count, blankCell());
}

void TerminalScreen::shiftCellsLeft(Row &row, int column, int right, int count)
{
    count = std::min(count, right - column + 1);
    splitWideAt(row, column);
    // The first cell that survives the deletion: a wide character across this point would
    // otherwise leave its second half behind at `column`.
    splitWideAt(row, column + count);
    splitWideAt(row, right + 1);
    // Left to right here, since sources lie to the right of their targets. For the range 2 to 9
    // and a count of 3, 2 takes 5 up to 6 taking 9, and 7 to 9 are blanked.
    for (int c = column; c + count <= right; ++c)
        copyCell(row, c, row, c + count);
    row.fill(right + 1 - count, right + 1, blankCell());
}

void TerminalScreen::insertCharacters(int count)
{
    if (!cursorInsideHorizontalMargins())
        return;
    shiftCellsRight(rowAt(m_cursor.row), m_cursor.column, m_right, count);
    m_cursor.pendingWrap = false;
    markDirty(m_cursor.row);
}

void TerminalScreen::deleteCharacters(int count)
{
    if (!cursorInsideHorizontalMargins())
        return;
    shiftCellsLeft(rowAt(m_cursor.row), m_cursor.column, m_right, count);
    m_cursor.pendingWrap = false;
    markDirty(m_cursor.row);
}

void TerminalScreen::insertLines(int count)
{
    if (!cursorInsideVerticalMargins() || !cursorInsideHorizontalMargins())
        return;
    // The cursor's row serves as the top of the region, so rows above it stay. The scroll marks
    // the screen dirty itself.
    scrollRegionDown(m_cursor.row, m_bottom, count);
    m_cursor.column = m_left;
    m_cursor.pendingWrap = false;
}

void TerminalScreen::deleteLines(int count)
{
    if (!cursorInsideVerticalMargins() || !cursorInsideHorizontalMargins())
        return;
    // Deleted lines are gone, not history, even at the top of the screen.
    scrollRegionUp(m_cursor.row, m_bottom, count, false);
    m_cursor.column = m_left;
    m_cursor.pendingWrap = false;
}

void TerminalScreen::insertColumns(int count)
{
    if (!cursorInsideVerticalMargins() || !cursorInsideHorizontalMargins())
        return;
    shiftColumns(m_cursor.column, count, true);
}

void TerminalScreen::deleteColumns(int count)
{
    if (!cursorInsideVerticalMargins() || !cursorInsideHorizontalMargins())
        return;
    shiftColumns(m_cursor.column, count, false);
}

// Shifts every row between the vertical margins, not just the cursor's. Cells left of `column` and
// right of the right margin stay where they are.
void TerminalScreen::shiftColumns(int column, int count, bool right)
{
    clearWideAcrossMargins(m_top, m_bottom);
    for (int r = m_top; r <= m_bottom; ++r) {
        if (right)
            shiftCellsRight(rowAt(r), column, m_right, count);
        else
            shiftCellsLeft(rowAt(r), column, m_right, count);
    }
    markAllDirty();
}

void TerminalScreen::scrollLeft(int count)
{
    shiftColumns(m_left, count, false);
}

void TerminalScreen::scrollRight(int count)
{
    shiftColumns(m_left, count, true);
}

// At the left margin the region's columns move right and a blank one comes in; elsewhere
// the cursor moves left.
void TerminalScreen::backIndex()
{
    m_cursor.pendingWrap = false;
    // At the margin but above or below the scrolling region, neither the cursor nor the columns
    // move.
    if (m_cursor.column == m_left) {
        if (cursorInsideVerticalMargins())
            shiftColumns(m_left, 1, true);
    } else if (m_cursor.column > 0) {
        --m_cursor.column;
    }
}

// The mirror of backIndex at the right margin.
void TerminalScreen::forwardIndex()
{
    m_cursor.pendingWrap = false;
    if (m_cursor.column == m_right) {
        if (cursorInsideVerticalMargins())
            shiftColumns(m_left, 1, false);
    } else if (m_cursor.column < m_size.columns - 1) {
        ++m_cursor.column;
    }
}

// ---- Scrolling ----

void TerminalScreen::scrollUp(int count)
{
    scrollRegionUp(m_top, m_bottom, count, true);
}

void TerminalScreen::scrollDown(int count)
{
    scrollRegionDown(m_top, m_bottom, count);
}

// Works in one of three ways: cell by cell when the left and right margins are narrowed, by
// turning the row ring when the region is the whole screen, and by swapping rows otherwise. Lines
// scrolled within narrowed margins never reach the history.
void TerminalScreen::scrollRegionUp(int top, int bottom, int count, bool keepInHistory)
{
    count = std::min(count, bottom - top + 1);
    if (count <= 0)
        return;
    markAllDirty();
    const Cell blank = blankCell();
    if (!fullWidthMargins()) {
        clearWideAcrossMargins(top, bottom);
        // Top to bottom, so each source row is read before its own turn to be overwritten.
        for (int r = top; r <= bottom; ++r) {
            Row &row = rowAt(r);
            if (r + count <= bottom) {
                const Row &source = rowAt(r + count);
                for (int c = m_left; c <= m_right; ++c)
                    copyCell(row, c, source, c);
            } else {
                row.fill(m_left, m_right + 1, blank);
            }
        }
        return;
    }
    // Lines scrolled off the top of the primary screen go to the history.
    const bool toHistory = keepInHistory && !m_alternateActive && top == 0;
    if (top == 0 && bottom == m_size.rows - 1) {
        Buffer &b = buffer();
        for (int i = 0; i < count; ++i) {
            // b.base is the index of the top row in a ring. The top row is saved, blanked and,
            // once base moves on, becomes the bottom row, so no other row is touched. With 24
            // rows, base 23 goes to 0.
            Row &row = b.rows[std::size_t(b.base)];
            if (toHistory) {
                m_scrollback.push(row);
                ++m_linesScrolledOff;
            }
            row.reset(m_size.columns, blank);
            b.base = b.base + 1 == m_size.rows ? 0 : b.base + 1;
        }
        return;
    }
    // Has to come before the swaps, while the departing lines are still at the top; they are
    // pushed oldest first.
    for (int i = 0; i < count && toHistory; ++i) {
        m_scrollback.push(rowAt(top + i));
        ++m_linesScrolledOff;
    }
    // Swapping passes rows along without copying cells, and the departing ones drift to the
    // bottom. With top 2, bottom 6 and count 2, the swaps are 2-4, 3-5 and 4-6; rows 5 and 6 then
    // hold the old lines, which are reset below.
    for (int r = top; r + count <= bottom; ++r)
        std::swap(rowAt(r), rowAt(r + count));
    for (int r = bottom - count + 1; r <= bottom; ++r)
        rowAt(r).reset(m_size.columns, blank);
}

void TerminalScreen::scrollRegionDown(int top, int bottom, int count)
{
    count = std::min(count, bottom - top + 1);
    if (count <= 0)
        return;
    markAllDirty();
    const Cell blank = blankCell();
    if (!fullWidthMargins()) {
        clearWideAcrossMargins(top, bottom);
        // Bottom to top, because here the sources lie above their targets.
        for (int r = bottom; r >= top; --r) {
            Row &row = rowAt(r);
            if (r - count >= top) {
                const Row &source = rowAt(r - count);
                for (int c = m_left; c <= m_right; ++c)
                    copyCell(row, c, source, c);
            } else {
                row.fill(m_left, m_right + 1, blank);
            }
        }
        return;
    }
    // Starts at the bottom for the same reason. With top 2, bottom 6 and count 2, the swaps are
    // 6-4, 5-3 and 4-2, which leaves the departing lines in rows 2 and 3 to be reset.
    for (int r = bottom; r - count >= top; --r)
        std::swap(rowAt(r), rowAt(r - count));
    for (int r = top; r < top + count; ++r)
        rowAt(r).reset(m_size.columns, blank);
}

// Operations confined to the left and right margins would split a wide character that
// straddles a margin; such characters are blanked first.
void TerminalScreen::clearWideAcrossMargins(int top, int bottom)
{
    for (int r = top; r <= bottom; ++r) {
        Row &row = rowAt(r);
        // The column passed is the first one right of the cut, hence m_left for one margin and
        // m_right + 1 for the other.
        splitWideAt(row, m_left);
        splitWideAt(row, m_right + 1);
    }
}

// Like xterm, DECALN also resets the margins and origin mode.
void TerminalScreen::fillWithTestPattern()
{
    resetMargins();
    m_cursor.originMode = false;
    Cell e;
    e.ch = 'E';
    for (int r = 0; r < m_size.rows; ++r)
        rowAt(r).reset(m_size.columns, e);
    m_cursor.row = 0;
    m_cursor.column = 0;
    m_cursor.pendingWrap = false;
    markAllDirty();
}

// ---- Margins and tabs ----

void TerminalScreen::setVerticalMargins(int top, int bottom)
{
    // Arguments count from 1 and include both ends; zero or less means the screen's edge. On 24
    // rows, 0 and 0 become 1 and 24, stored as 0 and 23.
    top = top <= 0 ? 1 : top;
    bottom = bottom <= 0 ? m_size.rows : std::min(bottom, m_size.rows);
    // Leaves the old margins and the cursor as they were, so a region set here has at least two
    // rows.
    if (top >= bottom)
        return;
    m_top = top - 1;
    m_bottom = bottom - 1;
    moveTo(1, 1);
}

void TerminalScreen::setHorizontalMargins(int left, int right)
{
    // Without the mode the margins must stay at the full width that setLeftRightMarginMode
    // restored.
    if (!m_leftRightMarginMode)
        return;
    left = left <= 0 ? 1 : left;
    right = right <= 0 ? m_size.columns : std::min(right, m_size.columns);
    if (left >= right)
        return;
    m_left = left - 1;
    m_right = right - 1;
    moveTo(1, 1);
}

void TerminalScreen::setLeftRightMarginMode(bool on)
{
    m_leftRightMarginMode = on;
    // Turning the mode off widens the margins to the whole screen again; turning it on changes
    // none until setHorizontalMargins is called.
    if (!on) {
        m_left = 0;
        m_right = m_size.columns - 1;
    }
}

void TerminalScreen::setTabStop()
{
    m_tabStops[std::size_t(m_cursor.column)] = true;
}

void TerminalScreen::clearTabStop()
{
    m_tabStops[std::size_t(m_cursor.column)] = false;
}

void TerminalScreen::clearAllTabStops()
{
    // Keeps the vector's length, since tab and backTab index it by column. With no stops left, a
    // tab runs to the right edge and a back tab to the left.
    std::fill(m_tabStops.begin(), m_tabStops.end(), false);
}

}  // namespace terminal
