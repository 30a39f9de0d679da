#pragma once

#include <QtGlobal>

#include <variant>

// What the palette's list does after a keyboard move of the selection: scroll so that a given
// row is the top one, or nothing.
struct CommandPaletteScrollPlan {
    struct ScrollTopTo {
        int index;
        bool operator==(const ScrollTopTo &) const = default;
    };
    struct None {
        bool operator==(const None &) const = default;
    };
    std::variant<ScrollTopTo, None> value = None{};

    static CommandPaletteScrollPlan scrollTopTo(int index) { return {ScrollTopTo{index}}; }
    static CommandPaletteScrollPlan none() { return {None{}}; }

    bool operator==(const CommandPaletteScrollPlan &) const = default;
};

// The palette's measures and the rule that keeps the keyboard selection in view with a few
// rows of margin above and below it.
namespace CommandPaletteScrollPolicy {

constexpr int panelWidth = 620;
constexpr int rowHeight = 54;
constexpr int rowSpacing = 2;
// 6 above and 6 below the rows.
constexpr int listPadding = 12;
constexpr int maxListHeight = 430;
constexpr int visibleMargin = 3;

// How many rows of `rowCount` the list shows at once (at least 1).
int visibleRowCount(int rowCount);
// The list's height for `rowCount` rows.
int listHeight(int rowCount);

// The plan for the selection `selected`, with `top` the row last scrolled to the top edge.
CommandPaletteScrollPlan plan(int top, int selected, int visibleCount, int rowCount, int margin);

}  // namespace CommandPaletteScrollPolicy
