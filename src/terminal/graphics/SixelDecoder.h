#pragma once

#include "graphics/TerminalImage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace terminal {

// Decodes the payload of a Sixel string (DCS P1 ; P2 ; P3 q ... ST) as it arrives. Each data
// character '?'..'~' paints six pixels of one column in the current colour; '!' repeats,
// '#' selects or defines a colour register (HLS or RGB), '"' sets the raster attributes
// (pixel aspect and size), '$' returns to the left edge and '-' starts the next band of six
// rows. The picture never grows past the pixel bounds given; what falls outside is dropped.
// The work is in proportion to the pixels painted: the canvas holds only what was painted
// and grows geometrically; a declared size costs nothing until the picture is finished.
class SixelDecoder {
public:
    static constexpr int colorRegisters = 1024;
    static constexpr int maxSide = 10000;

    // `backgroundSelect` is P2: 1 leaves unpainted pixels transparent, anything else fills them
    // with colour register 0. `maxBytes` bounds the picture's pixels (four bytes each), and
    // `maxWidth` x `maxHeight` its sides (what a screen can show of it).
    SixelDecoder(int backgroundSelect, std::size_t maxBytes, int maxWidth = maxSide, int maxHeight = maxSide);

    void feed(std::string_view data);
    // The picture so far: what was painted, unpainted pixels within it in the background
    // (null when nothing was painted). A larger size the raster attributes declared is not
    // in it: declaredWidth() and declaredHeight() tell it, for the background to be shown
    // there without pixels of its own.
    TerminalImage finish();
    int declaredWidth() const { return m_declaredWidth; }
    int declaredHeight() const { return m_declaredHeight; }
    // The colour unpainted pixels take (0, clear, when the background is transparent).
    std::uint32_t backgroundColor() const { return m_transparent ? 0 : m_palette[0]; }
    // Where the last band of sixels began, in pixel rows from the top, and how tall a band
    // is: terminals move the text cursor along as bands advance.
    int lastBandTop() const { return m_band; }
    int bandHeight() const { return 6 * m_aspect; }
    // The memory the canvas of painted pixels holds now.
    std::size_t canvasBytes() const { return m_pixels.size() * sizeof(std::uint32_t); }

private:
    enum class Command : std::uint8_t { None, Repeat, Color, Raster };
    void endCommand();
    void paint(int bits);
    bool ensureSize(int width, int height);
    void defineColor();

    bool m_transparent = false;
    std::size_t m_maxPixels = 0;
    int m_maxWidth = maxSide;
    int m_maxHeight = maxSide;
    std::array<std::uint32_t, colorRegisters> m_palette {};
    std::uint32_t m_color = 0;

    // The canvas grows as painting reaches past it.
    std::vector<std::uint32_t> m_pixels;  // m_capacityWidth x m_capacityHeight, 0 = unpainted
    int m_capacityWidth = 0;
    int m_capacityHeight = 0;
    int m_width = 0;   // extent painted
    int m_height = 0;
    int m_declaredWidth = 0;  // raster attributes Ph, Pv, within the bounds
    int m_declaredHeight = 0;
    int m_aspect = 1;  // rows each sixel bit covers (raster attributes Pan / Pad)

    int m_x = 0;
    int m_band = 0;  // top row of the current band
    int m_repeat = 1;

    Command m_command = Command::None;
    std::array<int, 5> m_params {};
    int m_paramCount = 0;
    bool m_paramStarted = false;
};

}  // namespace terminal
