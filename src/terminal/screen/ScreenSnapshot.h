#pragma once

#include "core/Geometry.h"
#include "screen/Row.h"

#include <vector>

namespace terminal {

// A read-only copy of what a view paints: the rows in view (scrolled back by
// `scrollOffset` lines into the history) and the cursor. Taking one never changes the screen.
struct ScreenSnapshot {
    Size size;
    std::vector<Row> rows;  // size.rows rows of size.columns cells
    Point cursor;           // on the live screen; shifted down by scrollOffset in view
    bool cursorVisible = true;
    bool reverseVideo = false;  // DECSCNM: swap default foreground and background
    bool alternateScreen = false;
    int scrollOffset = 0;
};

// Rows that changed since the view last asked (see TerminalScreen::takeDamage).
struct ScreenDamage {
    std::vector<bool> rows;  // one flag per screen row
    bool all = false;        // everything (a scroll, a resize, a switch of buffer)
    bool any() const
    {
        if (all)
            return true;
        for (bool row : rows)
            if (row)
                return true;
        return false;
    }
};

}  // namespace terminal
