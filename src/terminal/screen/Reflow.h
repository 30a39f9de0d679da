#pragma once

#include "core/Geometry.h"
#include "screen/Row.h"

#include <span>
#include <vector>

namespace terminal {

// Rows and the cursor before or after a reflow. `cursor.row` indexes `rows`.
struct ReflowBuffer {
    std::vector<Row> rows;
    Point cursor;
    bool pendingWrap = false;  // the cursor sits past the last printed column
    int anchor = -1;           // a row followed through the rewrap to its first cell's new row (-1: none)
};

// Rewraps rows for a new width: soft-wrapped rows are joined into logical lines and split
// again at `columns`, hard line ends stay, and the cursor stays on the character it was on.
// Blank rows after the last used row (or the cursor's row) are dropped. A pure function: the
// old buffer is not touched, so a failed step cannot leave half-moved state.
ReflowBuffer reflow(const ReflowBuffer &buffer, int columns);

// The same rewrapping for rows that hold whole logical lines and no cursor, as the history
// does: the new rows are appended to `out`, and nothing is dropped.
void reflowLines(std::span<const Row> rows, int columns, std::vector<Row> &out);

}  // namespace terminal
