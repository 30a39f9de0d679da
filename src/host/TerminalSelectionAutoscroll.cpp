/*
 * Turns the pointer's height in the view into a scroll direction and a line count.
 */
#include "host/TerminalSelectionAutoscroll.h"

#include <algorithm>
#include <cmath>

std::optional<TerminalSelectionAutoscroll> TerminalSelectionAutoscroll::step(double y, double height)
{
    if (!(height > 0))
        return std::nullopt;
    // With a height of 400 the top band starts at 368: y = 408 is 40 points in, and 40 / 18 rounds
    // up to 3 lines.
    const auto linesFor = [](double distance) {
        return std::clamp(int(std::ceil(std::max(distance, 1.0) / pointsPerLine)), 1, maxLines);
    };
    if (y >= height - edgeBand)
        return TerminalSelectionAutoscroll{Direction::up, linesFor(y - (height - edgeBand))};
    if (y <= edgeBand)
        return TerminalSelectionAutoscroll{Direction::down, linesFor(edgeBand - y)};
    return std::nullopt;
}
