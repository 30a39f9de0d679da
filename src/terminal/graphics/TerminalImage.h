#pragma once

#include "graphics/PixelAllocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace terminal {

// A decoded picture: `width` x `height` pixels, row by row, each 0xAARRGGBB with straight
// (not premultiplied) alpha. Pixels added by resize() are unset until written.
struct TerminalImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t, PixelAllocator<std::uint32_t>> pixels;

    bool isNull() const { return width <= 0 || height <= 0; }
    std::size_t byteSize() const { return pixels.size() * sizeof(std::uint32_t); }
};

// A rectangle in pixels.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRect &, const PixelRect &) = default;
};

// How an image shows in the cell grid: a box of `columns` x `rows` cells, each `cellWidth`
// x `cellHeight` pixels as the cells were when it was placed. The part `source` of the image
// is drawn into `target`, a rectangle in the box's own pixels (origin its top-left corner),
// scaled when the two sizes differ. Every cell of the box refers to the placement and says
// which of its cells it is, so the picture scrolls, wraps and is erased with the text.
struct ImagePlacement {
    std::uint32_t image = 0;  // ImageStore image id
    int columns = 0;
    int rows = 0;
    int cellWidth = 0;
    int cellHeight = 0;
    PixelRect source;
    PixelRect target;
    // A colour (0xAARRGGBB; none when its alpha is 0) the box shows under the picture over
    // `backdrop`, in the box's pixels: the declared size of a Sixel picture beyond what it
    // painted, in its background colour, costs no pixels of its own.
    std::uint32_t backdropColor = 0;
    PixelRect backdrop;
    // Stacking: pictures below zero lie under the text, and below `underBackgrounds` under the
    // coloured backgrounds of cells too; higher ones are drawn over lower ones.
    int z = 0;
    static constexpr int underBackgrounds = -1073741824;
    // A virtual placement has no cells of its own: placeholder characters that name
    // `virtualImage` (and `virtualPlacement`, or 0 for any) show it.
    bool isVirtual = false;
    std::uint32_t virtualImage = 0;
    std::uint32_t virtualPlacement = 0;
};

}  // namespace terminal
