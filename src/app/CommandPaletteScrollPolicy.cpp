/*
 * Works out from fixed row measures how many rows fit, how tall the list is and where a keyboard
 * move scrolls.
 */
#include "app/CommandPaletteScrollPolicy.h"

#include <algorithm>

namespace CommandPaletteScrollPolicy {

int visibleRowCount(int rowCount)
{
    const int count = std::max(rowCount, 1);
    if (maxListHeight >= (count - 1) * rowSpacing + count * rowHeight + listPadding)
        return count;
    // Here n rows need n * 54 + (n - 1) * 2 + 12: eight need 458, over 430, and (430 - 12 + 2) /
    // 56 gives 7.
    return std::max(1, (maxListHeight - listPadding + rowSpacing) / (rowHeight + rowSpacing));
}

int listHeight(int rowCount)
{
    return std::min(rowCount * rowHeight + listPadding, maxListHeight);
}

CommandPaletteScrollPlan plan(int top, int selected, int visibleCount, int rowCount, int margin)
{
    if (rowCount <= 0 || visibleCount <= 0 || visibleCount >= rowCount)
        return CommandPaletteScrollPlan::none();
    // The cap keeps the top and bottom margins from overlapping: 7 visible rows allow a margin of
    // 3, 2 visible rows allow 0.
    const int m = std::min(margin, (visibleCount - 1) / 2);
    if (selected < top + m) {
        const int target = selected - m;
        if (target < 0)
            return top == 0 ? CommandPaletteScrollPlan::none() : CommandPaletteScrollPlan::scrollTopTo(0);
        return CommandPaletteScrollPlan::scrollTopTo(target);
    }
    if (selected > top + visibleCount - m - 1) {
        // With rows 0 to 6 of 20 visible and a margin of 3, selecting row 4 gives 4 - 6 + 3 = 1;
        // near the end the target stops at 13.
        const int target = std::min(selected - (visibleCount - 1) + m, rowCount - visibleCount);
        return target == top ? CommandPaletteScrollPlan::none() : CommandPaletteScrollPlan::scrollTopTo(target);
    }
    return CommandPaletteScrollPlan::none();
}

}  // namespace CommandPaletteScrollPolicy
