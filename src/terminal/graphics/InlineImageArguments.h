#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace terminal {

// The arguments of an inline picture file (OSC 1337 ; File=<arguments>:<base64>): whether it
// is shown inline, its file name and size, and the size to show it at.
struct InlineImageArguments {
    // A width or height: automatic (the picture's own), in cells, in pixels or in percent of
    // the screen.
    struct Dimension {
        enum class Unit { Auto, Cells, Pixels, Percent };
        Unit unit = Unit::Auto;
        int value = 0;
    };

    bool showInline = false;
    std::string name;       // decoded from base64; shown nowhere, kept for completeness
    std::int64_t size = -1;  // bytes the file says it has
    Dimension width;
    Dimension height;
    bool preserveAspectRatio = true;

    // Parses "key=value;key=value" (unknown keys are ignored, bad values keep the default).
    static InlineImageArguments parse(std::string_view text);

    // The size in pixels to draw a `pictureWidth` x `pictureHeight` picture at on a screen of
    // `screenWidth` x `screenHeight` pixels with cells `cellWidth` x `cellHeight`. A picture
    // with no size asked for is shrunk to the screen's width when wider.
    struct PixelSize {
        int width = 0;
        int height = 0;
    };
    PixelSize drawnSize(int pictureWidth, int pictureHeight, int screenWidth, int screenHeight, int cellWidth,
                        int cellHeight) const;
};

}  // namespace terminal
