#include "screen/Reflow.h"

#include <algorithm>

namespace terminal {

namespace {

// One logical line: the rows it spans, each with the number of its cells that belong to the
// text (without the blank a wide character left at the end of a row it did not fit on).
// The cells stay in their rows; splitting copies each cell once.
struct LogicalLine {
    struct Segment {
        const Row *row;
        int length;
    };
    std::vector<Segment> segments;
    int length = 0;
    int cursorOffset = -1;  // position of the cursor within the line, or -1
    int anchorOffset = -1;  // where the anchor row starts within the line, or -1

    // Visits the cells [from, to) as runs within single rows.
    template <typename Visit>
    void forRuns(int from, int to, Visit visit) const
    {
        int start = 0;
        for (const Segment &segment : segments) {
            const int end = start + segment.length;
            const int a = std::max(from, start), b = std::min(to, end);
            if (a < b)
                visit(*segment.row, a - start, b - start);
            if (end >= to)
                break;
            start = end;
        }
    }
    const Cell &cell(int offset) const
    {
        for (const Segment &segment : segments) {
            if (offset < segment.length)
                return segment.row->cells[std::size_t(offset)];
            offset -= segment.length;
        }
        static const Cell blank;
        return blank;
    }
};

// Where the cursor is among the rows being rewrapped; row -1 when it is elsewhere.
struct CursorSpot {
    int row = -1;
    int column = 0;
    bool pendingWrap = false;
};

LogicalLine joinLine(std::span<const Row> rows, std::size_t first, std::size_t last, const CursorSpot &cursor,
                     int anchor)
{
    LogicalLine line;
    line.segments.reserve(last - first + 1);
    for (std::size_t r = first; r <= last; ++r) {
        const Row &row = rows[r];
        int length = r == last ? row.usedColumns() : row.columns();
        if (r != last && length > 0 && row.cells[std::size_t(length - 1)].ch == 0
            && !row.cells[std::size_t(length - 1)].isWideSpacer() && !rows[r + 1].cells.empty()
            && rows[r + 1].cells[0].isWide())
            --length;  // the blank a wide character left when it wrapped early
        if (int(r) == anchor)
            line.anchorOffset = line.length;
        if (int(r) == cursor.row) {
            int column = cursor.column + (cursor.pendingWrap ? 1 : 0);
            line.cursorOffset = line.length + column;
            length = std::max(length, std::min(column, row.columns()));
        }
        length = std::min(length, row.columns());
        line.segments.push_back({&row, length});
        line.length += length;
    }
    return line;
}

// Appends the rows of `line` at the new width to `out`; when the cursor or the anchor is in
// the line, `cursor` or `anchor` becomes its place among `out`.
void splitLine(const LogicalLine &line, int columns, std::vector<Row> &out, CursorSpot &cursor, int &anchor)
{
    const int length = line.length;
    int start = 0;
    const std::size_t firstRow = out.size();
    std::vector<int> rowStarts;
    do {
        int end = std::min(start + columns, length);
        // A wide character never straddles two rows: it moves down, leaving a blank.
        if (end < length && end > start && line.cell(end - 1).isWide())
            --end;
        if (end == start && start < length)
            end = start + 1;  // a row narrower than one wide character still makes progress
        Row row;
        row.cells.reserve(std::size_t(columns));
        line.forRuns(start, end, [&](const Row &source, int from, int to) { row.appendFrom(source, from, to); });
        row.resize(columns);
        rowStarts.push_back(start);
        out.push_back(std::move(row));
        start = end;
    } while (start < length);
    for (std::size_t r = firstRow; r + 1 < out.size(); ++r)
        out[r].wrapped = true;
    if (line.anchorOffset >= 0)
        anchor = int(firstRow) + int(std::upper_bound(rowStarts.begin(), rowStarts.end(), line.anchorOffset)
                                     - rowStarts.begin()) - 1;

    if (line.cursorOffset < 0)
        return;
    // The row holding the cursor's offset; an offset past the text continues the last row.
    std::size_t index = rowStarts.size() - 1;
    while (index > 0 && rowStarts[index] > line.cursorOffset)
        --index;
    int column = line.cursorOffset - rowStarts[index];
    bool pendingWrap = false;
    while (column >= columns) {
        if (column == columns && line.cursorOffset >= length) {
            // Just past a row that the text fills exactly: the cursor waits to wrap there.
            pendingWrap = true;
            column = columns - 1;
            break;
        }
        out[firstRow + index].wrapped = true;
        if (index + 1 == rowStarts.size()) {
            rowStarts.push_back(rowStarts[index] + columns);
            out.emplace_back(columns);
        }
        ++index;
        column -= columns;
    }
    cursor = {int(firstRow + index), column, pendingWrap};
}

// Rewraps rows [0, end) line by line; `moved` receives the cursor's new place and
// `movedAnchor` the new row of the first cell of row `anchor`.
void reflowRows(std::span<const Row> rows, std::size_t end, int columns, const CursorSpot &cursor, int anchor,
                std::vector<Row> &out, CursorSpot &moved, int &movedAnchor)
{
    for (std::size_t first = 0; first < end;) {
        std::size_t last = first;
        while (last + 1 < end && rows[last].wrapped)
            ++last;
        splitLine(joinLine(rows, first, last, cursor, anchor), columns, out, moved, movedAnchor);
        first = last + 1;
    }
}

}  // namespace

ReflowBuffer reflow(const ReflowBuffer &buffer, int columns)
{
    ReflowBuffer out;
    columns = std::max(columns, 1);
    // Rows after the last used one (and after the cursor) carry nothing.
    std::size_t end = buffer.rows.size();
    while (end > 0 && int(end - 1) > buffer.cursor.row && buffer.rows[end - 1].isEmpty()
           && !buffer.rows[end - 1].wrapped)
        --end;
    out.rows.reserve(end);
    CursorSpot moved {0, 0, false};
    reflowRows(buffer.rows, end, columns, {buffer.cursor.row, buffer.cursor.column, buffer.pendingWrap},
               buffer.anchor, out.rows, moved, out.anchor);
    out.cursor = {moved.row, moved.column};
    out.pendingWrap = moved.pendingWrap;
    if (out.rows.empty())
        out.rows.emplace_back(columns);
    return out;
}

void reflowLines(std::span<const Row> rows, int columns, std::vector<Row> &out)
{
    CursorSpot unused;
    int noAnchor = -1;
    reflowRows(rows, rows.size(), std::max(columns, 1), CursorSpot {}, -1, out, unused, noAnchor);
}

}  // namespace terminal
