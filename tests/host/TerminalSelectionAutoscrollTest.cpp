/*
 * Feeds a table of y positions and heights to the step function and compares the direction and
 * size it returns.
 */
#include "host/TerminalSelectionAutoscroll.h"

#include <gtest/gtest.h>

namespace {

TEST(TerminalSelectionAutoscroll, StepsGrowPastTheInnerEdgeOfEachBand)
{
    using Direction = TerminalSelectionAutoscroll::Direction;
    struct Case {
        double y, height;
        // Empty means no step, as in the middle, or at zero height even when y is negative.
        std::optional<TerminalSelectionAutoscroll> step;
    };
    // At height 400, y 368 and 32 still step by 1, 430 gives 4, and 600 gives 6. At height 50, y
    // 25 is equally far from both edges, and up wins.
    const Case cases[] = {
        {380, 400, TerminalSelectionAutoscroll{Direction::up, 1}},
        {368, 400, TerminalSelectionAutoscroll{Direction::up, 1}},
        {430, 400, TerminalSelectionAutoscroll{Direction::up, 4}},
        {600, 400, TerminalSelectionAutoscroll{Direction::up, 6}},
        {20, 400, TerminalSelectionAutoscroll{Direction::down, 1}},
        {32, 400, TerminalSelectionAutoscroll{Direction::down, 1}},
        {-60, 400, TerminalSelectionAutoscroll{Direction::down, 6}},
        {200, 400, std::nullopt},
        {0, 0, std::nullopt},
        {-10, 0, std::nullopt},
        {25, 50, TerminalSelectionAutoscroll{Direction::up, 1}},
    };
    // A failed expectation doesn't end the loop, so the streamed y and height identify the failing
    // row.
    for (const Case &c : cases)
        EXPECT_EQ(TerminalSelectionAutoscroll::step(c.y, c.height), c.step) << c.y << " in " << c.height;
}

}  // namespace
