#pragma once

#include <optional>

// One step of scrolling while a selection is dragged near the top or bottom edge of the
// terminal (or past it): the direction and how many lines a tick scrolls, faster the further
// the pointer is past the inner edge of the band.
struct TerminalSelectionAutoscroll {
    enum class Direction { up, down };  // up: toward older lines

    static constexpr double edgeBand = 32.0;
    static constexpr double pointsPerLine = 18.0;
    static constexpr int maxLines = 6;

    Direction direction = Direction::up;
    int lines = 1;

    bool operator==(const TerminalSelectionAutoscroll &) const = default;

    // `y` grows upwards from the bottom edge (0) of a view `height` high; none away from the
    // edges or for a view without height. The top band wins where the two overlap.
    static std::optional<TerminalSelectionAutoscroll> step(double y, double height);
};
